// @vitest-environment node
import type { PGlite } from "@electric-sql/pglite";
import { QueryClient } from "@tanstack/react-query";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { ServiceError } from "@/app/api";
import type { ServiceResult } from "./deps";
import { runBatch } from "./apply";
import { BATCH_GATHER_MS, createSyncEngine, type SnapshotPage, type SyncEntry, type SyncPage } from "./sync";
import { createTestStore, emptyStore } from "./testStore";

let pg: PGlite;
beforeAll(async () => {
  pg = await createTestStore();
}, 60_000);
afterAll(() => pg.close());
beforeEach(() => emptyStore(pg));
afterEach(() => vi.useRealTimers());

const ok = <T>(data: T): ServiceResult<T> => ({ data, error: null, status: 200 });
const fail = (status: number): ServiceResult<never> => {
  return { data: null, error: new ServiceError(status, `status ${status}`), status };
};

const contact = (id: string, syncVersion: number, extra: Record<string, unknown> = {}) => ({
  id,
  object: "contact",
  workspaceId: "ws_1",
  syncVersion,
  createdAt: "2024-05-01T10:00:00.000Z",
  updatedAt: "2024-05-01T10:00:00.000Z",
  deletedAt: null,
  firstName: `First ${id}`,
  email: `${id}@example.com`,
  ...extra,
});
const upsert = (logId: number, row: ReturnType<typeof contact>): SyncEntry => ({
  id: logId,
  table: "contact",
  operation: "upsert",
  rowId: row.id,
  syncVersion: row.syncVersion,
  data: row,
});
const del = (logId: number, rowId: string, syncVersion: number): SyncEntry => ({
  id: logId,
  table: "contact",
  operation: "delete",
  rowId,
  syncVersion,
  data: null,
});

function harness(
  pages: {
    sync?: SyncPage[] | ((q: { cursor: number }) => ServiceResult<SyncPage>);
    snapshot?: (ServiceResult<SnapshotPage> | SnapshotPage)[];
  } = {},
) {
  const logs: string[] = [];
  const applied: string[][] = [];
  const syncCalls: number[] = [];
  const snapshotCalls: [number, number][] = [];
  const snapshotQueue = [...(pages.snapshot ?? [])];
  const syncQueue = Array.isArray(pages.sync) ? [...pages.sync] : [];
  const engine = createSyncEngine({
    getDb: () => pg,
    applyBatch: (request) => runBatch(pg, request),
    queryClient: new QueryClient(),
    log: (...args) => logs.push(args.map(String).join(" ")),
    onApplied: (changes) => applied.push(changes.map((change) => `${change.table} ${change.id}`)),
    fetchSyncPage: async (q) => {
      syncCalls.push(q.cursor);
      if (typeof pages.sync === "function") return pages.sync(q);
      return ok(syncQueue.shift() ?? { entries: [], hasMore: false, cursor: q.cursor });
    },
    fetchSnapshotPage: async (q) => {
      snapshotCalls.push([q.tableIndex, q.rowOffset]);
      const next = snapshotQueue.shift() ?? {
        entries: [],
        hasMore: false,
        cursor: 0,
        nextTableIndex: 0,
        nextRowOffset: 0,
      };
      return "status" in next ? next : ok(next);
    },
  });
  return { engine, logs, applied, syncCalls, snapshotCalls };
}

const cursor = async () =>
  (await pg.query<{ value: string }>(`SELECT "value" FROM sync_meta WHERE "key" = 'syncCursor'`)).rows[0]?.value;
const contactRow = async (id: string) =>
  (await pg.query<Record<string, unknown>>(`SELECT * FROM contacts WHERE id = $1`, [id])).rows[0];
const setCursor = (value: number) =>
  pg.query(`INSERT INTO sync_meta ("key", "value") VALUES ('syncCursor', $1)`, [String(value)]);

describe("pulls", () => {
  it("fill an empty store from the snapshot, echoing the page positions, and store the last cursor", async () => {
    const h = harness({
      snapshot: [
        { entries: [upsert(0, contact("c1", 1))], hasMore: true, cursor: 40, nextTableIndex: 0, nextRowOffset: 1 },
        { entries: [upsert(0, contact("c2", 2))], hasMore: true, cursor: 41, nextTableIndex: 3, nextRowOffset: 0 },
        { entries: [upsert(0, contact("c3", 3))], hasMore: false, cursor: 42, nextTableIndex: 4, nextRowOffset: 0 },
      ],
    });
    await h.engine.initialSync();
    expect(h.snapshotCalls).toEqual([
      [0, 0],
      [0, 1],
      [3, 0],
    ]);
    expect(await cursor()).toBe("42");
    expect((await pg.query<{ id: string }>(`SELECT id FROM contacts ORDER BY id`)).rows.map((r) => r.id)).toEqual([
      "c1",
      "c2",
      "c3",
    ]);
    // The next pull reads change pages from there.
    await h.engine.initialSync();
    expect(h.syncCalls).toEqual([42]);
  });

  it("store nothing for an empty first snapshot page, so the next pull starts the snapshot again", async () => {
    const h = harness();
    await h.engine.initialSync();
    await h.engine.initialSync();
    expect(h.snapshotCalls).toEqual([
      [0, 0],
      [0, 0],
    ]);
    expect(await cursor()).toBeUndefined();
  });

  it("skip an empty change page that has more and ask from its cursor", async () => {
    await setCursor(10);
    const h = harness({
      sync: [
        { entries: [], hasMore: true, cursor: 15 },
        { entries: [upsert(16, contact("c1", 16))], hasMore: false, cursor: 16 },
      ],
    });
    await h.engine.initialSync();
    expect(h.syncCalls).toEqual([10, 15]);
    expect(await cursor()).toBe("16");
  });

  it("return at once when a pull is already running", async () => {
    await setCursor(5);
    let release!: () => void;
    let calls = 0;
    const gate = new Promise<void>((r) => (release = r));
    const engine = createSyncEngine({
      getDb: () => pg,
      applyBatch: (request) => runBatch(pg, request),
      queryClient: new QueryClient(),
      log: () => {},
      fetchSyncPage: async () => {
        calls++;
        await gate;
        return ok({ entries: [], hasMore: false, cursor: 5 });
      },
      fetchSnapshotPage: async () =>
        ok({ entries: [], hasMore: false, cursor: 0, nextTableIndex: 0, nextRowOffset: 0 }),
    });
    const first = engine.initialSync();
    await vi.waitFor(() => expect(calls).toBe(1));
    await engine.initialSync();
    expect(calls).toBe(1);
    release();
    await first;
    expect(calls).toBe(1);
  });

  it("resume a snapshot that stopped at a failed page instead of switching to change pages", async () => {
    const h = harness({
      snapshot: [
        { entries: [upsert(7, contact("c1", 1))], hasMore: true, cursor: 50, nextTableIndex: 1, nextRowOffset: 0 },
        // A row the store refuses (NOT NULL column missing on insert).
        {
          entries: [{ ...upsert(8, contact("bad", 2)), data: { id: "bad", object: "contact" } }],
          hasMore: true,
          cursor: 50,
          nextTableIndex: 2,
          nextRowOffset: 0,
        },
        { entries: [upsert(0, contact("c2", 3))], hasMore: true, cursor: 51, nextTableIndex: 2, nextRowOffset: 0 },
        { entries: [upsert(0, contact("c3", 4))], hasMore: false, cursor: 52, nextTableIndex: 3, nextRowOffset: 0 },
      ],
    });
    await h.engine.initialSync();
    expect(h.logs.some((l) => l.startsWith("snapshot batch failed (page 2), stopping:"))).toBe(true);
    // The server fixed the row by the next pull: the snapshot continues at the failed page.
    await h.engine.initialSync();
    expect(h.snapshotCalls).toEqual([
      [0, 0],
      [1, 0],
      [1, 0],
      [2, 0],
    ]);
    expect(h.syncCalls).toEqual([]);
    expect(await cursor()).toBe("52");
    expect((await pg.query<{ id: string }>(`SELECT id FROM contacts ORDER BY id`)).rows.map((r) => r.id)).toEqual([
      "c1",
      "c2",
      "c3",
    ]);
    expect((await pg.query(`SELECT * FROM sync_meta WHERE "key" <> 'syncCursor'`)).rows).toEqual([]);
  });
});

describe("applying batches", () => {
  it("soft-deletes a row, keeping the row and its other columns", async () => {
    const h = harness();
    await h.engine.processBatch([upsert(1, contact("c1", 1))]);
    await h.engine.processBatch([del(2, "c1", 2), del(3, "absent", 3)]);
    const row = await contactRow("c1");
    expect(row.deletedAt).toBeInstanceOf(Date);
    expect(row.firstName).toBe("First c1");
    expect(await contactRow("absent")).toBeUndefined();
  });

  it("keeps stored values of columns an upsert does not carry", async () => {
    const h = harness();
    await h.engine.processBatch([upsert(1, contact("c1", 1, { lastName: "Stored" }))]);
    // The row in hand lacks the nullable lastName.
    await h.engine.processBatch([{ ...upsert(2, contact("c1", 2, { firstName: "Renamed" })), operation: "update" }]);
    expect(await contactRow("c1")).toMatchObject({
      firstName: "Renamed",
      lastName: "Stored",
      syncVersion: 2,
      email: "c1@example.com",
    });
  });

  it.each([
    [
      "upsert, delete, upsert of one row",
      [upsert(1, contact("c1", 1)), del(2, "c1", 2), upsert(3, contact("c1", 3, { firstName: "Back" }))],
      { firstName: "Back", deletedAt: null, syncVersion: 3 },
    ],
    [
      "two upserts of one row, the later wins",
      [upsert(1, contact("c1", 1)), upsert(2, contact("c1", 2, { firstName: "Later" }))],
      { firstName: "Later", syncVersion: 2 },
    ],
    [
      "a partial upsert after a full one",
      [upsert(1, contact("c1", 1, { lastName: "Kept" })), upsert(2, contact("c1", 2, { firstName: "Part" }))],
      { firstName: "Part", lastName: "Kept", syncVersion: 2 },
    ],
    [
      "an older version after a newer one",
      [upsert(2, contact("c1", 5, { firstName: "New" })), upsert(3, contact("c1", 4, { firstName: "Old" }))],
      { firstName: "New", syncVersion: 5 },
    ],
  ] as [string, SyncEntry[], Record<string, unknown>][])(
    "applies %s in list order within one batch",
    async (_name, entries, expected) => {
      const h = harness();
      await h.engine.processBatch(entries);
      expect(await contactRow("c1")).toMatchObject(expected);
    },
  );

  it("never lets an older version overwrite a newer stored row or delete it", async () => {
    const h = harness();
    await h.engine.processBatch([upsert(20, contact("c1", 20, { firstName: "Newest" }))]);
    await h.engine.processBatch([upsert(10, contact("c1", 10, { firstName: "Stale" })), del(11, "c1", 11)]);
    expect(await contactRow("c1")).toMatchObject({ firstName: "Newest", syncVersion: 20, deletedAt: null });
  });

  it("never moves the stored cursor backwards", async () => {
    const h = harness();
    await h.engine.processBatch([upsert(30, contact("c1", 30))]);
    await h.engine.processBatch([upsert(12, contact("c2", 12))]);
    expect(await cursor()).toBe("30");
  });

  it("undoes the whole batch, cursor included, when one entry fails", async () => {
    const h = harness();
    await expect(
      h.engine.processBatch([upsert(5, contact("c1", 1)), { ...upsert(6, contact("c2", 2)), data: { id: "c2" } }]),
    ).rejects.toThrow();
    expect(await contactRow("c1")).toBeUndefined();
    expect(await cursor()).toBeUndefined();
    expect(h.logs[0]).toMatch(/^batch failed \(cursor: 6, entries: 2\):/);
  });

  it("passes over unknown kinds and columns, counting them toward the cursor and logging each once", async () => {
    const h = harness();
    const batch = (logId: number): SyncEntry[] => [
      { id: logId, table: "noSuchThing", operation: "upsert", rowId: "x", syncVersion: 1, data: { id: "x" } },
      upsert(logId, contact("c1", logId, { favouriteColour: "teal" })),
    ];
    await h.engine.processBatch(batch(9));
    await h.engine.processBatch(batch(10));
    expect(await cursor()).toBe("10");
    expect(await contactRow("c1")).toMatchObject({ firstName: "First c1", syncVersion: 10 });
    expect(h.logs).toEqual([
      "unknown entity noSuchThing passed over; this version of the application does not mirror it",
      "unknown column contacts.favouriteColour passed over; this version of the application does not mirror it",
    ]);
  });

  it.each(["UTC", "America/Los_Angeles", "Asia/Kolkata", "Pacific/Chatham"])(
    "reads back timestamps as the instant written, with the machine in %s",
    async (zone) => {
      const saved = process.env.TZ;
      process.env.TZ = zone;
      try {
        const h = harness();
        await h.engine.processBatch([upsert(1, contact("c1", 1, { lastInteractionAt: "2024-05-01T12:00:00+02:00" }))]);
        await h.engine.processBatch([
          upsert(2, contact("c2", 1, { lastInteractionAt: new Date(Date.UTC(2024, 4, 1, 10)) })),
        ]);
        for (const id of ["c1", "c2"]) {
          const row = await contactRow(id);
          expect((row.lastInteractionAt as Date).toISOString()).toBe("2024-05-01T10:00:00.000Z");
        }
        const stored = await pg.query<{ t: string }>(
          `SELECT "lastInteractionAt"::text AS t FROM contacts WHERE id = 'c1'`,
        );
        expect(stored.rows[0].t).toBe("2024-05-01 10:00:00");
      } finally {
        process.env.TZ = saved;
      }
    },
  );
});

describe("real-time events", () => {
  const event = (logId: number, id: string, v: number) => ({
    logId,
    type: "upsert",
    id,
    syncVersion: v,
    table: "contact",
    data: contact(id, v),
  });

  it.each([
    ["a single event", event(1, "c1", 1), 1],
    ["an array of three", [event(1, "c1", 1), event(2, "c2", 2), event(3, "c3", 3)], 3],
  ])("turn %s into as many entries", async (_name, payload, count) => {
    const h = harness();
    const spy = vi.spyOn(pg, "transaction");
    h.engine.startSyncQueue();
    h.engine.applySyncEvent(payload);
    h.engine.flushEvents();
    await vi.waitFor(async () =>
      expect((await pg.query(`SELECT count(*)::int AS n FROM contacts`)).rows[0]).toEqual({ n: count }),
    );
    await h.engine.whenQueueIdle();
    expect(spy).toHaveBeenCalledTimes(1);
    spy.mockRestore();
  });

  it("go to the worker at once when it is idle, and gather while a batch is applied, 1,000 at most", async () => {
    vi.useFakeTimers();
    let release!: () => void;
    const sizes: number[] = [];
    const engine = createSyncEngine({
      getDb: () => pg,
      applyBatch: async (request) => {
        sizes.push(request.events?.length ?? 0);
        // The first batch holds the worker until released; the rest go straight through.
        if (sizes.length === 1) await new Promise<void>((r) => (release = r));
        return runBatch(pg, request);
      },
      queryClient: new QueryClient(),
      log: () => {},
      fetchSyncPage: async () => ok({ entries: [], hasMore: false, cursor: 0 }),
      fetchSnapshotPage: async () =>
        ok({ entries: [], hasMore: false, cursor: 0, nextTableIndex: 0, nextRowOffset: 0 }),
    });
    engine.startSyncQueue();
    engine.applySyncEvent(event(1, "first", 1));
    await vi.advanceTimersByTimeAsync(BATCH_GATHER_MS);
    // Alone, after the moment's gathering only.
    expect(sizes).toEqual([1]);
    for (let i = 0; i < 2500; i++) engine.applySyncEvent(event(i + 2, `c${i}`, i + 2));
    await vi.advanceTimersByTimeAsync(1_000);
    // Nothing more went while the worker was busy, however long it took.
    expect(sizes).toEqual([1]);
    vi.useRealTimers();
    release();
    await vi.waitFor(() => expect(sizes).toEqual([1, 1000, 1000, 500]));
    await engine.whenQueueIdle();
    expect((await pg.query(`SELECT count(*)::int AS n FROM contacts`)).rows[0]).toEqual({ n: 2501 });
  });

  it("that arrive before the queue runs wait for it, and keep their order", async () => {
    const h = harness();
    h.engine.applySyncEvent(event(1, "c1", 1));
    h.engine.applySyncEvent({ ...event(2, "c1", 2), type: "delete", data: null });
    h.engine.applySyncEvent(event(3, "c2", 3));
    await new Promise((r) => setTimeout(r, 20));
    expect((await pg.query(`SELECT count(*)::int AS n FROM contacts`)).rows[0]).toEqual({ n: 0 });
    h.engine.startSyncQueue();
    await vi.waitFor(async () => expect(await contactRow("c2")).toBeDefined());
    await h.engine.whenQueueIdle();
    expect(await contactRow("c1")).toMatchObject({ deletedAt: expect.anything() });
  });

  it("and change pages are announced once applied; snapshot pages and failed batches are not", async () => {
    const h = harness({
      snapshot: [
        { entries: [upsert(0, contact("c1", 1))], hasMore: false, cursor: 5, nextTableIndex: 1, nextRowOffset: 0 },
      ],
      sync: [{ entries: [upsert(6, contact("c2", 6))], hasMore: false, cursor: 6 }],
    });
    await h.engine.initialSync();
    expect(h.applied).toEqual([]);
    await h.engine.initialSync();
    expect(h.applied).toEqual([["contact c2"]]);

    h.engine.startSyncQueue();
    h.engine.applySyncEvent([event(7, "c3", 7), { ...event(8, "c1", 8), type: "delete", data: null }]);
    h.engine.flushEvents();
    await vi.waitFor(() => expect(h.applied).toHaveLength(2));
    expect(h.applied[1]).toEqual(["contact c3", "contact c1"]);

    await expect(
      h.engine.processBatch([{ ...upsert(9, contact("bad", 9)), data: { id: "bad", object: "contact" } }]),
    ).rejects.toThrow();
    expect(h.applied).toHaveLength(2);
  });

  it("that arrive during a pull are applied after it, in arrival order", async () => {
    await setCursor(1);
    let release!: () => void;
    const gate = new Promise<void>((r) => (release = r));
    const engine = createSyncEngine({
      getDb: () => pg,
      applyBatch: (request) => runBatch(pg, request),
      queryClient: new QueryClient(),
      log: () => {},
      fetchSyncPage: async () => {
        await gate;
        return ok({ entries: [upsert(2, contact("c1", 2, { firstName: "From pull" }))], hasMore: false, cursor: 2 });
      },
      fetchSnapshotPage: async () =>
        ok({ entries: [], hasMore: false, cursor: 0, nextTableIndex: 0, nextRowOffset: 0 }),
    });
    engine.startSyncQueue();
    const pull = engine.initialSync();
    engine.applySyncEvent({
      logId: 3,
      type: "upsert",
      id: "c1",
      syncVersion: 3,
      table: "contact",
      data: contact("c1", 3, { firstName: "Event A" }),
    });
    engine.flushEvents();
    engine.applySyncEvent({
      logId: 4,
      type: "upsert",
      id: "c1",
      syncVersion: 4,
      table: "contact",
      data: contact("c1", 4, { firstName: "Event B" }),
    });
    engine.flushEvents();
    await new Promise((r) => setTimeout(r, 30));
    expect(await contactRow("c1")).toBeUndefined();
    release();
    await pull;
    await vi.waitFor(async () =>
      expect(await contactRow("c1")).toMatchObject({ firstName: "Event B", syncVersion: 4 }),
    );
    expect(await cursor()).toBe("4");
  });
});

describe("page requests", () => {
  it.each([
    [403, 1, 0],
    [401, 1, 0],
    [500, 4, 7000],
  ])("with status %i are tried %i times over %i ms", async (status, attempts, elapsed) => {
    await setCursor(3);
    vi.useFakeTimers();
    const h = harness({ sync: () => fail(status) });
    const started = Date.now();
    let settledAt = 0;
    const pull = h.engine.initialSync().catch((e: Error) => {
      settledAt = Date.now();
      return e;
    });
    await vi.advanceTimersByTimeAsync(10_000);
    const error = await pull;
    expect(h.syncCalls.length).toBe(attempts);
    expect(settledAt - started).toBe(elapsed);
    expect((error as Error).message).toBe(`Sync request failed: status ${status}`);
    expect(h.logs).toEqual([`initial sync failed: Error: Sync request failed: status ${status}`]);
  });

  it("without a body fail with the no-data text", async () => {
    vi.useFakeTimers();
    const engine = createSyncEngine({
      getDb: () => pg,
      applyBatch: (request) => runBatch(pg, request),
      queryClient: new QueryClient(),
      log: () => {},
      fetchSyncPage: async () => ok(null as unknown as SyncPage),
      fetchSnapshotPage: async () => ({ data: null, error: null, status: 204 }),
    });
    const pull = engine.initialSync().catch((e: Error) => e);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(((await pull) as Error).message).toBe("Snapshot request returned no data");
  });

  it("stop quietly when the run is aborted before a page", async () => {
    const h = harness();
    const controller = new AbortController();
    controller.abort();
    await expect(h.engine.initialSync(controller.signal)).resolves.toBeUndefined();
    expect(h.snapshotCalls).toEqual([]);
    expect(h.logs).toEqual([]);
  });
});

describe("the state it reports", () => {
  const unreachable = (): ServiceResult<never> => ({
    data: null,
    error: new ServiceError(503, new TypeError("Failed to fetch")),
    status: 503,
  });
  const record = (h: ReturnType<typeof harness>) => {
    const seen: string[] = [];
    const note = () => {
      const s = h.engine.status.get();
      seen.push(s.state === "syncing" ? `syncing ${s.progress ?? "-"}` : s.state);
    };
    h.engine.status.subscribe(note);
    return seen;
  };

  it("counts a snapshot's progress by the tables walked, then reports up to date", async () => {
    const h = harness({
      snapshot: [
        { entries: [upsert(0, contact("c1", 1))], hasMore: true, cursor: 9, nextTableIndex: 10, nextRowOffset: 0 },
        { entries: [upsert(0, contact("c2", 2))], hasMore: true, cursor: 9, nextTableIndex: 21, nextRowOffset: 5 },
        { entries: [upsert(0, contact("c3", 3))], hasMore: false, cursor: 9, nextTableIndex: 42, nextRowOffset: 0 },
      ],
    });
    const seen = record(h);
    await h.engine.initialSync();
    // 42 mirrored tables: 10 walked is 23 %, 21 is 50 %.
    expect(seen).toEqual(["syncing 0", "syncing 23", "syncing 50", "syncing 100", "up-to-date"]);
  });

  it.each([
    ["an unreachable service", "offline", unreachable, 4],
    ["a refusal", "failed", () => fail(403), 1],
    ["a server error", "failed", () => fail(500), 4],
  ] as [string, string, () => ServiceResult<never>, number][])(
    "ends a pull that meets %s as %s",
    async (_name, state, answer, attempts) => {
      await setCursor(3);
      vi.useFakeTimers();
      const h = harness({ sync: answer });
      const pull = h.engine.initialSync().catch(() => {});
      await vi.advanceTimersByTimeAsync(10_000);
      await pull;
      expect(h.syncCalls.length).toBe(attempts);
      expect(h.engine.status.get().state).toBe(state);
    },
  );

  it("shows offline while the service is away, and up to date once a retry reaches it", async () => {
    await setCursor(3);
    vi.useFakeTimers();
    let calls = 0;
    const h = harness({
      sync: () =>
        ++calls === 1 ? unreachable() : ok({ entries: [upsert(4, contact("c1", 4))], hasMore: false, cursor: 4 }),
    });
    const seen = record(h);
    const pull = h.engine.initialSync();
    await vi.advanceTimersByTimeAsync(2_000);
    await pull;
    expect(seen).toEqual(["offline", "syncing -", "up-to-date"]);
  });

  it("reports a batch that stops the pull as failed, with its error", async () => {
    const h = harness({
      snapshot: [
        {
          entries: [{ ...upsert(8, contact("bad", 2)), data: { id: "bad", object: "contact" } }],
          hasMore: false,
          cursor: 8,
          nextTableIndex: 1,
          nextRowOffset: 0,
        },
      ],
    });
    await h.engine.initialSync();
    const status = h.engine.status.get();
    expect(status.state).toBe("failed");
    expect(status.state === "failed" && status.error).toMatch(/null value/);
  });

  it("goes offline when the real-time connection is lost, and asks for a catch-up only where none would come", async () => {
    const h = harness();
    await h.engine.initialSync();
    expect(h.engine.setChannelConnected(true)).toBe(false); // the first connection of a healthy window
    h.engine.setChannelConnected(false);
    expect(h.engine.status.get().state).toBe("offline");
    // A return of the connection: the channel itself starts the catch-up.
    expect(h.engine.setChannelConnected(true)).toBe(false);

    // A window whose first pull found the service away, connecting for the first time.
    vi.useFakeTimers();
    const away = harness({ sync: unreachable });
    await setCursor(3);
    const pull = away.engine.initialSync().catch(() => {});
    await vi.advanceTimersByTimeAsync(10_000);
    await pull;
    expect(away.engine.status.get().state).toBe("offline");
    expect(away.engine.setChannelConnected(true)).toBe(true);
  });

  it("reports a real-time batch that cannot be applied as failed", async () => {
    const h = harness();
    h.engine.startSyncQueue();
    h.engine.applySyncEvent({
      logId: 5,
      type: "upsert",
      id: "bad",
      syncVersion: 1,
      table: "contact",
      data: { id: "bad" },
    });
    h.engine.flushEvents();
    await vi.waitFor(() => expect(h.engine.status.get().state).toBe("failed"));
    expect(h.logs.some((l) => l.startsWith("queue batch failed:"))).toBe(true);
  });
});
