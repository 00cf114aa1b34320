// @vitest-environment node
import "fake-indexeddb/auto";
import { PGlite } from "@electric-sql/pglite";
import type { ChangeSet, StorageEntry } from "@electric-sql/pglite/memfs-frontend";
import { describe, expect, it } from "vitest";
import {
  assembleEntries,
  blockStoreExists,
  BlockStoreBackend,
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

  it("writes a packed file whole once it is resized, and keeps the pack's share of the others", () => {
    const changes = noChanges();
    changes.files.data.push(
      { path: "/base/1/shrunk", size: 20, full: false, truncate: true, chunks: [] },
      { path: "/base/1/grown", size: 20, full: false, truncate: false, chunks: [chunk(17, 2)] },
    );
    changes.ops.push({ op: "remove", path: "/base/2" });
    const before = new Map([
      ["/base/1/shrunk", 32],
      ["/base/1/grown", 16],
      ["/base/2/1", 8],
    ]);
    const plan = planFlush(changes, () => bytes(20), 7, 8, before);
    expect(plan.files).toEqual([
      ["/base/1/shrunk", { kind: "file", size: 20, mtime: 7 }],
      ["/base/1/grown", { kind: "file", size: 20, mtime: 7, packed: 16 }],
    ]);
    expect(plan.blocks.map(([key]) => key)).toEqual([
      ["/base/1/shrunk", 0],
      ["/base/1/shrunk", 1],
      ["/base/1/shrunk", 2],
      ["/base/1/grown", 2],
    ]);
    expect([...plan.packed]).toEqual([["/base/1/grown", 16]]);
    // Kept as it was until the flush is stored.
    expect(before.size).toBe(3);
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

  it("takes from the pack only the share each file's record gives it, with the blocks written since on top", () => {
    const packBytes = bytes(30, 100);
    const pack = {
      bytes: packBytes,
      files: [
        ["/whole", 0, 10],
        ["/overlaid", 10, 10],
        ["/cut", 20, 10],
      ] as [string, number, number][],
    };
    const entries = assembleEntries(
      [
        ["/whole", { kind: "file", size: 10, mtime: 1, packed: 10 }],
        ["/overlaid", { kind: "file", size: 12, mtime: 1, packed: 10 }],
        // Resized since it was packed: the pack's bytes no longer count.
        ["/cut", { kind: "file", size: 10, mtime: 1 }],
      ],
      [[["/overlaid", 1], bytes(8, 7)]],
      8,
      pack,
    );
    const data = Object.fromEntries(entries.map((e) => [e.path, e.kind === "file" ? [...e.data] : null]));
    expect(data["/whole"]).toEqual([...packBytes.slice(0, 10)]);
    expect(data["/overlaid"]).toEqual([...packBytes.slice(10, 18), ...bytes(4, 7)]);
    expect(data["/cut"]).toEqual(Array(10).fill(0));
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

describe("a store packed in one piece", () => {
  it("reopens from the pack and the blocks written after it, and from a reading ahead only if it is current", async () => {
    const name = `pack-${Math.random().toString(36).slice(2)}`;
    expect(await readAhead(name)).toBeNull();
    const first = await PGlite.create({ fs: new BlockStoreFS(name) });
    await first.exec(`CREATE TABLE t (id int PRIMARY KEY, body text)`);
    await first.exec(`INSERT INTO t SELECT g, repeat('x', 200) || g FROM generate_series(1, 3000) g`);
    await first.transaction(async (tx) => {
      await tx.exec(`CHECKPOINT`);
      (first as unknown as { fs: BlockStoreFS }).fs.packNext();
    });
    // Another window reads ahead while this engine still writes.
    const stale = await readAhead(name);
    // After the pack: a table cut short by a vacuum, and rows changed and added.
    await first.exec(`DELETE FROM t WHERE id > 2000`);
    await first.exec(`VACUUM t`);
    await first.exec(`UPDATE t SET body = 'changed' WHERE id = 7`);
    await first.exec(`INSERT INTO t SELECT g, 'new' FROM generate_series(5001, 5010) g`);
    await first.close();

    const current = await readAhead(name);
    expect(current!.packed.size).toBeGreaterThan(0);
    const loaded = async (early: Awaited<ReturnType<typeof readAhead>>) => {
      const backend = new BlockStoreBackend(name, Promise.resolve(early));
      await backend.init();
      const entries = [];
      for await (const entry of backend.load()) entries.push(entry);
      await backend.close();
      return entries;
    };
    // Compared by their bytes: a deep comparison of megabytes of arrays is too slow.
    const summary = (entries: StorageEntry[]) =>
      entries.map((e) => (e.kind === "file" ? `${e.path} ${Buffer.from(e.data).toString("base64")}` : e.path));
    expect(summary(await loaded(stale))).toEqual(summary(current!.entries));

    const again = await PGlite.create({ fs: new BlockStoreFS(name, undefined, Promise.resolve(current)) });
    // Handed to the engine rather than read twice.
    expect(current!.entries).toEqual([]);
    const { rows } = await again.query<{ n: number; body: string; added: number; kept: boolean }>(
      `SELECT count(*)::int AS n, (SELECT body FROM t WHERE id = 7) AS body,
              (SELECT count(*)::int FROM t WHERE id > 5000) AS added,
              (SELECT bool_and(body = repeat('x', 200) || id) FROM t WHERE id <= 2000 AND id <> 7) AS kept FROM t`,
    );
    expect(rows[0]).toEqual({ n: 2010, body: "changed", added: 10, kept: true });
    await again.close();
  }, 120_000);
});
