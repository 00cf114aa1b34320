// How the store's engine is started, shared by the worker that opens a store and by the
// build that makes the data directory a new store starts from.
import { PGlite } from "@electric-sql/pglite";

/**
 * Start-up settings of every store. The engine clears its shared memory when it starts, so
 * all of it is resident: the default buffer pool alone is 128 MiB, and the lock tables are
 * sized for 100 connections where the engine serves one. The mirror's data files are in
 * memory (or in the origin-private file system) anyway, so a small pool costs a copy, not
 * a disk read; 100,000 rows apply no slower with it.
 */
export const engineStartParams: readonly string[] = [
  ...PGlite.defaultStartParams,
  "-c",
  "shared_buffers=8MB",
  "-c",
  "max_connections=4",
];

/**
 * The new store's data directory: write-ahead log files of 1 MiB instead of 16 MiB (every
 * flush to IndexedDB writes a changed file whole), and a log that is checkpointed and
 * trimmed after 16 MiB instead of growing to 1 GiB. These depend on the segment size
 * chosen when the directory is made, so they are stored in it rather than passed at start.
 */
export const seedInitdbParams: readonly string[] = ["--wal-segsize=1"];
export const seedSettings: Readonly<Record<string, string>> = {
  min_wal_size: "2MB",
  max_wal_size: "16MB",
  wal_recycle: "off",
};
