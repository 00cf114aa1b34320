// The agent voice samples: what each one must be, and how to tell. Shared by the
// generator (make-voices.mjs) and the tests that look at the served files.
import { readFileSync } from "node:fs";

export const SAMPLE_TEXT =
  "Hi there! Thanks for calling. I can help you schedule a test drive, check on your service appointment, " +
  "or answer any questions about our inventory.";

/** The catalogue the user interface shows; the samples follow its order. */
export const CATALOGUE = JSON.parse(
  readFileSync(new URL("../platform/features/agents/voice-catalogue.json", import.meta.url), "utf8"),
);

export const SAMPLE_RATE = 24000;
export const BITRATE = 128000;
export const SAMPLES_PER_FRAME = 576; // MPEG-2 layer III
export const FRAME_BYTES = (72 * BITRATE) / SAMPLE_RATE; // 384: at 24 kHz a frame never needs padding
export const MIN_SECONDS = 7.75;
export const MAX_SECONDS = 10.2;

/**
 * Reads every frame header of an MP3 file and lists what keeps it from being a
 * sample: MPEG-2 layer III, 128 kbit/s constant, 24 kHz, mono, 384-byte frames,
 * no tag of any kind, and a playing time within the allowed range.
 */
export function checkSample(bytes) {
  const problems = [];
  if (bytes.length >= 3 && bytes.subarray(0, 3).toString("latin1") === "ID3") problems.push("starts with an ID3 tag");
  if (bytes.length >= 128 && bytes.subarray(bytes.length - 128, bytes.length - 125).toString("latin1") === "TAG")
    problems.push("ends with an ID3v1 tag");
  if (problems.length) return { problems, frames: 0, seconds: 0 };

  let frames = 0;
  for (let at = 0; at < bytes.length && problems.length === 0; at += FRAME_BYTES, frames++) {
    const where = `frame ${frames + 1} (byte ${at})`;
    if (bytes.length - at < FRAME_BYTES) {
      problems.push(`${where} is cut short: ${bytes.length - at} bytes`);
      break;
    }
    const [b0, b1, b2, b3] = bytes.subarray(at, at + 4);
    if (b0 !== 0xff || (b1 & 0xe0) !== 0xe0) {
      problems.push(`${where} has no frame sync`);
      break;
    }
    const version = (b1 >> 3) & 3; // 2 = MPEG-2
    const layer = (b1 >> 1) & 3; // 1 = layer III
    const bitrateIndex = b2 >> 4; // 12 = 128 kbit/s in the MPEG-2 layer III table
    const rateIndex = (b2 >> 2) & 3; // 1 = 24 kHz for MPEG-2
    const padding = (b2 >> 1) & 1;
    const channels = b3 >> 6; // 3 = mono
    if (version !== 2) problems.push(`${where} is not MPEG-2 audio`);
    else if (layer !== 1) problems.push(`${where} is not layer III`);
    else if (bitrateIndex !== 12) problems.push(`${where} is not 128 kbit/s`);
    else if (rateIndex !== 1) problems.push(`${where} is not 24 kHz`);
    else if (padding) problems.push(`${where} is padded`);
    else if (channels !== 3) problems.push(`${where} is not mono`);
    // An encoder's info frame is a tag too: "Xing"/"Info" right after the 9 bytes of
    // mono MPEG-2 side information, or "VBRI" 32 bytes after the header.
    if (frames === 0 && problems.length === 0) {
      const marker = (offset) => bytes.subarray(at + offset, at + offset + 4).toString("latin1");
      if (["Xing", "Info"].includes(marker(13)) || marker(36) === "VBRI") problems.push("carries an encoder info tag");
    }
  }
  const seconds = (frames * SAMPLES_PER_FRAME) / SAMPLE_RATE;
  if (problems.length === 0 && (seconds < MIN_SECONDS || seconds > MAX_SECONDS))
    problems.push(`plays ${seconds.toFixed(2)} s, outside ${MIN_SECONDS}–${MAX_SECONDS} s`);
  return { problems, frames, seconds };
}

/** What is wrong with a manifest, against the catalogue and the sample sentence. */
export function checkManifest(manifest) {
  const problems = [];
  if (!manifest || typeof manifest !== "object") return ["is not an object"];
  if (typeof manifest.generatedAt !== "string" || Number.isNaN(Date.parse(manifest.generatedAt)))
    problems.push("generatedAt is not an ISO 8601 time");
  if (manifest.sampleText !== SAMPLE_TEXT) problems.push("sampleText is not the sample sentence");
  const expected = CATALOGUE.map(({ id, name, description }) => ({ description, file: `${id}.mp3`, id, name }));
  if (JSON.stringify(manifest.voices) !== JSON.stringify(expected))
    problems.push("voices do not list the catalogue in its order");
  return problems;
}
