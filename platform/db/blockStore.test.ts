// @vitest-environment node
import "fake-indexeddb/auto";
import { PGlite } from "@electric-sql/pglite";
import type { ChangeSet } from "@electric-sql/pglite/memfs-frontend";
import { describe, expect, it } from "vitest";
import {
  assembleEntries,
  blockStoreExists,
  BlockStoreFS,
  planFlush,
  readAhead,
  storageFor,
  touchedBlocks,
  type FileRecord,
} from "./blockStore";

const chunk = (at: number, length: number) => ({ at, data: new Uint8Array(length) });
const noChanges = (): ChangeSet => ({ ops: [], files: { wal: [], data: [], control: [] } });
const bytes = (length: number, from = 0) => Uint8Array.from({ length }, (_, i) => (i + from) % 251);

describe("where a store is looked for first", () => {
  const directory = () => Promise.resolve({});
  it.each([
    ["a browser with an origin-private file system", { directory }, "opfs"],
    ["a browser without one (WebKitGTK)", { directory: undefined }, "blocks"],
    ["the desktop's own pages", { isDesktop: true, directory }, "blocks"],
  ] as const)("%s", (_name, env, expected) => expect(storageFor(env)).toBe(expected));
});

describe("the blocks a write touches", () => {
  it.each([
    ["a write inside one block", { size: 40, full: false, chunks: [chunk(3, 4)] }, [0]],
    ["a write across a boundary", { size: 40, full: false, chunks: [chunk(14, 4)] }, [1, 2]],
    ["a write ending on a boundary", { size: 40, full: false, chunks: [chunk(8, 8)] }, [1]],
    [
      "scattered writes, in order and once",
      { size: 40, full: false, chunks: [chunk(33, 2), chunk(1, 1), chunk(2, 1)] },
      [0, 4],
    ],
    ["a file written whole", { size: 17, full: true, chunks: [] }, [0, 1, 2]],
    ["a write past the file's end", { size: 10, full: false, chunks: [chunk(9, 20)] }, [1]],
    ["an empty file written whole", { size: 0, full: true, chunks: [] }, []],
  ])("%s", (_name, write, expected) => expect(touchedBlocks(write, 8)).toEqual(expected));
});

describe("a flush", () => {
  it("stores whole blocks cut from the file as it is now, and drops those past a shortened end", () => {
    const file = bytes(20);
    const changes = noChanges();
    changes.files.data.push({ path: "/base/1/1234", size: 20, full: false, truncate: true, chunks: [chunk(9, 2)] });
    const plan = planFlush(changes, () => file, 7, 8);
    expect(plan.files).toEqual([["/base/1/1234", { kind: "file", size: 20, mtime: 7 }]]);
    expect(plan.blocks).toEqual([[["/base/1/1234", 1], file.slice(8, 16)]]);
    expect(plan.truncated).toEqual([["/base/1/1234", 3]]);
  });

  it("keeps removals apart from new directories, and passes over a file that is gone", () => {
    const changes = noChanges();
    changes.ops.push({ op: "remove", path: "/pg_wal/000000010000000000000001" }, { op: "mkdir", path: "/base/5" });
    changes.files.wal.push({ path: "/pg_wal/gone", size: 4, full: true, truncate: true, chunks: [] });
    const plan = planFlush(changes, () => null, 1, 8);
    expect(plan.removed).toEqual(["/pg_wal/000000010000000000000001"]);
    expect(plan.files).toEqual([["/base/5", { kind: "dir" }]]);
    expect(plan.blocks).toEqual([]);
  });
});

describe("reading the stored directory back", () => {
  it("puts each file together from its blocks, directories first, a short last block and stray blocks allowed", () => {
    const whole = bytes(19);
    const files: [string, FileRecord][] = [
      ["/base/1/99", { kind: "file", size: 19, mtime: 3 }],
      ["/base/1", { kind: "dir" }],
      ["/base", { kind: "dir" }],
      ["/empty", { kind: "file", size: 0, mtime: 3 }],
    ];
    const entries = assembleEntries(
      files,
      [
        [["/base/1/99", 2], whole.slice(16, 19)],
        [["/base/1/99", 0], whole.slice(0, 8)],
        [["/base/1/99", 1], whole.slice(8, 16)],
        // Left by a file that was later cut short, or by a path no longer stored.
        [["/base/1/99", 3], bytes(8)],
        [["/nowhere", 0], bytes(8)],
      ],
      8,
    );
    expect(entries.map((e) => e.path)).toEqual(["/base", "/base/1", "/base/1/99", "/empty"]);
    expect(entries[2]).toEqual({ kind: "file", path: "/base/1/99", data: whole, mtime: 3 });
  });
});

describe("a store kept in IndexedDB blocks", () => {
  it("reopens with every row written before, across a shortened and a removed file", async () => {
    const name = `blocks-${Math.random().toString(36).slice(2)}`;
    expect(await blockStoreExists(name)).toBe(false);
    const first = await PGlite.create({ fs: new BlockStoreFS(name) });
    await first.exec(`CREATE TABLE t (id int PRIMARY KEY, body text)`);
    await first.exec(`INSERT INTO t SELECT g, repeat('x', 200) || g FROM generate_series(1, 3000) g`);
    await first.exec(`DELETE FROM t WHERE id > 2000`);
    await first.exec(`VACUUM t`);
    await first.exec(`CREATE TABLE scratch (n int); DROP TABLE scratch`);
    await first.exec(`UPDATE t SET body = 'changed' WHERE id = 7`);
    await first.close();
    expect(await blockStoreExists(name)).toBe(true);

    const again = await PGlite.create({ fs: new BlockStoreFS(name) });
    const { rows } = await again.query<{ n: number; body: string }>(
      `SELECT count(*)::int AS n, (SELECT body FROM t WHERE id = 7) AS body FROM t`,
    );
    expect(rows[0]).toEqual({ n: 2000, body: "changed" });
    await again.close();
  }, 120_000);
});

describe("a directory read ahead of the opening", () => {
  it("is used when nothing was flushed since, and read again when another engine wrote after it", async () => {
    const name = `ahead-${Math.random().toString(36).slice(2)}`;
    expect(await readAhead(name)).toBeNull();
    const count = async (early: ReturnType<typeof readAhead>) => {
      const pg = await PGlite.create({ fs: new BlockStoreFS(name, undefined, early) });
      const { rows } = await pg.query<{ n: number }>(`SELECT count(*)::int AS n FROM t`);
      await pg.close();
      return rows[0]!.n;
    };
    const first = await PGlite.create({ fs: new BlockStoreFS(name) });
    await first.exec(`CREATE TABLE t (id int PRIMARY KEY); INSERT INTO t SELECT generate_series(1, 10)`);
    await first.close();

    const current = await readAhead(name);
    expect(await count(Promise.resolve(current))).toBe(10);
    // Handed to the engine rather than read twice.
    expect(current!.entries).toEqual([]);

    const stale = await readAhead(name);
    const writer = await PGlite.create({ fs: new BlockStoreFS(name) });
    await writer.exec(`INSERT INTO t SELECT generate_series(11, 25)`);
    await writer.close();
    expect(await count(Promise.resolve(stale))).toBe(25);
    expect(stale!.entries).not.toEqual([]);
  }, 120_000);
});
