// The store's files in the origin-private file system, as one worker at a time holds them.

/**
 * Whether every file of the store can be opened for this worker alone. A page reloaded (or a
 * window closed) moments ago leaves its worker's handles open for a while after its lock has
 * passed on; opening then fails, or leaves files without a handle.
 */
export async function storeFilesFree(name: string): Promise<boolean> {
  let root: FileSystemDirectoryHandle;
  try {
    root = await (await navigator.storage.getDirectory()).getDirectoryHandle(name);
  } catch {
    return true;
  }
  const files: FileSystemFileHandle[] = [];
  try {
    files.push(await root.getFileHandle("state.txt"));
    const data = await root.getDirectoryHandle("data");
    for await (const entry of data.values()) if (entry.kind === "file") files.push(entry as FileSystemFileHandle);
  } catch {
    // A store without these is new or broken: nothing of it is held.
  }
  const opened = await Promise.allSettled(files.map((file) => file.createSyncAccessHandle()));
  let free = true;
  for (const result of opened) {
    if (result.status === "fulfilled") result.value.close();
    else if ((result.reason as { name?: string } | null)?.name === "NoModificationAllowedError") free = false;
  }
  return free;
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
