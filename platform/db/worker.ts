// The store's engine, one per window. Only the worker holding the store's cross-window
// lock opens the stored database; the others forward their statements to it.
import { PGlite, type PGliteOptions } from "@electric-sql/pglite";
import { OpfsAhpFS } from "@electric-sql/pglite/opfs-ahp";
import { worker } from "@electric-sql/pglite/worker";

export const LEADER_MESSAGE = "tessarind:store-leader";
export const FAILURE_MESSAGE = "tessarind:store-failed";

async function openStore(name: string, isDesktop: boolean): Promise<PGlite> {
  const options: PGliteOptions = { relaxedDurability: true };
  if (!isDesktop) {
    try {
      const pg = new PGlite({ ...options, fs: new OpfsAhpFS(name) });
      await pg.waitReady;
      return pg;
    } catch {
      // No usable origin-private file system here: IndexedDB serves as well.
    }
  }
  const pg = new PGlite(`idb://${name}`, options);
  await pg.waitReady;
  return pg;
}

void worker({
  async init(options) {
    const meta = (options.meta ?? {}) as { workspaceId?: string; isDesktop?: boolean };
    try {
      if (!meta.workspaceId) throw new Error("A workspace id is required to open the local store");
      const pg = await openStore(`tessarind-${meta.workspaceId}`, Boolean(meta.isDesktop));
      // Runs only once this worker holds the lock: the page's signal that it leads.
      postMessage({ type: LEADER_MESSAGE });
      return pg;
    } catch (error) {
      postMessage({ type: FAILURE_MESSAGE, message: error instanceof Error ? error.message : String(error) });
      throw error;
    }
  },
});
