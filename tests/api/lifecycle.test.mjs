// Stopping and starting the service on one data folder: what a client was told
// is stored stays stored, and the folder's files are the service user's alone.
import { test } from "node:test";
import assert from "node:assert/strict";
import { chmod, mkdtemp, rm, stat } from "node:fs/promises";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { startService } from "../support/service.mjs";

const WebSocket = createRequire(import.meta.url)("ws");
const KEY = "Qh7TzRw2LpXe9KdVn4BcUy6GaJm3SfNo";
const PORTS = { apiPort: 14316, appPort: 14216 };
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function until(condition, what, ms = 10000) {
  const end = Date.now() + ms;
  while (!condition()) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(10);
  }
}

// A real-time client; with a cookie it also subscribes to the workspace channel.
function realtimeClient(svc, { cookie, workspaceId } = {}) {
  const socket = new WebSocket(`ws://127.0.0.1:${PORTS.apiPort}/app/${KEY}?protocol=7&client=test&version=1`);
  const closed = new Promise((resolve) => socket.on("close", (code) => resolve(code)));
  socket.on("error", () => {});
  const ready = new Promise((resolve, reject) => {
    socket.on("message", async (raw) => {
      const msg = JSON.parse(raw.toString());
      if (msg.event === "pusher:connection_established") {
        if (!cookie) return resolve();
        const channelName = `private-workspace-${workspaceId}`;
        const socketId = JSON.parse(msg.data).socket_id;
        const auth = await svc.request("POST", "/realtime/channel-auth", { cookie, body: { channelName, socketId } });
        socket.send(
          JSON.stringify({ event: "pusher:subscribe", data: { channel: channelName, auth: auth.body.auth } }),
        );
      } else if (msg.event === "pusher_internal:subscription_succeeded") resolve();
      else if (msg.event === "pusher:subscription_error") reject(new Error("subscription refused"));
    });
  });
  return { socket, closed, ready };
}

async function syncedRowIds(svc, cookie) {
  const ids = new Set();
  for (let cursor = 0; ;) {
    const page = (await svc.request("GET", `/sync?cursor=${cursor}&limit=1000`, { cookie })).body;
    for (const e of page.entries) ids.add(e.rowId);
    cursor = page.cursor;
    if (!page.hasMore) return ids;
  }
}

const mode = async (file) => (await stat(file)).mode & 0o777;

test("SIGTERM with sockets open and writes under way exits 0 and keeps every write it acknowledged", async () => {
  const dataDir = await mkdtemp(join(tmpdir(), "tessarind-lifecycle-"));
  try {
    const svc = await startService({ ...PORTS, dataDir });
    const cookie = await svc.signIn("demo@example.com");
    const workspaceId = (await svc.request("GET", "/auth/get-session", { cookie })).body.session.activeOrganizationId;
    const clients = [realtimeClient(svc, { cookie, workspaceId }), realtimeClient(svc), realtimeClient(svc)];
    await Promise.all(clients.map((c) => c.ready));

    const keys = [];
    const conversations = [];
    let settled = 0;
    const writes = Array.from({ length: 200 }, (_, i) =>
      (async () => {
        if (i % 2) {
          const res = await svc.request("PATCH", "/workspace/preferences", {
            cookie,
            body: { data: { [`key${i}`]: i } },
          });
          if (res.status === 200) keys.push(`key${i}`);
        } else {
          const res = await svc.request("POST", "/dev/simulate", { body: { kind: "inbound_sms", workspaceId } });
          if (res.status === 200) conversations.push(res.body.conversationId);
        }
      })()
        .catch(() => {}) // refused or cut off by the stop: not acknowledged
        .finally(() => settled++),
    );
    await until(() => keys.length + conversations.length >= 5, "the first acknowledged writes");
    const unansweredAtStop = writes.length - settled;
    const exit = await svc.stop();
    await Promise.all(writes);

    assert.deepEqual(exit, { code: 0, signal: null });
    assert.ok(unansweredAtStop > 0, "writes were under way when the stop was asked for");
    for (const c of clients) assert.equal(await c.closed, 4200, "each socket is told to reconnect");
    const wal = await stat(join(dataDir, "service.sqlite-wal")).catch(() => null);
    assert.ok(!wal || wal.size === 0, "the journal was written back into the database");

    const again = await startService({ ...PORTS, dataDir });
    try {
      const cookie2 = await again.signIn("demo@example.com");
      const prefs = (await again.request("GET", "/workspace/preferences", { cookie: cookie2 })).body;
      for (const key of keys) assert.ok(key in prefs, `acknowledged preference ${key} is stored`);
      const rows = await syncedRowIds(again, cookie2);
      for (const id of conversations) assert.ok(rows.has(id), `acknowledged conversation ${id} is stored`);
    } finally {
      assert.deepEqual(await again.stop(), { code: 0, signal: null });
    }
  } finally {
    await rm(dataDir, { recursive: true, force: true });
  }
});

test("SIGTERM with long requests under way still exits 0 within the grace, and what they wrote is rolled back", async () => {
  const dataDir = await mkdtemp(join(tmpdir(), "tessarind-lifecycle-"));
  try {
    const svc = await startService({ ...PORTS, dataDir });
    const cookie = await svc.signIn("demo@example.com");
    const workspaceId = (await svc.request("GET", "/auth/get-session", { cookie })).body.session.activeOrganizationId;
    const contactsBefore = (await svc.request("GET", "/contacts/count", { cookie })).body.count;

    // Each holds the service's loop for many seconds; three more wait behind the first.
    const long = Array.from({ length: 4 }, () =>
      svc
        .request("POST", "/dev/seed-contacts", { body: { workspaceId, count: 50000 } })
        .then((res) => res.status)
        .catch(() => "closed"),
    );
    await sleep(500);
    const asked = Date.now();
    const exit = await svc.stop(); // SIGKILL after 5 s
    const took = Date.now() - asked;
    console.log(`# stopped ${took} ms after SIGTERM with four long requests under way`);
    assert.deepEqual(exit, { code: 0, signal: null });
    for (const status of await Promise.all(long))
      assert.notEqual(status, 200, "an interrupted request is not acknowledged");
    const wal = await stat(join(dataDir, "service.sqlite-wal")).catch(() => null);
    assert.ok(!wal || wal.size === 0, "the journal was written back into the database");

    const again = await startService({ ...PORTS, dataDir });
    try {
      const cookie2 = await again.signIn("demo@example.com");
      assert.equal((await again.request("GET", "/contacts/count", { cookie: cookie2 })).body.count, contactsBefore);
    } finally {
      assert.deepEqual(await again.stop(), { code: 0, signal: null });
    }
  } finally {
    await rm(dataDir, { recursive: true, force: true });
  }
});

test("SIGINT with nothing open exits 0 too", async () => {
  const svc = await startService({ ...PORTS, demo: false });
  process.kill(svc.pid, "SIGINT");
  assert.deepEqual(await svc.exited(), { code: 0, signal: null });
  await svc.stop();
});

test("the data folder's files are readable by the service's user only, also when an older start left them open", async () => {
  const dataDir = await mkdtemp(join(tmpdir(), "tessarind-modes-"));
  const files = ["secrets.json", "service.sqlite", "service.sqlite-wal", "service.sqlite-shm", "outbox.jsonl"];
  try {
    let svc = await startService({ ...PORTS, dataDir });
    await svc.signIn("demo@example.com"); // writes a code to the outbox
    for (const f of files) assert.equal(await mode(join(dataDir, f)), 0o600, `${f} on a fresh start`);
    await svc.stop();

    for (const f of ["secrets.json", "service.sqlite", "outbox.jsonl"]) await chmod(join(dataDir, f), 0o644);
    svc = await startService({ ...PORTS, dataDir });
    for (const f of files) assert.equal(await mode(join(dataDir, f)), 0o600, `${f} after a restart`);
    await svc.stop();
  } finally {
    await rm(dataDir, { recursive: true, force: true });
  }
});
