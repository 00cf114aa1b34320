// When the store's worker has the engine write a checkpoint. A store that is closed with
// the window never shuts its engine down, so the next opening replays the write-ahead log
// from the last checkpoint; after a fill that is tens of megabytes, read and replayed
// before the store answers. A checkpoint after a large amount of writing keeps that short,
// and lets the engine drop the log files it no longer needs.
import type { BatchRequest } from "./apply";

/** Entries applied since the last checkpoint that make the next one due. */
export const CHECKPOINT_AFTER_ENTRIES = 20_000;

export interface CheckpointState {
  /** Entries applied since the last checkpoint. */
  applied: number;
}

/**
 * Counts a batch that was applied and answers whether a checkpoint is due now: at the end
 * of a snapshot that wrote anything, or once enough entries have gathered.
 */
export function checkpointDue(state: CheckpointState, request: BatchRequest, entries: number): boolean {
  state.applied += entries;
  const snapshotEnded = request.snapshotProgress === null;
  if (state.applied >= CHECKPOINT_AFTER_ENTRIES || (snapshotEnded && state.applied > 0)) {
    state.applied = 0;
    return true;
  }
  return false;
}
