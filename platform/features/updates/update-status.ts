export type UpdateStatus =
  | { state: "idle" }
  | { state: "checking" }
  | { state: "available"; version: string; body?: string }
  | { state: "downloading"; progress: number; total?: number }
  | { state: "ready" }
  | { state: "error"; error: string };

export type UpdateEvent =
  | { type: "check" }
  | { type: "found"; version: string; body?: string }
  | { type: "none" }
  | { type: "download" }
  | { type: "started"; contentLength?: number }
  | { type: "progress"; chunkLength: number }
  | { type: "finished" }
  | { type: "failed"; error: string }
  | { type: "dismiss" };

export const initialUpdateStatus: UpdateStatus = { state: "idle" };

export function updateReducer(status: UpdateStatus, event: UpdateEvent): UpdateStatus {
  switch (event.type) {
    case "check":
      return { state: "checking" };
    case "found":
      return { state: "available", version: event.version, body: event.body };
    case "none":
      return { state: "idle" };
    case "download":
      return { state: "downloading", progress: 0 };
    case "started":
      if (status.state !== "downloading") return status;
      return { ...status, total: event.contentLength ?? undefined };
    case "progress":
      // Late events of an abandoned or failed download must not resurrect the card.
      if (status.state !== "downloading") return status;
      return { ...status, progress: status.progress + Math.max(0, event.chunkLength) };
    case "finished":
      return status.state === "downloading" ? { state: "ready" } : status;
    case "failed":
      return { state: "error", error: event.error };
    case "dismiss":
      return { state: "idle" };
  }
}

/** Width of the progress bar in percent, or null when the total is unknown (pulsing bar). */
export function progressPercent(status: UpdateStatus): number | null {
  if (status.state !== "downloading" || !status.total || status.total <= 0) return null;
  return Math.min(100, Math.max(0, (status.progress / status.total) * 100));
}

export const messageOr = (error: unknown, fallback: string) =>
  error instanceof Error && error.message ? error.message : typeof error === "string" && error ? error : fallback;
