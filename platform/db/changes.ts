// What the mirror took in, for screens that read the service but must not wait for their
// cached answer to go stale: after each applied batch of changes (real-time events or change
// pages; not snapshot pages, which only catch the store up with what screens already read),
// listeners hear which rows changed. Kept free of the engine's own modules, so a screen can
// listen without loading the store.

export interface MirrorChange {
  /** The sync entity, e.g. "conversation". */
  table: string;
  id: string;
  /** The row after the change; null for a deletion. */
  data: Record<string, unknown> | null;
}

type Listener = (changes: readonly MirrorChange[]) => void;

const listeners = new Set<Listener>();

export function onMirrorChanges(listener: Listener): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

export function announceMirrorChanges(changes: readonly MirrorChange[]) {
  if (changes.length === 0) return;
  for (const listener of [...listeners]) {
    try {
      listener(changes);
    } catch (error) {
      console.error("[sync] a listener of applied changes failed:", error);
    }
  }
}
