import { useEffect, useRef, useState } from "react";
import { Pause, Play } from "lucide-react";
import { Button } from "@/components/ui/button";
import { cn } from "@/components/ui/cn";
import {
  callHasMedia,
  callSummary,
  durationOf,
  formatDuration,
  hasTranscript,
  transcriptSpeaker,
  type CallMessage,
} from "./conversations";

/** A call's recording and transcript, or one line of what happened when it has neither. */
export function CallCard({ call }: { call: CallMessage }) {
  const [transcriptOpen, setTranscriptOpen] = useState(false);
  if (!callHasMedia(call)) return <p className="text-sm">{callSummary(call)}</p>;
  return (
    <div className="flex flex-col gap-2 rounded-md border border-border bg-background p-3">
      {call.recordingUrl && <RecordingPlayer url={call.recordingUrl} knownSeconds={durationOf(call.durationSeconds)} />}
      {hasTranscript(call) && (
        <>
          <Button
            variant="ghost"
            size="sm"
            className="self-start"
            aria-expanded={transcriptOpen}
            onClick={() => setTranscriptOpen((open) => !open)}
          >
            {transcriptOpen ? "Hide" : "Show"} transcript
          </Button>
          {transcriptOpen && (
            <ol aria-label="Transcript" className="flex flex-col gap-2">
              {call.transcript!.map((entry, index) => {
                const { label, caller } = transcriptSpeaker(entry.speaker);
                return (
                  <li key={index} className={cn("flex max-w-[80%] flex-col gap-0.5", caller && "self-end items-end")}>
                    <span className="text-xs text-muted-foreground">{label}</span>
                    <span
                      className={cn(
                        "rounded-lg px-3 py-2 text-sm whitespace-pre-wrap",
                        caller ? "bg-primary text-primary-foreground" : "bg-muted",
                      )}
                    >
                      {entry.text}
                    </span>
                  </li>
                );
              })}
            </ol>
          )}
        </>
      )}
    </div>
  );
}

/**
 * Play and pause with position and length. Only the metadata is read ahead; the sound is
 * fetched on play, with the session's cookie. Leaving the page or the conversation stops it.
 */
function RecordingPlayer({ url, knownSeconds }: { url: string; knownSeconds: number | null }) {
  const audioRef = useRef<HTMLAudioElement>(null);
  const [playing, setPlaying] = useState(false);
  const [position, setPosition] = useState(0);
  const [length, setLength] = useState<number | null>(null);

  useEffect(() => {
    const audio = audioRef.current;
    return () => audio?.pause();
  }, []);

  // A streamed file may report no finite length; the call's own duration stands in.
  const readLength = (audio: HTMLAudioElement) =>
    setLength(Number.isFinite(audio.duration) && audio.duration > 0 ? audio.duration : null);

  const toggle = () => {
    const audio = audioRef.current;
    if (!audio) return;
    if (audio.paused) void audio.play().catch(() => setPlaying(false));
    else audio.pause();
  };

  return (
    <div role="group" aria-label="Call recording" className="flex items-center gap-3">
      <audio
        ref={audioRef}
        src={url}
        preload="metadata"
        crossOrigin="use-credentials"
        onLoadedMetadata={(event) => readLength(event.currentTarget)}
        onDurationChange={(event) => readLength(event.currentTarget)}
        onTimeUpdate={(event) => setPosition(event.currentTarget.currentTime)}
        onPlay={() => setPlaying(true)}
        onPause={() => setPlaying(false)}
        onEnded={() => setPlaying(false)}
      />
      <Button
        variant="outline"
        size="icon"
        aria-label={playing ? "Pause recording" : "Play recording"}
        title={playing ? "Pause" : "Play"}
        onClick={toggle}
      >
        {playing ? <Pause /> : <Play />}
      </Button>
      <span role="timer" aria-label="Position" className="text-sm text-muted-foreground tabular-nums">
        {formatDuration(position)} / {formatDuration(length ?? knownSeconds ?? 0)}
      </span>
    </div>
  );
}
