// Store benchmarks that need no service: opening a new and an existing store, and applying
// 100,000 rows with the sync engine's statements against a bulk insert of the same rows.
//   node bench/sync/store-bench.mjs   (builds the harness page first)
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { launch, root, serveDir } from "./lib.mjs";

const out = "/tmp/tessarind-store-harness";
execFileSync("npx", ["vite", "build", "--config", "db/harness/vite.config.mjs"], {
  cwd: path.join(root, "platform"),
  env: { ...process.env, HARNESS_OUT: out },
  stdio: "ignore",
});
const { server, url } = await serveDir(out);
const ROWS = Number(process.env.ROWS ?? 100_000);
// STORAGE=idb measures the IndexedDB store of the desktop shell instead of the origin-private file system.
const storage = process.env.STORAGE ?? "opfs";

async function openStore(context, workspace) {
  const page = await context.newPage();
  const t0 = Date.now();
  await page.goto(`${url}/db/harness/index.html?workspace=${workspace}&storage=${storage}`);
  await page.waitForFunction(() => document.getElementById("status").dataset.ready || document.getElementById("status").dataset.error, null, { timeout: 180_000 });
  const wall = Date.now() - t0;
  const timings = await page.evaluate(() => window.store.timings);
  return { page, wall, timings };
}

const fmt = (t) => `engine open and leading ${Math.round(t.open - t.openStart)} ms, schema step ${Math.round(t.schema - t.open)} ms`;

const { context, userDataDir } = await launch();
try {
  const cold = await openStore(context, "bench");
  console.log(`storage: ${storage}`);
  console.log(`new store: ${cold.wall} ms from navigation to schema current (${fmt(cold.timings)})`);
  await cold.page.close();
  await new Promise((r) => setTimeout(r, 1500));
  const warm = await openStore(context, "bench");
  console.log(`existing store, same browser: ${warm.wall} ms (${fmt(warm.timings)})`);
  const page = warm.page;

  const result = await page.evaluate(async (rowCount) => {
    const now = new Date().toISOString();
    const row = (i, table) => {
      const base = { id: `${table}_${i}`, object: table, workspaceId: "ws_bench", syncVersion: i + 1, createdAt: now, updatedAt: now, deletedAt: null };
      if (table === "contact") return { ...base, firstName: `First ${i}`, lastName: `Last ${i}`, email: `c${i}@example.com`, phoneNumber: `+1555${String(i).padStart(7, "0")}`, contactAgentStatus: "idle" };
      return { ...base, conversationId: `conversation_${i % 997}`, channelType: "sms", messageAt: now, preview: `Message ${i} preview text`, role: "contact", sequence: i };
    };
    const kinds = [["contact", "contacts"], ["conversationMessage", "conversation_messages"]];
    const entries = [];
    for (let i = 0; i < rowCount; i++) {
      const [entity] = kinds[i % 2];
      const data = row(i, entity);
      entries.push({ id: i + 1, table: entity, operation: "upsert", rowId: data.id, syncVersion: data.syncVersion, data });
    }
    await window.store.query(`TRUNCATE contacts, conversation_messages`);
    let t = performance.now();
    // As the snapshot applies them: pages of 500, each page one transaction.
    for (let i = 0; i < entries.length; i += 500) await window.store.apply(entries.slice(i, i + 500));
    const engineMs = performance.now() - t;
    await window.store.query(`TRUNCATE contacts, conversation_messages`);
    t = performance.now();
    for (const [entity, table] of kinds) {
      await window.store.rawInsert(table, entries.filter((e) => e.table === entity).map((e) => e.data));
    }
    const rawMs = performance.now() - t;
    const count = (await window.store.query(`SELECT (SELECT count(*) FROM contacts) + (SELECT count(*) FROM conversation_messages) AS n`))[0].n;
    return { engineMs, rawMs, count: Number(count) };
  }, ROWS);
  const engineRate = Math.round((ROWS / result.engineMs) * 1000);
  const rawRate = Math.round((ROWS / result.rawMs) * 1000);
  console.log(`apply ${ROWS} rows: engine ${engineRate} rows/s (${Math.round(result.engineMs)} ms), bulk insert in one transaction ${rawRate} rows/s (${Math.round(result.rawMs)} ms); ratio ${(engineRate / rawRate).toFixed(2)}`);
} finally {
  await context.close();
  server.close();
  fs.rmSync(userDataDir, { recursive: true, force: true });
}
