// What the mirror took in, for screens that read the service but must not wait for their
// cached answer to go stale: after each applied batch of changes (real-time events or change
// pages; not snapshot pages, which only catch the store up with what screens already read),
// listeners hear which rows changed. Only the leader window's engine applies batches, so the
// other windows of the page's origin hear them over a broadcast channel. Kept free of the
// engine's own modules, so a screen can listen without loading the store.

export interface MirrorChange {
  /** The sync entity, e.g. "conversation". */
  table: string;
  id: string;
  /** The row after the change; null for a deletion. */
  data: Record<string, unknown> | null;
}

type Listener = (changes: readonly MirrorChange[]) => void;

// Record ids are unique across workspaces, so a window of another workspace finds nothing
// of its own in what it hears.
const CHANNEL = "tessarind-mirror-changes";

const listeners = new Set<Listener>();
// One channel for both ways and for the page's life: a window does not hear its own messages.
let channel: BroadcastChannel | null = null;

function tell(changes: readonly MirrorChange[]) {
  for (const listener of [...listeners]) {
    try {
      listener(changes);
    } catch (error) {
      console.error("[sync] a listener of applied changes failed:", error);
    }
  }
}

function openChannel(): BroadcastChannel | null {
  if (!channel && typeof BroadcastChannel !== "undefined") {
    channel = new BroadcastChannel(CHANNEL);
    channel.onmessage = (event: MessageEvent<MirrorChange[]>) => {
      if (Array.isArray(event.data)) tell(event.data);
    };
  }
  return channel;
}

export function onMirrorChanges(listener: Listener): () => void {
  listeners.add(listener);
  openChannel();
  return () => {
    listeners.delete(listener);
  };
}

export function announceMirrorChanges(changes: readonly MirrorChange[]) {
  if (changes.length === 0) return;
  tell(changes);
  openChannel()?.postMessage(changes);
}
