#!/usr/bin/env node
// Makes the agent voice samples and their manifest from the sample sentence with
// the local speech synthesiser (espeak-ng) and MP3 encoder (lame), then checks
// every file. Usage: make-voices.mjs <output folder>
//
// Files are made again only when one is missing or older than this script or the
// catalogue, so a build with nothing to do stays quiet and leaves the UI build
// alone; the check runs every time and a wrong file fails the build.
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { CATALOGUE, MAX_SECONDS, MIN_SECONDS, SAMPLE_TEXT, checkManifest, checkSample } from "./voice-samples.mjs";

// One distinct synthetic speaker per voice: espeak-ng voice and variant, pitch
// (0-99) and words per minute, picked to suit each description.
const SPEAKERS = {
  alloy: { voice: "en-us+m3", pitch: 50, speed: 170 },
  ash: { voice: "en-gb+m4", pitch: 38, speed: 160 },
  ballad: { voice: "en-us+f2", pitch: 58, speed: 165 },
  cedar: { voice: "en-gb-x-rp+m1", pitch: 32, speed: 165 },
  coral: { voice: "en-us+f3", pitch: 62, speed: 172 },
  echo: { voice: "en-gb+m2", pitch: 45, speed: 175 },
  marin: { voice: "en-us+f4", pitch: 72, speed: 180 },
  sage: { voice: "en-gb-scotland+m6", pitch: 40, speed: 150 },
  shimmer: { voice: "en-gb+f5", pitch: 78, speed: 185 },
  verse: { voice: "en-us+klatt3", pitch: 55, speed: 190 },
};

// Aim the speech at the middle of the allowed range; the encoder adds a few
// hundredths of a second of its own.
const TARGET_SECONDS = (MIN_SECONDS + MAX_SECONDS) / 2;
const WAV_HEADER = 44;

function wavSeconds(wav) {
  const rate = wav.readUInt32LE(24);
  const bytesPerSecond = rate * wav.readUInt16LE(32);
  return (wav.length - WAV_HEADER) / bytesPerSecond;
}

// espeak-ng writes a plain 44-byte PCM header; silence is appended as zero
// samples and the two sizes in the header follow.
function padWav(wav, seconds) {
  const blockAlign = wav.readUInt16LE(32);
  const extra = Math.round(seconds * wav.readUInt32LE(24)) * blockAlign;
  const out = Buffer.concat([wav, Buffer.alloc(extra)]);
  out.writeUInt32LE(out.length - 8, 4);
  out.writeUInt32LE(out.length - WAV_HEADER, 40);
  return out;
}

function speak(speaker, speed, file) {
  execFileSync("espeak-ng", [
    "-v",
    speaker.voice,
    "-p",
    String(speaker.pitch),
    "-s",
    String(speed),
    "-w",
    file,
    "--",
    SAMPLE_TEXT,
  ]);
  const wav = readFileSync(file);
  if (wav.subarray(0, 4).toString("latin1") !== "RIFF" || wav.subarray(36, 40).toString("latin1") !== "data")
    throw new Error(`espeak-ng wrote an unexpected WAV layout for ${speaker.voice}`);
  return wav;
}

/** Speech timed into the allowed range: the rate adjusted first, silence at the end for the rest. */
function timedSpeech(speaker, work) {
  const file = join(work, "speech.wav");
  let speed = speaker.speed;
  let wav = speak(speaker, speed, file);
  for (let attempt = 0; attempt < 3; attempt++) {
    const seconds = wavSeconds(wav);
    if (seconds <= TARGET_SECONDS + 0.5 && seconds >= MIN_SECONDS + 0.2) break;
    speed = Math.min(450, Math.max(80, Math.round((speed * seconds) / TARGET_SECONDS)));
    wav = speak(speaker, speed, file);
  }
  const short = TARGET_SECONDS - wavSeconds(wav);
  if (short > 0) wav = padWav(wav, short);
  writeFileSync(file, wav);
  return file;
}

function encode(wavFile, mp3File) {
  // -t: no info frame; lame writes no ID3 tag unless asked to.
  execFileSync("lame", ["--quiet", "-m", "m", "-b", "128", "--cbr", "--resample", "24", "-t", wavFile, mp3File]);
}

function isCurrent(files, sources) {
  const newestSource = Math.max(...sources.map((file) => statSync(file).mtimeMs));
  return files.every((file) => {
    try {
      return statSync(file).mtimeMs >= newestSource;
    } catch {
      return false;
    }
  });
}

function generate(outDir) {
  mkdirSync(outDir, { recursive: true });
  const work = mkdtempSync(join(tmpdir(), "tessarind-voices-"));
  try {
    for (const { id } of CATALOGUE) {
      const speaker = SPEAKERS[id];
      if (!speaker) throw new Error(`no speaker for the voice "${id}"`);
      encode(timedSpeech(speaker, work), join(outDir, `${id}.mp3`));
    }
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
  const manifest = {
    generatedAt: new Date().toISOString(),
    sampleText: SAMPLE_TEXT,
    voices: CATALOGUE.map(({ id, name, description }) => ({ description, file: `${id}.mp3`, id, name })),
  };
  writeFileSync(join(outDir, "voices.json"), JSON.stringify(manifest, null, 2) + "\n");
}

function check(outDir) {
  const problems = [];
  for (const { id } of CATALOGUE) {
    const result = checkSample(readFileSync(join(outDir, `${id}.mp3`)));
    problems.push(...result.problems.map((p) => `${id}.mp3 ${p}`));
  }
  problems.push(
    ...checkManifest(JSON.parse(readFileSync(join(outDir, "voices.json"), "utf8"))).map((p) => `voices.json ${p}`),
  );
  return problems;
}

const outDir = process.argv[2];
if (!outDir) {
  console.error("usage: make-voices.mjs <output folder>");
  process.exit(2);
}
const outputs = [...CATALOGUE.map(({ id }) => join(outDir, `${id}.mp3`)), join(outDir, "voices.json")];
const sources = [
  fileURLToPath(import.meta.url),
  fileURLToPath(new URL("./voice-samples.mjs", import.meta.url)),
  fileURLToPath(new URL("../platform/features/agents/voice-catalogue.json", import.meta.url)),
];
if (!isCurrent(outputs, sources)) {
  console.log("\x1b[1m==> making the voice samples\x1b[0m");
  generate(outDir);
}
const problems = check(outDir);
if (problems.length) {
  console.error(`voice samples in ${outDir} are not in the sample format:\n  ${problems.join("\n  ")}`);
  process.exit(1);
}
