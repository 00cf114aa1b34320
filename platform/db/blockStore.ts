// The store's data directory in IndexedDB, for browsers whose origin-private file system
// offers no synchronous access handles (WebKitGTK). The engine works on its files in memory;
// after each statement the changed parts go to IndexedDB in one transaction, as fixed-size
// blocks of the files they belong to. After a large amount of writing (a checkpoint) the
// whole directory is stored once more as one pack, a single Blob, and the blocks are
// cleared: WebKit hands a Blob back several times faster than the same bytes as hundreds of
// records, so an opening reads the pack and the few blocks written since.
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

/**
 * What the files store holds per path. `packed`: how many of the file's first bytes are the
 * pack's; the rest are zeros but for the blocks written since.
 */
export type FileRecord = { kind: "dir" } | { kind: "file"; size: number; mtime: number; packed?: number };
type BlockKey = [path: string, index: number];
/**
 * Kept beside the files (no path starts with "#"): a fresh id with every flush, so a copy of
 * the directory read earlier is known to be current when the id has not changed since.
 */
const FLUSH_KEY = "#flush";
type FlushMark = { kind: "flush"; id: string };
/** The directory in one piece, with where each file's bytes are in it. */
const PACK_KEY = "#pack";
type PackRecord = { kind: "pack"; blob: Blob; files: [path: string, at: number, length: number][] };
/** Blocks read back beyond this make the next flush store a pack. */
export const PACK_WHEN_BLOCKS_OVER = 4 * 1024 * 1024;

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
  /** How much of each file is the pack's once this flush is stored. */
  packed: Map<string, number>;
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
  packedBefore: ReadonlyMap<string, number> = new Map(),
): FlushPlan {
  const packed = new Map(packedBefore);
  const plan: FlushPlan = { removed: [], files: [], blocks: [], truncated: [], packed };
  // Removals come first: a path removed and then made again in the same flush keeps the new one.
  for (const op of changes.ops) {
    if (op.op === "remove") {
      plan.removed.push(op.path);
      for (const path of packed.keys()) if (path === op.path || path.startsWith(op.path + "/")) packed.delete(path);
    } else plan.files.push([op.path, { kind: "dir" }]);
  }
  const { wal, data, control } = changes.files;
  for (const write of [...wal, ...data, ...control]) {
    const bytes = contents(write.path);
    if (!bytes) continue;
    const size = bytes.length;
    // A file resized after it was packed is stored whole in blocks: the pack's bytes past a
    // shortened end must not come back if the file grows again.
    const fromPack = write.truncate ? 0 : Math.min(packed.get(write.path) ?? 0, size);
    const whole = write.truncate && packedBefore.has(write.path);
    if (fromPack > 0) packed.set(write.path, fromPack);
    else packed.delete(write.path);
    plan.files.push([write.path, { kind: "file", size, mtime: now, ...(fromPack > 0 ? { packed: fromPack } : {}) }]);
    if (write.truncate) plan.truncated.push([write.path, Math.ceil(size / blockSize)]);
    for (const index of touchedBlocks({ ...write, size, full: write.full || whole }, blockSize)) {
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
  pack?: { bytes: Uint8Array; files: PackRecord["files"] },
): StorageEntry[] {
  const inPack = new Map(pack?.files.map(([path, at, length]) => [path, { at, length }]));
  const sized = new Map<string, Uint8Array>();
  const entries: StorageEntry[] = [];
  const dirs = files.filter(([, r]) => r.kind === "dir").map(([path]) => path);
  dirs.sort((a, b) => a.split("/").length - b.split("/").length || a.localeCompare(b));
  for (const path of dirs) entries.push({ kind: "dir", path });
  const fileEntries: StorageEntry[] = [];
  for (const [path, record] of files) {
    if (record.kind !== "file") continue;
    const place = inPack.get(path);
    const fromPack = place ? Math.min(record.packed ?? 0, record.size, place.length) : 0;
    let data: Uint8Array;
    // A file wholly in the pack is a view of it: no second copy of the directory is made.
    if (fromPack > 0 && fromPack === record.size) data = pack!.bytes.subarray(place!.at, place!.at + fromPack);
    else {
      data = new Uint8Array(record.size);
      if (fromPack > 0) data.set(pack!.bytes.subarray(place!.at, place!.at + fromPack));
    }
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
  /** The files' bytes that came from the pack, by path. */
  packed: Map<string, number>;
  /** Bytes read from blocks rather than the pack. */
  blockBytes: number;
}

/**
 * Reads the whole stored directory. Safe before this worker holds the store's lock: the
 * reading is one transaction, so it sees whole flushes only, and its flush id tells the
 * opening whether another window wrote since.
 */
export async function readStoredDirectory(
  db: IDBDatabase,
  timing?: (step: "recordsRead" | "packRead") => void,
): Promise<StoredDirectory> {
  const tx = db.transaction([FILES, BLOCKS], "readonly");
  const files = tx.objectStore(FILES);
  const blocks = tx.objectStore(BLOCKS);
  const [mark, pack, fileKeys, fileValues, blockKeys, blockValues] = await Promise.all([
    request(files.get(FLUSH_KEY)) as Promise<FlushMark | undefined>,
    request(files.get(PACK_KEY)) as Promise<PackRecord | undefined>,
    request(files.getAllKeys()),
    request(files.getAll()),
    request(blocks.getAllKeys()),
    request(blocks.getAll()),
  ]);
  timing?.("recordsRead");
  const records = fileKeys.map((key, i) => [key as string, fileValues[i] as FileRecord] as [string, FileRecord]);
  const packBytes = pack ? new Uint8Array(await pack.blob.arrayBuffer()) : null;
  if (packBytes) timing?.("packRead");
  const entries = assembleEntries(
    records,
    blockKeys.map((key, i) => [key as BlockKey, blockValues[i] as Uint8Array]),
    BLOCK_SIZE,
    packBytes ? { bytes: packBytes, files: pack!.files } : undefined,
  );
  const blockBytes = (blockValues as Uint8Array[]).reduce((sum, block) => sum + block.length, 0);
  // Only the assembled files are kept: the engine owns their bytes from here.
  blockValues.length = 0;
  const packed = new Map<string, number>();
  for (const [path, record] of records) if (record.kind === "file" && record.packed) packed.set(path, record.packed);
  return { flush: mark?.id, entries, packed, blockBytes };
}

/** Reads a store's directory ahead of its opening, or answers nothing when there is none. */
export async function readAhead(
  name: string,
  timing?: (step: "recordsRead" | "packRead") => void,
): Promise<StoredDirectory | null> {
  if (!(await blockStoreExists(name))) return null;
  const db = await openBlockDatabase(name);
  try {
    return await readStoredDirectory(db, timing);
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
  /** How much of each stored file is the pack's, as the files store says. */
  #packed = new Map<string, number>();
  #packNext = false;
  /** The file's current bytes, from the engine's in-memory file system. */
  contents: (path: string) => Uint8Array | null = () => null;
  /** Every directory and file of the engine's in-memory file system, for a pack. */
  everything: () => { dirs: string[]; files: [string, Uint8Array][] } | null = () => null;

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
        yield* this.#loaded(early);
        return;
      }
    }
    yield* this.#loaded(await readStoredDirectory(this.#db!));
  }

  #loaded(directory: StoredDirectory): StorageEntry[] {
    this.#packed = directory.packed;
    if (directory.blockBytes > PACK_WHEN_BLOCKS_OVER) this.#packNext = true;
    return directory.entries.splice(0);
  }

  /** The next flush stores the whole directory as a pack. */
  packNext() {
    this.#packNext = true;
  }

  /**
   * Writes the directory as it is now in one piece and clears the blocks; answers how much of
   * each file the pack holds, or nothing when the files cannot be read.
   */
  #pack(tx: IDBTransaction): Map<string, number> | null {
    const everything = this.everything();
    if (!everything) return null;
    const files = tx.objectStore(FILES);
    const parts: Uint8Array[] = [];
    const index: PackRecord["files"] = [];
    let at = 0;
    const now = Date.now();
    files.clear();
    tx.objectStore(BLOCKS).clear();
    for (const path of everything.dirs) files.put({ kind: "dir" } satisfies FileRecord, path);
    const packed = new Map<string, number>();
    for (const [path, bytes] of everything.files) {
      parts.push(bytes);
      index.push([path, at, bytes.length]);
      at += bytes.length;
      if (bytes.length > 0) packed.set(path, bytes.length);
      files.put({ kind: "file", size: bytes.length, mtime: now, packed: bytes.length } satisfies FileRecord, path);
    }
    // The Blob copies the bytes now, before the engine runs its next statement.
    files.put({ kind: "pack", blob: new Blob(parts as BlobPart[]), files: index } satisfies PackRecord, PACK_KEY);
    return packed;
  }

  async apply(changes: ChangeSet) {
    const tx = this.#db!.transaction([FILES, BLOCKS], "readwrite", { durability: "relaxed" });
    const files = tx.objectStore(FILES);
    const blocks = tx.objectStore(BLOCKS);
    const done = settled(tx);
    // Until a pack is stored, the next flush tries again; the changes are in it either way.
    const packed = this.#packNext ? this.#pack(tx) : null;
    if (packed) {
      files.put({ kind: "flush", id: flushId() } satisfies FlushMark, FLUSH_KEY);
      await done;
      this.#packed = packed;
      this.#packNext = false;
      return;
    }
    const plan = planFlush(changes, this.contents, Date.now(), BLOCK_SIZE, this.#packed);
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
    this.#packed = plan.packed;
  }

  async close() {
    this.#db?.close();
    this.#db = null;
  }
}

type MemNode = { mode: number; contents?: Uint8Array | Record<string, unknown>; usedBytes?: number };
const bytesOf = (node: MemNode): Uint8Array => {
  const contents = node.contents as Uint8Array | undefined;
  return contents ? contents.subarray(0, node.usedBytes ?? contents.length) : new Uint8Array(0);
};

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
        return bytesOf(fs.lookupPath(PGDATA + path).node as MemNode);
      } catch {
        return null;
      }
    };
    backend.everything = () => {
      const fs = (this.pg as PGlite | undefined)?.Module.FS;
      if (!fs) return null;
      const dirs: string[] = [];
      const files: [string, Uint8Array][] = [];
      const walk = (node: MemNode, path: string) => {
        for (const [name, child] of Object.entries(node.contents as Record<string, MemNode>)) {
          const childPath = `${path}/${name}`;
          if (fs.isDir(child.mode)) {
            dirs.push(childPath);
            walk(child, childPath);
          } else if (fs.isFile(child.mode)) files.push([childPath, bytesOf(child)]);
        }
      };
      walk(fs.lookupPath(PGDATA).node as MemNode, "");
      return { dirs, files };
    };
  }

  declare readonly backend: BlockStoreBackend;

  /** The next flush stores the whole directory in one piece (after a large amount of writing). */
  packNext() {
    this.backend.packNext();
  }

  override async initialSyncFs() {
    this.timing?.("filesReading");
    await super.initialSyncFs();
    this.timing?.("filesLoaded");
  }
}
