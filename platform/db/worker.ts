// The store's engine, one per window. Only the worker holding the store's cross-window
// lock opens the stored database; the others forward their statements to it. The leader's
// own page also hands it whole sync batches, which it applies next to the engine.
import { PGlite, type PGliteOptions } from "@electric-sql/pglite";
import fsBundleUrl from "@electric-sql/pglite/pglite.data?url";
import wasmUrl from "@electric-sql/pglite/pglite.wasm?url";
import { worker } from "@electric-sql/pglite/worker";
import { runBatch, type BatchRequest } from "./apply";
import { BlockStoreFS, blockStoreExists, readAhead, storageFor, type StoredDirectory } from "./blockStore";
import { checkpointDue } from "./checkpoint";
import { engineStartParams } from "./engineOptions";
import { untilStoreFilesFree } from "./storeFiles";
import {
  ATTACH_MESSAGE,
  BATCH_REQUEST,
  BATCH_RESULT,
  FAILURE_MESSAGE,
  LEADER_MESSAGE,
  PREWARM_MESSAGE,
  storeName,
  TIMING_MESSAGE,
  type BatchReply,
  type StoreMeta,
} from "./workerProtocol";

/** Whether the engine's client is attached; until then the page hears nothing from here. */
let attached = false;
const heldTimings: unknown[] = [];

const timing = (name: string) => {
  const message = { type: TIMING_MESSAGE, name, at: performance.timeOrigin + performance.now() };
  // The client's first message must be the engine's own greeting, so what happens while
  // the page boots is told once it is attached.
  if (attached) postMessage(message);
  else heldTimings.push(message);
};

/**
 * The engine's module and file bundle, fetched here and handed to the engine: compiling
 * while the stored files load saves time, and the engine's own download would keep a
 * second, unread copy of both in memory for the life of the page.
 */
function engineParts() {
  timing("workerStarted");
  const module = WebAssembly.compileStreaming(fetch(wasmUrl)).then((m) => (timing("engineCompiled"), m));
  const fsBundle = fetch(fsBundleUrl).then((r) => {
    if (!r.ok) throw new Error(`The store's engine files could not be loaded (${r.status})`);
    return r.blob();
  });
  return { module, fsBundle };
}

let parts: ReturnType<typeof engineParts> | null = null;
const getParts = () => (parts ??= engineParts());
let opfsModule: Promise<typeof import("@electric-sql/pglite/opfs-ahp")> | null = null;
const getOpfs = () => (opfsModule ??= import("@electric-sql/pglite/opfs-ahp"));

/**
 * The prebuilt data directory fetched while the page booted, for the store the page
 * expected (none: it did not know which, and no store was opened in this profile yet), or
 * that store's own directory read from IndexedDB blocks while the engine compiles.
 */
let early: {
  name: string | null;
  seed: Promise<File | undefined>;
  directory: Promise<StoredDirectory | null> | null;
} | null = null;

/** Where this worker tries the store first. */
const firstStorage = (meta: StoreMeta) =>
  storageFor({ isDesktop: meta.isDesktop, directory: navigator.storage?.getDirectory });

/** Whether the store of that name holds a database where this worker would look first. */
const storeExists = (name: string, meta: StoreMeta) =>
  firstStorage(meta) === "blocks"
    ? blockStoreExists(name)
    : opfsStoreExists(name).then((found) => found || blockStoreExists(name));

function prewarm(meta: StoreMeta) {
  getParts();
  if (firstStorage(meta) === "opfs") getOpfs().catch(() => {});
  const name = meta.workspaceId ? storeName(meta.workspaceId) : null;
  if (name && firstStorage(meta) === "blocks") {
    // Read before this worker holds the store: the opening checks that nothing was written since.
    const directory = readDirectory(name);
    early = { name, directory, seed: directory.then((found) => (found ? undefined : seedFile(meta.seedUrl))) };
    // A page that turns out signed out never opens the store: its copy is not kept for the
    // page's life. An opening after this reads the directory again.
    setTimeout(() => {
      if (early?.directory === directory) early.directory = null;
    }, UNCLAIMED_DIRECTORY_MS);
    return;
  }
  const seed = name
    ? storeExists(name, meta).then((found) => (found ? undefined : seedFile(meta.seedUrl)))
    : seedFile(meta.seedUrl);
  early = { name, seed, directory: null };
}

/** How long a directory read ahead waits for the page to open its store. */
const UNCLAIMED_DIRECTORY_MS = 30_000;

const readDirectory = (name: string) =>
  readAhead(name, timing).then((directory) => {
    if (directory) timing("directoryRead");
    return directory;
  });

/** The stored directory read early if it was that store's, else a reading started now. */
function takeDirectory(name: string): Promise<StoredDirectory | null> {
  const directory = early?.name === name ? early.directory : null;
  if (early) early.directory = null;
  return directory ?? readDirectory(name);
}

/** The data directory for a new store, the one fetched early if it was meant for it. */
function takeSeed(name: string, meta: StoreMeta): Promise<File | undefined> {
  const fetched = early;
  early = null;
  if (fetched && (fetched.name === null || fetched.name === name))
    return fetched.seed.then((file) => file ?? seedFile(meta.seedUrl));
  return seedFile(meta.seedUrl);
}

/** Drops a store kept by an earlier version of this worker, one IndexedDB record per file. */
function dropOldStore(name: string) {
  try {
    indexedDB.deleteDatabase(`/pglite/${name}`);
  } catch {
    /* nothing to drop */
  }
}

/** Whether the origin-private file system holds a store of that name. */
async function opfsStoreExists(name: string): Promise<boolean> {
  try {
    const dir = await (await navigator.storage.getDirectory()).getDirectoryHandle(name);
    await dir.getFileHandle("state.txt");
    return true;
  } catch {
    return false;
  }
}

/** The data directory a new store starts from, or nothing (the engine then makes one). */
async function seedFile(url: string | undefined): Promise<File | undefined> {
  if (!url) return undefined;
  try {
    // Read once per new store: a cached copy would only hold memory in the browser.
    const response = await fetch(url, { cache: "no-store" });
    if (!response.ok) throw new Error(`status ${response.status}`);
    const file = new File([await response.blob()], "store-seed.tar.gz", { type: "application/gzip" });
    timing("seedLoaded");
    return file;
  } catch (error) {
    console.warn("[store] the prebuilt data directory could not be loaded; the engine makes a new one:", error);
    return undefined;
  }
}

async function openStore(name: string, meta: StoreMeta): Promise<PGlite> {
  const { module, fsBundle } = getParts();
  // Everything a new store needs is fetched at once; only an existing store skips the seed.
  const options = async (exists: Promise<boolean>): Promise<PGliteOptions> => {
    const [pgliteWasmModule, bundle, loadDataDir] = await Promise.all([
      module,
      fsBundle,
      exists.then((found) => (found ? undefined : takeSeed(name, meta))),
    ]);
    return {
      relaxedDurability: true,
      startParams: [...engineStartParams],
      pgliteWasmModule,
      fsBundle: bundle,
      loadDataDir,
    };
  };
  if (firstStorage(meta) === "opfs") {
    try {
      const [{ OpfsAhpFS }] = await Promise.all([
        getOpfs(),
        untilStoreFilesFree(name).then(() => timing("storeFilesFree")),
      ]);
      const pg = new PGlite({ ...(await options(opfsStoreExists(name))), fs: new OpfsAhpFS(name) });
      await pg.waitReady;
      return pg;
    } catch {
      // No usable origin-private file system here: IndexedDB serves as well.
    }
  }
  // The stored files are read while the engine compiles, not after it has started.
  const directory = takeDirectory(name);
  const fs = new BlockStoreFS(name, timing, directory);
  // A store is taken for new (and the prebuilt directory loaded over it) only once this worker,
  // holding the lock, has found none: a reading ahead may have come before the store's first write.
  const exists = directory.then((found) => found !== null || blockStoreExists(name));
  const pg = new PGlite({ ...(await options(exists)), fs });
  await pg.waitReady;
  blockFs = fs;
  dropOldStore(name);
  return pg;
}

let store: PGlite | null = null;
/** The store's files when they are kept in IndexedDB blocks. */
let blockFs: BlockStoreFS | null = null;
const checkpoints = { applied: 0 };

const attach = () =>
  worker({
    async init(options) {
      const meta = (options.meta ?? {}) as StoreMeta;
      try {
        if (!meta.workspaceId) throw new Error("A workspace id is required to open the local store");
        timing("workerLeading");
        const pg = await openStore(storeName(meta.workspaceId), meta).finally(() => {
          // The engine has read its files and the data directory, and this worker opens no
          // other store: nothing should keep their copies alive.
          parts = null;
          early = null;
        });
        store = pg;
        // Runs only once this worker holds the lock: the page's signal that it leads.
        postMessage({ type: LEADER_MESSAGE });
        return pg;
      } catch (error) {
        postMessage({ type: FAILURE_MESSAGE, message: error instanceof Error ? error.message : String(error) });
        throw error;
      }
    },
  });

addEventListener("message", (event: MessageEvent) => {
  const data = event.data as { type?: string; meta?: StoreMeta };
  if (data?.type === PREWARM_MESSAGE) prewarm(data.meta ?? {});
  else if (data?.type === ATTACH_MESSAGE && !attached) {
    // The engine's side greets the client first thing; what was held follows it.
    void attach();
    attached = true;
    for (const message of heldTimings.splice(0)) postMessage(message);
  }
});

addEventListener("message", (event: MessageEvent) => {
  const data = event.data as { type?: string; id?: number; request?: BatchRequest };
  if (data?.type !== BATCH_REQUEST) return;
  const reply = (body: Omit<BatchReply, "type" | "id">) => postMessage({ type: BATCH_RESULT, id: data.id, ...body });
  if (!store) {
    reply({ error: { message: "The local store is not open in this window", cursor: 0, entries: 0 } });
    return;
  }
  const db = store;
  const request = data.request ?? {};
  runBatch(db, request).then(
    (result) => {
      reply({ result });
      // After the answer: the page goes on while the engine writes its checkpoint.
      if (checkpointDue(checkpoints, request, result.entries))
        db.transaction(async (tx) => {
          await tx.exec("CHECKPOINT");
          // The flush that follows stores the checkpointed directory in one piece.
          blockFs?.packNext();
        }).catch((error) => console.warn("[store] checkpoint failed:", error));
    },
    (error) =>
      reply({
        error: {
          message: error instanceof Error ? error.message : String(error),
          cursor: Number(error?.cursor) || 0,
          entries: Number(error?.entries) || 0,
        },
      }),
  );
});
