// Benchmarks of the mirror against the real local service, in one run:
//  1. snapshot throughput: rows per second to fill a new store from the service, against
//     PGlite's own bulk insert of the same rows in one transaction in the same page;
//  2. real-time latency: from a write on the service to the row being readable in the
//     leader's store, p50 and p99, for single events and for a burst of 5,000 events.
// Targets: single writes p50 <= 80 ms and p99 <= 150 ms; the whole burst readable within
// 1 s of the last write.
//   flock /tmp/tessarind-ports.lock node bench/sync/service-bench.mjs
// ROWS (default 100000) rows are written first through POST /dev/simulate.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { launch, percentile, startBenchService } from "./lib.mjs";

const ROWS = Number(process.env.ROWS ?? 100_000);
const BURST = Number(process.env.BURST ?? 5000);
const SINGLES = Number(process.env.SINGLES ?? 50);

const dataDir = fs.mkdtempSync(path.join(os.tmpdir(), "tessarind-bench-data-"));
const service = await startBenchService(dataDir);
const cookie = await service.signIn("demo@example.com");
const workspaceId = (await service.request("GET", "/auth/get-session", { cookie })).body.session.activeOrganizationId;

async function snapshotRowCount() {
  let n = 0, tableIndex = 0, rowOffset = 0;
  for (;;) {
    const res = await service.request("GET", `/sync/snapshot?limit=1000&tableIndex=${tableIndex}&rowOffset=${rowOffset}`, { cookie });
    n += res.body.entries.length;
    if (!res.body.hasMore) return n;
    ({ nextTableIndex: tableIndex, nextRowOffset: rowOffset } = res.body);
  }
}

const kinds = ["inbound_call", "inbound_sms", "inbound_email", "ai_suggestion"];
let turn = 0;
/** One write on the service; answers the ids of the records it wrote. */
async function write() {
  const res = await service.request("POST", "/dev/simulate", { body: { kind: kinds[turn++ % kinds.length], workspaceId } });
  if (res.status !== 200) throw new Error(`simulate: ${res.status} ${JSON.stringify(res.body)}`);
  return (res.body.written ?? []).map((w) => ({ id: w.id, table: tableOf(w.table) }));
}

// Table names are the snake_case plurals of the record kinds.
function tableOf(entity) {
  const snake = entity.replace(/[A-Z]/g, (c) => "_" + c.toLowerCase());
  if (/[^aeiou]y$/.test(snake)) return snake.slice(0, -1) + "ies";
  if (/(s|x|ch|sh)$/.test(snake)) return snake + "es";
  return snake + "s";
}

async function pool(count, concurrency, task) {
  let next = 0;
  await Promise.all(Array.from({ length: concurrency }, async () => {
    while (next < count) await task(next++);
  }));
}

try {
  // ---- fill the service
  let rows = await snapshotRowCount();
  const t0 = Date.now();
  while (rows < ROWS) {
    await pool(Math.max(1, Math.ceil((ROWS - rows) / 6)), 8, () => write());
    rows = await snapshotRowCount();
  }
  console.log(`service holds ${rows} rows (filled in ${Date.now() - t0} ms)`);

  const { context, userDataDir } = await launch();
  try {
    const [name, ...rest] = cookie.split("=");
    await context.addCookies([{ name, value: rest.join("="), domain: "127.0.0.1", path: "/", httpOnly: true, sameSite: "Lax" }]);
    const page = await context.newPage();
    await page.goto(service.appUrl + "/");
    await page.waitForFunction(() => globalThis.__TESSARIND_STORE__?.timings?.firstSync !== undefined, null, { timeout: 1_800_000, polling: 200 });
    const t = await page.evaluate(() => globalThis.__TESSARIND_STORE__.timings);
    const syncMs = t.firstSync - t.schema;
    const mirrored = await page.evaluate(async () => {
      const q = globalThis.__TESSARIND_STORE__.query;
      const tables = await q(`SELECT table_name FROM information_schema.tables WHERE table_schema = 'public' AND table_name NOT IN ('sync_meta', '_migrations')`);
      let n = 0;
      for (const { table_name } of tables) n += (await q(`SELECT count(*)::int AS n FROM "${table_name}"`))[0].n;
      return n;
    });

    // The same rows, inserted by PGlite itself in one transaction (multi-row VALUES).
    const rawMs = await page.evaluate(async (apiUrl) => {
      const q = globalThis.__TESSARIND_STORE__.query;
      const byTable = new Map();
      let tableIndex = 0, rowOffset = 0;
      for (;;) {
        const res = await fetch(`${apiUrl}/sync/snapshot?limit=1000&tableIndex=${tableIndex}&rowOffset=${rowOffset}`, { credentials: "include" });
        const page = await res.json();
        for (const e of page.entries) {
          if (!byTable.has(e.table)) byTable.set(e.table, []);
          byTable.get(e.table).push(e.data);
        }
        if (!page.hasMore) break;
        ({ nextTableIndex: tableIndex, nextRowOffset: rowOffset } = page);
      }
      const tables = await q(`SELECT table_name FROM information_schema.tables WHERE table_schema = 'public'`);
      const names = new Set(tables.map((t) => t.table_name));
      const snake = (s) => s.replace(/[A-Z]/g, (c) => "_" + c.toLowerCase());
      const plural = (s) => (s.endsWith("y") && !s.endsWith("ay") ? s.slice(0, -1) + "ies" : s.endsWith("s") ? s + "es" : s + "s");
      const work = [];
      for (const [entity, list] of byTable) {
        const table = plural(snake(entity));
        if (!names.has(table)) continue;
        const scratch = `bench_${table}`;
        await q(`DROP TABLE IF EXISTS "${scratch}"`);
        await q(`CREATE TABLE "${scratch}" (LIKE "${table}" INCLUDING ALL)`);
        work.push([scratch, list]);
      }
      const started = performance.now();
      await q("BEGIN");
      for (const [scratch, list] of work) {
        const columns = Object.keys(list[0]);
        for (let i = 0; i < list.length; i += 200) {
          const chunk = list.slice(i, i + 200);
          const values = [];
          const tuples = chunk.map((row) => `(${columns.map((c) => {
            const v = row[c];
            values.push(v !== null && typeof v === "object" && !Array.isArray(v) ? JSON.stringify(v) : v);
            return `$${values.length}`;
          }).join(", ")})`);
          await q(`INSERT INTO "${scratch}" (${columns.map((c) => `"${c}"`).join(", ")}) VALUES ${tuples.join(", ")}`, values);
        }
      }
      await q("COMMIT");
      const elapsed = performance.now() - started;
      for (const [scratch] of work) await q(`DROP TABLE "${scratch}"`);
      return elapsed;
    }, service.apiUrl);
    const syncRate = Math.round((mirrored / syncMs) * 1000);
    const rawRate = Math.round((mirrored / rawMs) * 1000);
    console.log(`snapshot: ${mirrored} rows in ${Math.round(syncMs)} ms = ${syncRate} rows/s; PGlite bulk insert of the same rows in one transaction: ${Math.round(rawMs)} ms = ${rawRate} rows/s; ratio ${(syncRate / rawRate).toFixed(2)}`);

    // ---- real-time latency: the page records when each row becomes readable, asking
    // only the tables that have rows pending.
    await page.evaluate(() => {
      const q = globalThis.__TESSARIND_STORE__.query;
      const w = (globalThis.__benchWatch = { pending: new Map(), seen: new Map() });
      const tick = async () => {
        const byTable = new Map();
        for (const [id, table] of w.pending) byTable.set(table, [...(byTable.get(table) ?? []), id]);
        for (const [table, ids] of byTable) {
          const found = await q(`SELECT id FROM "${table}" WHERE id = ANY($1::text[])`, [ids]);
          const now = performance.timeOrigin + performance.now();
          for (const { id } of found) if (w.pending.delete(id)) w.seen.set(id, now);
        }
        setTimeout(tick, 5);
      };
      tick();
    });
    const watch = (rows) => page.evaluate((list) => list.forEach(({ id, table }) => globalThis.__benchWatch.pending.set(id, table)), rows);
    const seenAt = () => page.evaluate(() => Object.fromEntries(globalThis.__benchWatch.seen));
    const waitAll = () => page.waitForFunction(() => globalThis.__benchWatch.pending.size === 0, null, { timeout: 300_000, polling: 50 });

    // Only rows that are new to the mirror tell when a write arrived (updates of rows it
    // already holds would be found at once).
    const known = new Set(
      await page.evaluate(async () => {
        const q = globalThis.__TESSARIND_STORE__.query;
        const tables = await q(`SELECT table_name FROM information_schema.tables WHERE table_schema = 'public' AND table_name NOT IN ('sync_meta', '_migrations')`);
        return (await q(tables.map((t) => `SELECT id FROM "${t.table_name}"`).join(" UNION ALL "))).map((r) => r.id);
      }),
    );
    async function measure(count, concurrency) {
      const sentAt = new Map();
      let lastWritten = 0;
      await pool(count, concurrency, async () => {
        const started = Date.now();
        const written = await write();
        lastWritten = Math.max(lastWritten, Date.now());
        const rows = written.filter((r) => !known.has(r.id));
        rows.forEach((r) => known.add(r.id));
        for (const r of rows) sentAt.set(r.id, started);
        await watch(rows);
      });
      await waitAll();
      const seen = await seenAt();
      const lat = [...sentAt].map(([id, at]) => seen[id] - at);
      const last = Math.max(...Object.values(seen));
      return { lat, first: Math.min(...sentAt.values()), last, lastWritten, events: sentAt.size };
    }

    const singles = [];
    for (let i = 0; i < SINGLES; i++) singles.push(...(await measure(1, 1)).lat);
    console.log(`single writes (${SINGLES}, ${singles.length} rows): p50 ${Math.round(percentile(singles, 50))} ms (target <= 80), p99 ${Math.round(percentile(singles, 99))} ms (target <= 150)`);

    const writes = Math.ceil(BURST / 6);
    const burst = await measure(writes, 16);
    console.log(`burst of ${burst.events} row events from ${writes} writes: p50 ${Math.round(percentile(burst.lat, 50))} ms, p99 ${Math.round(percentile(burst.lat, 99))} ms, all readable ${Math.round(burst.last - burst.first)} ms after the first write, ${Math.round(burst.last - burst.lastWritten)} ms after the last (target <= 1000)`);
  } finally {
    await context.close();
    fs.rmSync(userDataDir, { recursive: true, force: true });
  }
} finally {
  await service.stop();
  fs.rmSync(dataDir, { recursive: true, force: true });
}
