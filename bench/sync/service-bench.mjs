// Benchmarks of the mirror against the real local service, in one run:
//  1. snapshot throughput: rows per second to fill a new store from the service, against
//     PGlite's own bulk insert of the same rows in one transaction in the same page;
//  2. real-time latency: from a write on the service to the row being readable in the
//     leader's store (its batch applied by the store's worker), p50 and p99, for single
//     writes and for a burst of 5,000 events (written in small transactions, and in one), with where the time
//     goes: the service and the delivery to the page, the batching wait, the worker's apply,
//     and a live query's notice.
// Targets: single writes p50 <= 80 ms and p99 <= 150 ms; the whole burst readable within
// 1 s of the last write.
//   flock /tmp/tessarind-ports.lock node bench/sync/service-bench.mjs
// ROWS (default 100000) contacts are written first through POST /dev/seed-contacts.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { launch, percentile, startBenchService } from "./lib.mjs";

const ROWS = Number(process.env.ROWS ?? 100_000);
// Each contact is announced with two activity rows of its own: 1,667 rows make the 5,000-event
// burst of the target (BURST=5000 gives 15,000 events).
const BURST = Number(process.env.BURST ?? 1667);
const SINGLES = Number(process.env.SINGLES ?? 50);

const dataDir = fs.mkdtempSync(path.join(os.tmpdir(), "tessarind-bench-data-"));
console.log(`machine load (1, 5, 15 min): ${os.loadavg().map((l) => l.toFixed(2)).join(", ")} on ${os.cpus().length} cores`);
const service = await startBenchService(dataDir);
const cookie = await service.signIn("demo@example.com");
const workspaceId = (await service.request("GET", "/auth/get-session", { cookie })).body.session.activeOrganizationId;

/** Writes `count` contacts in one transaction; answers when it was asked, when it answered, and the ids (up to 100). */
async function seedContacts(count) {
  const startedAt = Date.now();
  const res = await service.request("POST", "/dev/seed-contacts", { body: { workspaceId, count } });
  if (res.status !== 200) throw new Error(`seed-contacts: ${res.status} ${JSON.stringify(res.body)}`);
  return { startedAt, answeredAt: Date.now(), ids: res.body.ids ?? [] };
}

const ms = (v) => `${Math.round(v)} ms`;
const spread = (values) => `p50 ${ms(percentile(values, 50))}, p99 ${ms(percentile(values, 99))}`;

try {
  // ---- fill the service: bulk seeding, one transaction per 50,000 contacts.
  const t0 = Date.now();
  for (let left = ROWS; left > 0; left -= 50_000) await seedContacts(Math.min(left, 50_000));
  console.log(`service filled with ${ROWS} contacts in ${Date.now() - t0} ms`);

  const { context, userDataDir } = await launch();
  try {
    const [name, ...rest] = cookie.split("=");
    await context.addCookies([{ name, value: rest.join("="), domain: "127.0.0.1", path: "/", httpOnly: true, sameSite: "Lax" }]);
    // The sync engine logs when each real-time event was received, sent to the worker and applied.
    await context.addInitScript(() => Object.assign(globalThis, { __TESSARIND_TRACE__: [] }));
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

    // ---- real-time latency. A live query over the contacts tells when the page would hear of them.
    await page.evaluate(async () => {
      const w = (globalThis.__benchLive = []);
      await globalThis.__TESSARIND_STORE__.live(`SELECT count(*)::int AS n FROM contacts`, [], (rows) =>
        w.push({ at: performance.timeOrigin + performance.now(), n: rows[0].n }),
      );
    });
    const count = () => page.evaluate(async () => (await globalThis.__TESSARIND_STORE__.query(`SELECT count(*)::int AS n FROM contacts`))[0].n);
    /** Each id's steps, from the engine's log: received, sent and applied. */
    const stepsOf = async (since) =>
      page.evaluate((since) => {
        const byId = {};
        for (const { step, ids, at } of globalThis.__TESSARIND_TRACE__) {
          if (at < since) continue;
          for (const id of ids) (byId[id] ??= {})[step] ??= at;
        }
        return byId;
      }, since);
    const liveSince = (since) => page.evaluate((since) => globalThis.__benchLive.filter((c) => c.at >= since), since);

    const parts = { delivery: [], wait: [], apply: [], notify: [], total: [] };
    for (let i = 0; i < SINGLES; i++) {
      const before = await count();
      const write = await seedContacts(1);
      const id = write.ids[0];
      await page.waitForFunction((id) => globalThis.__TESSARIND_TRACE__.some((e) => e.step === "applied" && e.ids.includes(id)), id, { timeout: 30_000, polling: 5 });
      await page.waitForFunction((n) => globalThis.__benchLive.some((c) => c.n > n), before, { timeout: 30_000, polling: 5 });
      const s = (await stepsOf(write.startedAt))[id];
      const heard = (await liveSince(write.startedAt)).find((c) => c.n > before);
      parts.delivery.push(s.received - write.startedAt);
      parts.wait.push(s.sent - s.received);
      parts.apply.push(s.applied - s.sent);
      parts.notify.push(heard.at - s.applied);
      parts.total.push(s.applied - write.startedAt);
      await new Promise((r) => setTimeout(r, 50));
    }
    console.log(`single writes (${SINGLES}), readable in the leader's store: ${spread(parts.total)}  target p50 <= 80 ms, p99 <= 150 ms`);
    console.log(`  where the time goes: service and delivery ${spread(parts.delivery)}; batching wait ${spread(parts.wait)}; worker apply ${spread(parts.apply)}; live query notice after that ${spread(parts.notify)}`);

    // The bursts: BURST rows as writes of 100 rows each, four at a time, and as one transaction.
    const pulls = [];
    page.on("request", (req) => /\/sync\?cursor=/.test(req.url()) && pulls.push(Date.now()));
    const bursts = [
      [
        `${Math.ceil(BURST / 100)} writes of 100 rows, 4 at a time`,
        async () => {
          let lastAnswered = 0;
          let left = BURST;
          await Promise.all(
            Array.from({ length: 4 }, async () => {
              while (left > 0) {
                const n = Math.min(100, left);
                left -= n;
                lastAnswered = Math.max(lastAnswered, (await seedContacts(n)).answeredAt);
              }
            }),
          );
          return lastAnswered;
        },
      ],
      ["one transaction", async () => (await seedContacts(BURST)).answeredAt],
    ];
    for (const [shape, write] of bursts) {
      const before = await count();
      const burstStart = Date.now();
      const lastAnswered = await write();
      await page.waitForFunction((n) => globalThis.__benchLive.some((c) => c.n >= n), before + BURST, { timeout: 120_000, polling: 20 });
      const heard = (await liveSince(burstStart)).find((c) => c.n >= before + BURST);
      const byId = await stepsOf(burstStart);
      const steps = Object.values(byId).filter((s) => s.applied);
      // Rows that came by change pages after a dropped channel count when the live query saw them.
      const overChannel = Object.entries(byId).filter(([id, s]) => id.startsWith("ct_") && s.applied).length >= BURST;
      const lastApplied = overChannel ? Math.max(...steps.map((s) => s.applied)) : heard.at;
      const batches = await page.evaluate((since) => globalThis.__TESSARIND_TRACE__.filter((e) => e.step === "applied" && e.at >= since).length, burstStart);
      const frames = await page.evaluate((since) => globalThis.__TESSARIND_TRACE__.filter((e) => e.step === "received" && e.at >= since).length, burstStart);
      console.log(
        `burst of ${steps.length} events, ${BURST} rows (${shape}, written in ${ms(lastAnswered - burstStart)}): all readable ${ms(lastApplied - lastAnswered)} after the last write answered  target <= 1000 ms`,
      );
      console.log(
        `  where the time goes: ${steps.length} events over the channel in ${frames} frames and ${batches} batches; service and delivery ${spread(steps.map((s) => s.received - burstStart))} from the first write; ` +
          `batching wait ${spread(steps.map((s) => s.sent - s.received))}; worker apply ${spread(steps.map((s) => s.applied - s.sent))}; ` +
          `a live query saw them all ${ms(heard.at - lastApplied)} after the last batch; ` +
          // What the engine alone needs for these rows at the bulk rate measured above: the floor of any apply path.
          `the engine's own bulk insert of ${steps.length} rows takes ${ms((steps.length / rawRate) * 1000)} at ${rawRate} rows/s; ` +
          `${pulls.filter((at) => at >= burstStart).length} change pages asked meanwhile${overChannel ? "" : " (the channel dropped and the page caught up)"}`,
      );
    }
    console.log(`machine load (1, 5, 15 min): ${os.loadavg().map((l) => l.toFixed(2)).join(", ")} on ${os.cpus().length} cores`);
  } finally {
    await context.close();
    fs.rmSync(userDataDir, { recursive: true, force: true });
  }
} finally {
  await service.stop();
  fs.rmSync(dataDir, { recursive: true, force: true });
}
