// The store's data directory in IndexedDB, for browsers whose origin-private file system
// offers no synchronous access handles (WebKitGTK). The engine works on its files in memory;
// after each statement the changed parts go to IndexedDB in one transaction, as fixed-size
// blocks of the files they belong to. Opening reads the whole directory back with two
// requests, where a store of one record per file asked once per file — and WebKit answers
// every IndexedDB request across processes.
import type { PGlite } from "@electric-sql/pglite";
import {
  MemfsFrontendFS,
  type ChangeSet,
  type FileWrite,
  type StorageBackend,
  type StorageEntry,
} from "@electric-sql/pglite/memfs-frontend";

/** Bytes per stored block: eight of the engine's pages. */
export const BLOCK_SIZE = 64 * 1024;
const PGDATA = "/pglite/data";
const FILES = "files";
const BLOCKS = "blocks";

/** What the files store holds per path. */
export type FileRecord = { kind: "dir" } | { kind: "file"; size: number; mtime: number };
type BlockKey = [path: string, index: number];
/**
 * Kept beside the files (no path starts with "#"): a fresh id with every flush, so a copy of
 * the directory read earlier is known to be current when the id has not changed since.
 */
const FLUSH_KEY = "#flush";
type FlushMark = { kind: "flush"; id: string };
const flushId = () =>
  typeof crypto?.randomUUID === "function" ? crypto.randomUUID() : `${Date.now()}-${Math.random()}`;

export const blockDatabaseName = (name: string) => `tessarind-blocks/${name}`;

/**
 * Where a worker tries a store first: the origin-private file system where the browser offers
 * one (the engine then needs its synchronous access handles, and falls back here without them),
 * IndexedDB blocks in the desktop's own pages and where there is none (WebKitGTK).
 */
export function storageFor(env: { isDesktop?: boolean; directory?: unknown }): "opfs" | "blocks" {
  return !env.isDesktop && typeof env.directory === "function" ? "opfs" : "blocks";
}

/** The blocks a write touches: those its chunks fall in, or all of a file written whole. */
export function touchedBlocks(write: Pick<FileWrite, "size" | "full" | "chunks">, blockSize = BLOCK_SIZE): number[] {
  const count = Math.ceil(write.size / blockSize);
  if (write.full) return Array.from({ length: count }, (_, i) => i);
  const touched = new Set<number>();
  for (const chunk of write.chunks) {
    const end = Math.min(chunk.at + chunk.data.length, write.size);
    for (let i = Math.floor(chunk.at / blockSize); i * blockSize < end; i++) touched.add(i);
  }
  return [...touched].sort((a, b) => a - b);
}

export interface FlushPlan {
  /** Paths whose file, or directory with everything under it, is gone. */
  removed: string[];
  files: [string, FileRecord][];
  blocks: [BlockKey, Uint8Array][];
  /** Files cut short: their blocks from this index on are dropped. */
  truncated: [path: string, fromBlock: number][];
}

/**
 * What one flush writes. Blocks are cut from the file as it is now, so a block that was
 * partly written is stored whole; `contents` answers the file's current bytes.
 */
export function planFlush(
  changes: ChangeSet,
  contents: (path: string) => Uint8Array | null,
  now = Date.now(),
  blockSize = BLOCK_SIZE,
): FlushPlan {
  const plan: FlushPlan = { removed: [], files: [], blocks: [], truncated: [] };
  // Removals come first: a path removed and then made again in the same flush keeps the new one.
  for (const op of changes.ops) {
    if (op.op === "remove") plan.removed.push(op.path);
    else plan.files.push([op.path, { kind: "dir" }]);
  }
  const { wal, data, control } = changes.files;
  for (const write of [...wal, ...data, ...control]) {
    const bytes = contents(write.path);
    if (!bytes) continue;
    const size = bytes.length;
    plan.files.push([write.path, { kind: "file", size, mtime: now }]);
    if (write.truncate) plan.truncated.push([write.path, Math.ceil(size / blockSize)]);
    for (const index of touchedBlocks({ ...write, size }, blockSize)) {
      plan.blocks.push([[write.path, index], bytes.slice(index * blockSize, Math.min((index + 1) * blockSize, size))]);
    }
  }
  return plan;
}

/** The stored directory as the engine's file system loads it: directories before their files. */
export function assembleEntries(
  files: [string, FileRecord][],
  blocks: [BlockKey, Uint8Array][],
  blockSize = BLOCK_SIZE,
): StorageEntry[] {
  const sized = new Map<string, Uint8Array>();
  const entries: StorageEntry[] = [];
  const dirs = files.filter(([, r]) => r.kind === "dir").map(([path]) => path);
  dirs.sort((a, b) => a.split("/").length - b.split("/").length || a.localeCompare(b));
  for (const path of dirs) entries.push({ kind: "dir", path });
  const fileEntries: StorageEntry[] = [];
  for (const [path, record] of files) {
    if (record.kind !== "file") continue;
    const data = new Uint8Array(record.size);
    sized.set(path, data);
    fileEntries.push({ kind: "file", path, data, mtime: record.mtime });
  }
  for (const [[path, index], block] of blocks) {
    const data = sized.get(path);
    const at = index * blockSize;
    if (!data || at >= data.length) continue;
    data.set(block.length > data.length - at ? block.subarray(0, data.length - at) : block, at);
  }
  return [...entries, ...fileEntries];
}

const request = <T>(req: IDBRequest<T>) =>
  new Promise<T>((resolve, reject) => {
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error);
  });

const settled = (tx: IDBTransaction) =>
  new Promise<void>((resolve, reject) => {
    tx.oncomplete = () => resolve();
    tx.onerror = () => reject(tx.error);
    tx.onabort = () => reject(tx.error ?? new Error("The store's write was aborted"));
  });

export function openBlockDatabase(name: string): Promise<IDBDatabase> {
  const open = indexedDB.open(blockDatabaseName(name), 1);
  open.onupgradeneeded = () => {
    open.result.createObjectStore(FILES);
    open.result.createObjectStore(BLOCKS);
  };
  return request(open);
}

/** Whether a database is stored under that name (its engine's version file). */
export async function blockStoreExists(name: string): Promise<boolean> {
  const dbName = blockDatabaseName(name);
  if (typeof indexedDB.databases === "function") {
    const known = await indexedDB.databases();
    if (!known.some((d) => d.name === dbName)) return false;
  }
  const db = await openBlockDatabase(name);
  try {
    const found = await request(db.transaction(FILES, "readonly").objectStore(FILES).getKey("/PG_VERSION"));
    return found !== undefined;
  } finally {
    db.close();
  }
}

/** Every key of one path's blocks, or of everything under a directory. */
/** The stored directory as read in one transaction, with the id of the flush it ends with. */
export interface StoredDirectory {
  flush: string | undefined;
  entries: StorageEntry[];
}

/**
 * Reads the whole stored directory. Safe before this worker holds the store's lock: the
 * reading is one transaction, so it sees whole flushes only, and its flush id tells the
 * opening whether another window wrote since.
 */
export async function readStoredDirectory(db: IDBDatabase): Promise<StoredDirectory> {
  const tx = db.transaction([FILES, BLOCKS], "readonly");
  const files = tx.objectStore(FILES);
  const blocks = tx.objectStore(BLOCKS);
  const [mark, fileKeys, fileValues, blockKeys, blockValues] = await Promise.all([
    request(files.get(FLUSH_KEY)) as Promise<FlushMark | undefined>,
    request(files.getAllKeys()),
    request(files.getAll()),
    request(blocks.getAllKeys()),
    request(blocks.getAll()),
  ]);
  const entries = assembleEntries(
    fileKeys.map((key, i) => [key as string, fileValues[i] as FileRecord]),
    blockKeys.map((key, i) => [key as BlockKey, blockValues[i] as Uint8Array]),
  );
  // Only the assembled files are kept: the engine owns their bytes from here.
  blockValues.length = 0;
  return { flush: mark?.id, entries };
}

/** Reads a store's directory ahead of its opening, or answers nothing when there is none. */
export async function readAhead(name: string): Promise<StoredDirectory | null> {
  if (!(await blockStoreExists(name))) return null;
  const db = await openBlockDatabase(name);
  try {
    return await readStoredDirectory(db);
  } finally {
    db.close();
  }
}

const underPath = (path: string): IDBKeyRange[] => [
  IDBKeyRange.bound([path, 0], [path, Infinity]),
  IDBKeyRange.bound([path + "/"], [path + "/\uffff"]),
];

export class BlockStoreBackend implements StorageBackend {
  #db: IDBDatabase | null = null;
  #early: Promise<StoredDirectory | null> | null;
  /** The file's current bytes, from the engine's in-memory file system. */
  contents: (path: string) => Uint8Array | null = () => null;

  /** `early`: the directory read while the engine compiled, used if nothing was flushed since. */
  constructor(
    readonly name: string,
    early?: Promise<StoredDirectory | null>,
  ) {
    this.#early = early ?? null;
  }

  async init() {
    this.#db = await openBlockDatabase(this.name);
  }

  async *load(): AsyncIterable<StorageEntry> {
    const early = await this.#early?.catch(() => null);
    this.#early = null;
    if (early) {
      const mark = (await request(this.#db!.transaction(FILES, "readonly").objectStore(FILES).get(FLUSH_KEY))) as
        FlushMark | undefined;
      if (mark?.id === early.flush) {
        yield* early.entries.splice(0);
        return;
      }
    }
    yield* (await readStoredDirectory(this.#db!)).entries;
  }

  async apply(changes: ChangeSet) {
    const plan = planFlush(changes, this.contents);
    const tx = this.#db!.transaction([FILES, BLOCKS], "readwrite", { durability: "relaxed" });
    const files = tx.objectStore(FILES);
    const blocks = tx.objectStore(BLOCKS);
    const done = settled(tx);
    for (const path of plan.removed) {
      files.delete(IDBKeyRange.only(path));
      files.delete(IDBKeyRange.bound(path + "/", path + "/\uffff"));
      for (const range of underPath(path)) blocks.delete(range);
    }
    for (const [path, fromBlock] of plan.truncated)
      blocks.delete(IDBKeyRange.bound([path, fromBlock], [path, Infinity]));
    for (const [path, record] of plan.files) files.put(record, path);
    for (const [key, block] of plan.blocks) blocks.put(block, key);
    files.put({ kind: "flush", id: flushId() } satisfies FlushMark, FLUSH_KEY);
    await done;
  }

  async close() {
    this.#db?.close();
    this.#db = null;
  }
}

/** The engine's in-memory file system, kept in IndexedDB blocks. */
export class BlockStoreFS extends MemfsFrontendFS {
  constructor(
    name: string,
    private readonly timing?: (step: "filesReading" | "filesLoaded") => void,
    early?: Promise<StoredDirectory | null>,
  ) {
    const backend = new BlockStoreBackend(name, early);
    super(backend);
    backend.contents = (path) => {
      const fs = (this.pg as PGlite | undefined)?.Module.FS;
      if (!fs) return null;
      try {
        const node = fs.lookupPath(PGDATA + path).node as { contents?: Uint8Array; usedBytes?: number };
        return node.contents ? node.contents.subarray(0, node.usedBytes ?? node.contents.length) : new Uint8Array(0);
      } catch {
        return null;
      }
    };
  }

  override async initialSyncFs() {
    this.timing?.("filesReading");
    await super.initialSyncFs();
    this.timing?.("filesLoaded");
  }
}
