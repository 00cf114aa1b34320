// Load figures of the local service on loopback:
//   - GET /sync and GET /sync/snapshot pages of 500 entries over a change log of
//     100,000+ entries: requests per second and latency percentiles, with a
//     bounded load generator (fixed number of requests in flight);
//   - write-to-delivery latency of a sync-event to a subscribed WebSocket client.
// Usage: node bench/service/bench.mjs [--entries N] [--requests N] [--concurrency N]
import { createRequire } from "node:module";
import { fileURLToPath } from "node:url";
import { startService } from "../../tests/support/service.mjs";

const repoRoot = fileURLToPath(new URL("../../", import.meta.url));
const require = createRequire(repoRoot + "tests/package.json");
const WebSocket = require("ws");

const arg = (name, fallback) => {
  const i = process.argv.indexOf(`--${name}`);
  return i > 0 ? Number(process.argv[i + 1]) : fallback;
};
const ENTRIES = arg("entries", 100_000);
const REQUESTS = arg("requests", 1000);
const CONCURRENCY = arg("concurrency", 4);
const DELIVERIES = arg("deliveries", 300);
const KEY = "Qh7TzRw2LpXe9KdVn4BcUy6GaJm3SfNo";

const pct = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
function summary(name, latencies, wallMs) {
  const s = [...latencies].sort((a, b) => a - b);
  return {
    name,
    requests: s.length,
    "req/s": Math.round((s.length / wallMs) * 1000),
    "p50 ms": +pct(s, 50).toFixed(2),
    "p99 ms": +pct(s, 99).toFixed(2),
    "max ms": +s[s.length - 1].toFixed(2),
  };
}

// Runs `total` requests with at most `concurrency` in flight.
async function load(total, concurrency, makeRequest) {
  const latencies = [];
  let next = 0;
  const started = performance.now();
  async function worker() {
    while (next < total) {
      const i = next++;
      const t0 = performance.now();
      await makeRequest(i);
      latencies.push(performance.now() - t0);
    }
  }
  await Promise.all(Array.from({ length: concurrency }, worker));
  return { latencies, wallMs: performance.now() - started };
}

const svc = await startService({ apiPort: 14520, appPort: 14420, demo: true, dev: true });
try {
  const cookie = await svc.signIn("demo@example.com");
  const ws = (await svc.request("GET", "/auth/get-session", { cookie })).body.session.activeOrganizationId;

  let t = performance.now();
  for (let left = ENTRIES; left > 0; left -= 20000) {
    const res = await svc.request("POST", "/dev/seed-contacts", { body: { workspaceId: ws, count: Math.min(20000, left) } });
    if (res.status !== 200) throw new Error(`seeding failed: ${res.status} ${JSON.stringify(res.body)}`);
  }
  const seedMs = performance.now() - t;
  const head = (await svc.request("GET", `/sync?cursor=0&limit=1`, { cookie })).body;
  let total = 0;
  {
    // Count the log by walking it once; the walk doubles as a sequential measurement.
    let cursor = 0;
    for (;;) {
      const page = (await svc.request("GET", `/sync?cursor=${cursor}&limit=500`, { cookie })).body;
      total += page.entries.length;
      cursor = page.cursor;
      if (!page.hasMore) break;
    }
  }
  console.log(`change log: ${total} entries for the workspace (seeded ${ENTRIES} writes in ${(seedMs / 1000).toFixed(1)} s, ${Math.round((ENTRIES / seedMs) * 1000)} writes/s through the write path)`);
  const firstId = head.entries[0].id;
  const lastId = firstId + total;

  const headers = { cookie };
  const get = async (path) => {
    const res = await fetch(svc.apiUrl + path, { headers });
    const body = await res.text();
    if (res.status !== 200) throw new Error(`${path}: ${res.status} ${body}`);
    return body;
  };

  // Snapshot positions: walk once to learn real (tableIndex, rowOffset) pairs.
  const positions = [];
  t = performance.now();
  {
    let tableIndex = 0, rowOffset = 0;
    for (;;) {
      positions.push([tableIndex, rowOffset]);
      const page = JSON.parse(await get(`/sync/snapshot?limit=500&tableIndex=${tableIndex}&rowOffset=${rowOffset}`));
      tableIndex = page.nextTableIndex;
      rowOffset = page.nextRowOffset;
      if (!page.hasMore) break;
    }
  }
  const snapshotWalkMs = performance.now() - t;
  console.log(`full snapshot walk: ${positions.length} pages in ${(snapshotWalkMs / 1000).toFixed(2)} s`);

  const rows = [];
  const rand = (n) => Math.floor(Math.random() * n);
  {
    const r = await load(REQUESTS, CONCURRENCY, () => get(`/sync?cursor=${firstId + rand(lastId - firstId - 500)}&limit=500`));
    rows.push(summary(`GET /sync (500/page, ${CONCURRENCY} in flight)`, r.latencies, r.wallMs));
  }
  {
    const r = await load(REQUESTS, CONCURRENCY, () => {
      const [ti, ro] = positions[rand(positions.length)];
      return get(`/sync/snapshot?limit=500&tableIndex=${ti}&rowOffset=${ro}`);
    });
    rows.push(summary(`GET /sync/snapshot (500/page, ${CONCURRENCY} in flight)`, r.latencies, r.wallMs));
  }
  {
    const r = await load(REQUESTS, 1, () => get(`/sync?cursor=${firstId + rand(lastId - firstId - 500)}&limit=500`));
    rows.push(summary("GET /sync (500/page, 1 in flight)", r.latencies, r.wallMs));
  }
  {
    const r = await load(REQUESTS, CONCURRENCY, () => get(`/health`));
    rows.push(summary(`GET /health (baseline, ${CONCURRENCY} in flight)`, r.latencies, r.wallMs));
  }

  // Write-to-delivery: one write at a time, timed from the request to the event's arrival.
  const socket = new WebSocket(`ws://127.0.0.1:14520/app/${KEY}?protocol=7&client=bench&version=1`);
  const pending = new Map();
  const arrivals = new Map(); // events that came before the write's answer was read
  const channel = `private-workspace-${ws}`;
  const subscribed = new Promise((resolve, reject) => {
    socket.on("message", async (raw) => {
      const msg = JSON.parse(raw.toString());
      if (msg.event === "pusher:connection_established") {
        const socketId = JSON.parse(msg.data).socket_id;
        const auth = await svc.request("POST", "/realtime/channel-auth", { cookie, body: { channelName: channel, socketId } });
        socket.send(JSON.stringify({ event: "pusher:subscribe", data: { channel, auth: auth.body.auth } }));
      } else if (msg.event === "pusher_internal:subscription_succeeded") {
        resolve();
      } else if (msg.event === "pusher:subscription_error") {
        reject(new Error(JSON.stringify(msg.data)));
      } else if (msg.event === "sync-event") {
        // Events written together may come as one array.
        const now = performance.now();
        for (const data of [JSON.parse(msg.data)].flat()) {
          if (pending.has(data.id)) pending.get(data.id)(now);
          else arrivals.set(data.id, now);
        }
      }
    });
    socket.on("error", reject);
  });
  await subscribed;
  const delivery = [];
  const writeOnly = [];
  for (let i = 0; i < DELIVERIES; i++) {
    const t0 = performance.now();
    let arrived;
    const events = new Promise((resolve) => (arrived = resolve));
    const res = await svc.request("POST", "/dev/seed-contacts", { body: { workspaceId: ws, count: 1 } });
    const t1 = performance.now();
    const id = res.body.ids[0];
    let tEvent = arrivals.get(id) ?? null;
    arrivals.delete(id);
    if (tEvent === null) {
      pending.set(id, arrived);
      tEvent = await Promise.race([events, new Promise((r) => setTimeout(() => r(null), 2000))]);
    }
    pending.delete(id);
    if (tEvent === null) throw new Error(`no sync-event for ${id}`);
    delivery.push(tEvent - t0);
    writeOnly.push(t1 - t0);
  }
  socket.close();
  rows.push(summary("write answered (POST, 1 record)", writeOnly, writeOnly.reduce((a, b) => a + b, 0)));
  rows.push(summary("write to sync-event delivered", delivery, delivery.reduce((a, b) => a + b, 0)));
  console.table(rows);
} finally {
  await svc.stop();
}
