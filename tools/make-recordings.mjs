#!/usr/bin/env node
// Makes the demo call recordings: each scripted dialogue is spoken line by line
// with the local speech synthesiser (espeak-ng), one voice for the agent and one
// for the caller, joined with short pauses and encoded as MP3 (lame). Writes
// manifest.json beside them with each recording's duration and its transcript,
// timed from the audio, which the service reads at start.
// Usage: make-recordings.mjs <dialogues.json> <output folder>
//
// Nothing is made again when the manifest is newer than this script and the
// dialogues, so a build with nothing to do stays quiet.
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, renameSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

const [dialoguesPath, outDir] = process.argv.slice(2);
if (!dialoguesPath || !outDir) {
  console.error("usage: make-recordings.mjs <dialogues.json> <output folder>");
  process.exit(2);
}

const SPEAKERS = {
  Agent: { voice: "en-us+f3", pitch: 62, speed: 165 },
  Caller: { voice: "en-gb+m3", pitch: 42, speed: 160 },
};
const PAUSE_SECONDS = 0.6;
const WAV_HEADER = 44;

const manifestPath = join(outDir, "manifest.json");
const self = fileURLToPath(import.meta.url);
const newest = Math.max(statSync(self).mtimeMs, statSync(dialoguesPath).mtimeMs);
if (existsSync(manifestPath) && statSync(manifestPath).mtimeMs >= newest) process.exit(0);

function speak(speaker, text, file) {
  const s = SPEAKERS[speaker] ?? SPEAKERS.Caller;
  execFileSync("espeak-ng", ["-v", s.voice, "-p", String(s.pitch), "-s", String(s.speed), "-w", file, "--", text]);
  const wav = readFileSync(file);
  if (wav.subarray(0, 4).toString("latin1") !== "RIFF" || wav.subarray(36, 40).toString("latin1") !== "data")
    throw new Error(`espeak-ng wrote an unexpected WAV layout for "${text}"`);
  return wav;
}

const { recordings } = JSON.parse(readFileSync(dialoguesPath, "utf8"));
mkdirSync(outDir, { recursive: true });
const work = mkdtempSync(join(tmpdir(), "tessarind-recordings-"));
try {
  const manifest = [];
  for (const { name, lines } of recordings) {
    if (!/^[a-z0-9-]+$/.test(name)) throw new Error(`recording name "${name}" must be lower-case letters, digits, -`);
    const chunks = [];
    const transcript = [];
    let header = null;
    let bytesPerSecond = 0;
    let length = 0;
    for (const [i, line] of lines.entries()) {
      const wav = speak(line.speaker, line.text, join(work, `${name}-${i}.wav`));
      if (!header) {
        header = Buffer.from(wav.subarray(0, WAV_HEADER));
        bytesPerSecond = wav.readUInt32LE(24) * wav.readUInt16LE(32);
      }
      transcript.push({
        speaker: line.speaker,
        text: line.text,
        timestamp: Math.round((length / bytesPerSecond) * 10) / 10,
      });
      const pcm = wav.subarray(WAV_HEADER);
      const pause = Buffer.alloc(Math.round(PAUSE_SECONDS * bytesPerSecond) & ~1);
      chunks.push(pcm, pause);
      length += pcm.length + pause.length;
    }
    const wav = Buffer.concat([header, ...chunks]);
    wav.writeUInt32LE(wav.length - 8, 4);
    wav.writeUInt32LE(wav.length - WAV_HEADER, 40);
    const wavFile = join(work, `${name}.wav`);
    writeFileSync(wavFile, wav);
    const mp3 = join(outDir, `${name}.mp3`);
    execFileSync("lame", ["--quiet", "-m", "m", "-b", "48", wavFile, mp3]);
    manifest.push({
      name,
      file: `${name}.mp3`,
      durationSeconds: Math.round((length / bytesPerSecond) * 10) / 10,
      transcript,
    });
  }
  // Written last and by rename, so a build stopped half-way makes them all again.
  writeFileSync(`${manifestPath}.tmp`, JSON.stringify({ recordings: manifest }, null, 2) + "\n");
  renameSync(`${manifestPath}.tmp`, manifestPath);
} finally {
  rmSync(work, { recursive: true, force: true });
}
