// The store's files in the origin-private file system, as one worker at a time holds them.

const isHeld = (error: unknown) => (error as { name?: string } | null)?.name === "NoModificationAllowedError";

/** At most `count` of the items, spread evenly from the first to the last. */
export function spreadSample<T>(items: readonly T[], count: number): T[] {
  if (items.length <= count) return [...items];
  const step = (items.length - 1) / (count - 1);
  return Array.from({ length: count }, (_, i) => items[Math.round(i * step)]!);
}

/** Whether this worker could take the file's handle now; the handle is let go again at once. */
async function canHold(file: FileSystemFileHandle): Promise<boolean> {
  try {
    (await file.createSyncAccessHandle()).close();
    return true;
  } catch (error) {
    return !isHeld(error);
  }
}

/** How many of the data files are tried: a worker lets go of all its files as it ends. */
const SAMPLE = 24;

/**
 * Whether the store's files are free for this worker. A page reloaded (or a window closed)
 * moments ago leaves its worker's handles open for a while after its lock has passed on;
 * opening then fails, or leaves files without a handle. The state file is held for a worker's
 * whole life; a spread sample of the data files stands for the rest, since trying every one
 * of several hundred would cost the opening a noticeable part of a second.
 */
export async function storeFilesFree(name: string): Promise<boolean> {
  try {
    const root = await (await navigator.storage.getDirectory()).getDirectoryHandle(name);
    if (!(await canHold(await root.getFileHandle("state.txt")))) return false;
    const files: FileSystemFileHandle[] = [];
    for await (const entry of (await root.getDirectoryHandle("data")).values())
      if (entry.kind === "file") files.push(entry as FileSystemFileHandle);
    const tried = await Promise.all(spreadSample(files, SAMPLE).map(canHold));
    return tried.every(Boolean);
  } catch {
    // No store yet, or one without these files: nothing of it is held.
    return true;
  }
}

/** Waits, a little longer each time, until the previous holder has let go of the store's files. */
export async function untilStoreFilesFree(
  name: string,
  isFree: (name: string) => Promise<boolean> = storeFilesFree,
  giveUpAfterMs = 15_000,
): Promise<void> {
  const deadline = Date.now() + giveUpAfterMs;
  for (let pause = 20; !(await isFree(name)); pause = Math.min(pause * 2, 500)) {
    // Past this, opening is tried anyway; its failure falls back like any other.
    if (Date.now() >= deadline) return;
    await new Promise((resolve) => setTimeout(resolve, pause));
  }
}
