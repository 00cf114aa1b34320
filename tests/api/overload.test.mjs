// A hostile or broken client must not be able to grow the service's memory,
// documents or pages without end, nor make it spin: each case below once did.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import { connect } from "node:net";
import { createRequire } from "node:module";
import { startService } from "../support/service.mjs";

const WebSocket = createRequire(import.meta.url)("ws");
const KEY = "Qh7TzRw2LpXe9KdVn4BcUy6GaJm3SfNo";
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function until(condition, what, ms = 20000) {
  const end = Date.now() + ms;
  while (!condition()) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(10);
  }
}

// A subscriber of the workspace channel that counts the sync-events it reads.
function subscriber(svc, port, cookie, workspaceId) {
  const socket = new WebSocket(`ws://127.0.0.1:${port}/app/${KEY}?protocol=7&client=test&version=1`);
  const client = { socket, events: 0, contacts: 0, closeCode: null };
  client.closed = new Promise((resolve) =>
    socket.on("close", (code) => {
      client.closeCode = code;
      resolve(code);
    }),
  );
  socket.on("error", () => {});
  client.ready = new Promise((resolve, reject) => {
    socket.on("message", async (raw) => {
      const msg = JSON.parse(raw.toString());
      if (msg.event === "sync-event") {
        // Events that waited together for the socket come as one array.
        const events = [JSON.parse(msg.data)].flat();
        client.events += events.length;
        client.contacts += events.filter((e) => e.table === "contact").length;
      } else if (msg.event === "pusher:connection_established") {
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
  return client;
}

// Holds a subscriber's socket unread until the returned function is called. The
// client library resumes a socket itself once it has handled a large frame, so
// its resume is held off too.
function holdReading(client) {
  const socket = client.socket._socket;
  const resume = socket.resume;
  socket.resume = () => socket;
  socket.pause();
  return () => {
    socket.resume = resume;
    socket.resume();
  };
}

// CPU seconds the process has used (user + system), from /proc.
async function cpuSeconds(pid) {
  const fields = (await readFile(`/proc/${pid}/stat`, "utf8")).split(") ")[1].split(" ");
  return (Number(fields[11]) + Number(fields[12])) / 100; // utime, stime in clock ticks of 1/100 s
}

function openIdleSockets(port, count) {
  return Promise.all(
    Array.from(
      { length: count },
      () =>
        new Promise((resolve) => {
          const s = connect(port, "127.0.0.1", () => resolve(s));
          s.on("error", () => resolve(s));
        }),
    ),
  );
}

const STALL_MS = 1000;

describe("stored documents and pages", () => {
  let svc, owner, member;
  before(async () => {
    // A short stall time, so that a subscriber that stops reading is dropped within the test.
    svc = await startService({ apiPort: 14317, appPort: 14217, extraArgs: ["--realtime-stall-ms", String(STALL_MS)] });
    owner = await svc.signIn("demo@example.com");
    member = await svc.signIn("member@example.com");
  });
  after(() => svc?.stop());

  test("a preferences document cannot grow past its limit, and a refused change stores nothing", async () => {
    const chunk = (c) => c.repeat(15 * 1024);
    const cases = [
      [member, "/workspace/preferences", (d) => d],
      [owner, "/workspace/preferences/defaults", (d) => d.data],
    ];
    for (const [cookie, path, dataOf] of cases) {
      for (const key of ["a", "b", "c", "d"]) {
        const res = await svc.request("PATCH", path, { cookie, body: { data: { [`big_${key}`]: chunk(key) } } });
        assert.equal(res.status, 200, `${path} ${key}: ${JSON.stringify(res.body).slice(0, 200)}`);
      }
      const before = dataOf((await svc.request("GET", path, { cookie })).body);
      const grown = await svc.request("PATCH", path, { cookie, body: { data: { big_e: chunk("e") } } });
      assert.equal(grown.status, 400, path);
      assert.match(grown.body.message, /too large \(at most 64 KB\)/);
      const oneKey = await svc.request("PATCH", path, { cookie, body: { data: { huge: "x".repeat(17 * 1024) } } });
      assert.equal(oneKey.status, 400, path);
      assert.match(oneKey.body.message, /^huge is too large/);
      assert.deepEqual(dataOf((await svc.request("GET", path, { cookie })).body), before, "nothing refused was stored");
      // Removing keys makes room again.
      const shrunk = await svc.request("PATCH", path, { cookie, body: { data: { big_a: null, big_e: chunk("e") } } });
      assert.equal(shrunk.status, 200, path);
    }
  });

  test("a change-log page of large documents stops early and the next pages bring the rest", async () => {
    const writes = 120; // about 60 KB each: 7 MB of change log
    for (let i = 0; i < writes; i++) {
      const res = await svc.request("PATCH", "/workspace/preferences", {
        cookie: member,
        body: { data: { big_b: `${i}`.padEnd(15 * 1024, "b") } },
      });
      assert.equal(res.status, 200);
    }
    const res = await fetch(`${svc.apiUrl}/sync?cursor=0&limit=1000`, { headers: { cookie: member } });
    const text = await res.text();
    assert.ok(text.length < 6 * 1024 * 1024, `first page is ${(text.length / 1e6).toFixed(1)} MB`);
    assert.equal(JSON.parse(text).hasMore, true);
    let seen = 0;
    for (let cursor = 0; ;) {
      const page = (await svc.request("GET", `/sync?cursor=${cursor}&limit=1000`, { cookie: member })).body;
      seen += page.entries.filter((e) => e.table === "workspacePreference").length;
      cursor = page.cursor;
      if (!page.hasMore) break;
    }
    assert.ok(seen >= writes, `every preference change is in the log (${seen})`);
  });

  test("a burst larger than the old queue cap reaches slow readers; one that stops reading is dropped after the stall time", async () => {
    const workspaceId = (await svc.request("GET", "/auth/get-session", { cookie: owner })).body.session
      .activeOrganizationId;
    const fast = subscriber(svc, 14317, owner, workspaceId);
    const steady = subscriber(svc, 14317, owner, workspaceId);
    const stopped = subscriber(svc, 14317, owner, workspaceId);
    await Promise.all([fast.ready, steady.ready, stopped.ready]);
    const resumeStopped = holdReading(stopped); // reads nothing more from here on
    // Reads in short turns, never pausing as long as the stall time.
    let resumeSteady = holdReading(steady);
    const pacer = setInterval(() => {
      resumeSteady();
      setTimeout(() => (resumeSteady = holdReading(steady)), 10);
    }, STALL_MS / 4);

    // One transaction: about 12 MB of events lands in every subscriber's queue at once.
    const contacts = 6000;
    let answered;
    try {
      const res = await svc.request("POST", "/dev/seed-contacts", { body: { workspaceId, count: contacts } });
      assert.equal(res.status, 200);
      answered = Date.now();
      await until(
        () => fast.contacts >= contacts,
        `the reading subscriber's ${contacts} contacts (has ${fast.contacts}, closed: ${fast.closeCode})`,
        60000,
      );
      await until(
        () => steady.contacts >= contacts,
        `the slow subscriber's ${contacts} contacts (has ${steady.contacts}, closed: ${steady.closeCode})`,
        60000,
      );
    } finally {
      clearInterval(pacer);
      setTimeout(() => resumeSteady(), 20);
    }
    const behind = Date.now() - answered;
    assert.ok(behind > STALL_MS, `the slow subscriber was behind for longer than the stall time (${behind} ms)`);
    assert.equal(steady.closeCode, null, "the slow but steady subscriber keeps its socket");
    assert.equal(fast.closeCode, null, "the reading subscriber keeps its socket");

    await sleep(2 * STALL_MS);
    resumeStopped();
    const code = await Promise.race([stopped.closed, sleep(10000).then(() => "still open")]);
    assert.notEqual(code, "still open", "the stalled subscriber was closed");
    assert.ok(stopped.contacts < contacts, `its backlog was dropped (read ${stopped.contacts})`);
    fast.socket.close();
    steady.socket.close();
  });
});

// Sockets that each send the start of a request and then nothing more.
function openHalfRequests(port, count, localAddress = "127.0.0.1") {
  return Promise.all(
    Array.from(
      { length: count },
      () =>
        new Promise((resolve) => {
          const s = connect({ port, host: "127.0.0.1", localAddress }, () => {
            s.write("GET /health HTTP/1.1\r\nHost: x\r\n");
            resolve(s);
          });
          s.closedAt = null;
          s.on("close", () => (s.closedAt = Date.now()));
          s.on("error", () => resolve(s));
        }),
    ),
  );
}

describe("connection limits", () => {
  test("at the descriptor limit, accepting backs off instead of spinning, and /health still answers", async () => {
    const svc = await startService({ apiPort: 14318, appPort: 14218, demo: false, fileLimit: 64 });
    const sockets = await openIdleSockets(14318, 140);
    try {
      await sleep(200);
      const cpuBefore = await cpuSeconds(svc.pid);
      await sleep(2000);
      const used = (await cpuSeconds(svc.pid)) - cpuBefore;
      assert.ok(used < 0.5, `the service used ${used.toFixed(2)} s of CPU in 2 s with 140 idle sockets`);
      for (let i = 0; i < 3; i++) {
        const res = await fetch(`${svc.apiUrl}/health`, { signal: AbortSignal.timeout(3000) });
        assert.equal(res.status, 200);
      }
    } finally {
      for (const s of sockets) s.destroy();
      await svc.stop();
    }
  });

  test("beyond --max-connections with none idle, a new connection is refused with 503 and a message", async () => {
    const svc = await startService({
      apiPort: 14319,
      appPort: 14219,
      demo: false,
      extraArgs: ["--max-connections", "3"],
    });
    const open = () =>
      new Promise((resolve, reject) => {
        const ws = new WebSocket(`ws://127.0.0.1:14319/app/${KEY}?protocol=7&client=test&version=1`);
        ws.on("message", () => resolve(ws));
        ws.on("error", reject);
      });
    const sockets = [await open(), await open(), await open()];
    try {
      const refused = await fetch(`${svc.apiUrl}/health`, { signal: AbortSignal.timeout(3000) });
      assert.equal(refused.status, 503);
      assert.match((await refused.json()).message, /Too many connections/);
      sockets.pop().close();
      let status;
      for (let i = 0; i < 50 && status !== 200; i++) {
        await sleep(50);
        status = (await fetch(`${svc.apiUrl}/health`, { signal: AbortSignal.timeout(3000) })).status;
      }
      assert.equal(status, 200, "a closed connection makes room");
    } finally {
      for (const s of sockets) s.close();
      await svc.stop();
    }
  });
  test("half-sent requests make room for new clients and are closed soon after they stall", async () => {
    const svc = await startService({
      apiPort: 14402,
      appPort: 14302,
      demo: false,
      extraArgs: ["--max-connections", "40"],
    });
    const started = Date.now();
    const stalled = await openHalfRequests(14402, 60);
    try {
      // Until the service has taken all 60, each one it takes may end an idle keep-alive
      // connection first, such as the one the checks below reuse.
      await until(() => stalled.filter((s) => s.closedAt).length >= 20, "room made for the last stalled requests");
      for (let i = 0; i < 5; i++) {
        const res = await fetch(`${svc.apiUrl}/health`, { signal: AbortSignal.timeout(3000) });
        assert.equal(res.status, 200, "a new client is answered while stalled requests fill the cap");
      }
      // Those not ended to make room are closed once their head is overdue, long before the idle timeout.
      await until(() => stalled.every((s) => s.closedAt), "every stalled request to be closed", 30000);
      const last = Math.max(...stalled.map((s) => s.closedAt)) - started;
      assert.ok(last < 20000, `the last stalled request was closed after ${last} ms`);
    } finally {
      for (const s of stalled) s.destroy();
      await svc.stop();
    }
  });

  test("one address cannot take every connection", async () => {
    const svc = await startService({
      apiPort: 14403,
      appPort: 14303,
      demo: false,
      extraArgs: ["--max-connections", "12", "--max-connections-per-address", "8"],
    });
    const open = (localAddress) =>
      new Promise((resolve, reject) => {
        const ws = new WebSocket(`ws://127.0.0.1:14403/app/${KEY}?protocol=7&client=test&version=1`, { localAddress });
        ws.on("message", () => resolve(ws));
        ws.on("error", reject);
        ws.on("unexpected-response", (_req, res) => resolve({ refused: res.statusCode, close() {} }));
      });
    const sockets = [];
    try {
      for (let i = 0; i < 8; i++) sockets.push(await open("127.0.0.2"));
      assert.ok(
        sockets.every((s) => !s.refused),
        "up to the address's cap, real-time clients connect",
      );
      const over = await open("127.0.0.2");
      sockets.push(over);
      assert.equal(over.refused, 503, "one more from the same address is refused");
      for (let i = 0; i < 3; i++) {
        const res = await fetch(`${svc.apiUrl}/health`, { signal: AbortSignal.timeout(3000) });
        assert.equal(res.status, 200, "another address still gets in");
      }
    } finally {
      for (const s of sockets) s.close();
      await svc.stop();
    }
  });
});
