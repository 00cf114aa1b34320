import { useCallback, useEffect, useRef, useState } from "react";
import { toast } from "@/app/notify";
import { voiceSampleUrl } from "./agent-settings";

/** The part of an audio element a preview uses. */
export interface PreviewAudio {
  play(): Promise<void>;
  pause(): void;
  addEventListener(type: "ended" | "error", listener: () => void): void;
  removeAttribute(name: "src"): void;
  load(): void;
}

export interface VoicePreview {
  /** Plays a voice's sample, or stops it when it is the one playing; any other sample stops first. */
  toggle(voiceId: string): void;
  stop(): void;
  playing(): string | null;
}

/**
 * One sample at a time. Every start makes a fresh audio element and forgets the
 * last one, so a late "ended" or a failed play() of a stopped sample can no
 * longer touch the state of the one that replaced it.
 */
export function createVoicePreview(options: {
  createAudio: (src: string) => PreviewAudio;
  onPlayingChange: (voiceId: string | null) => void;
  onError: () => void;
}): VoicePreview {
  let current: { voiceId: string; audio: PreviewAudio } | null = null;

  const release = () => {
    if (!current) return;
    const { audio } = current;
    current = null;
    audio.pause();
    // Drops the download as well as the sound.
    audio.removeAttribute("src");
    audio.load();
    options.onPlayingChange(null);
  };

  const finish = (audio: PreviewAudio, failed: boolean) => {
    if (current?.audio !== audio) return;
    current = null;
    options.onPlayingChange(null);
    if (failed) options.onError();
  };

  return {
    toggle(voiceId) {
      const was = current?.voiceId ?? null;
      release();
      if (was === voiceId) return;
      const audio = options.createAudio(voiceSampleUrl(voiceId));
      current = { voiceId, audio };
      audio.addEventListener("ended", () => finish(audio, false));
      audio.addEventListener("error", () => finish(audio, true));
      options.onPlayingChange(voiceId);
      // play() settles once the sample has loaded enough to start, or fails to.
      Promise.resolve()
        .then(() => (current?.audio === audio ? audio.play() : undefined))
        .catch(() => finish(audio, true));
    },
    stop: release,
    playing: () => current?.voiceId ?? null,
  };
}

/** The preview of the screen that holds it: leaving the screen stops the sample. */
export function useVoicePreview() {
  const [playing, setPlaying] = useState<string | null>(null);
  const preview = useRef<VoicePreview | null>(null);
  if (preview.current === null) {
    preview.current = createVoicePreview({
      createAudio: (src) => new Audio(src),
      onPlayingChange: setPlaying,
      onError: () => toast.error("Could not load voice preview"),
    });
  }
  useEffect(() => () => preview.current?.stop(), []);
  const toggle = useCallback((voiceId: string) => preview.current?.toggle(voiceId), []);
  const stop = useCallback(() => preview.current?.stop(), []);
  return { playing, toggle, stop };
}
