import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import Pusher from "pusher-js";
import { startService } from "../support/service.mjs";

const KEY = "Qh7TzRw2LpXe9KdVn4BcUy6GaJm3SfNo";
let svc, cookie, ws;
before(async () => {
  svc = await startService({ apiPort: 14312, appPort: 14212 });
  cookie = await svc.signIn("demo@example.com");
  ws = (await svc.request("GET", "/auth/get-session", { cookie })).body.session.activeOrganizationId;
});
after(() => svc?.stop());

function connect(authCookie) {
  return new Pusher(KEY, {
    cluster: "mt-1",
    wsHost: "127.0.0.1",
    wsPort: 14312,
    forceTLS: false,
    enabledTransports: ["ws"],
    disableStats: true,
    channelAuthorization: {
      customHandler: async ({ channelName, socketId }, callback) => {
        const res = await svc.request("POST", "/realtime/channel-auth", {
          cookie: authCookie,
          body: { channelName, socketId },
        });
        if (res.status !== 200 || !res.body) callback(new Error("Channel auth failed"), null);
        else callback(null, res.body);
      },
    },
  });
}

function subscribed(channel) {
  return new Promise((resolve, reject) => {
    channel.bind("pusher:subscription_succeeded", resolve);
    channel.bind("pusher:subscription_error", reject);
  });
}

test("a pusher-js client receives a sync-event after a write, with its change-log position", async () => {
  const pusher = connect(cookie);
  try {
    const channel = pusher.subscribe(`private-workspace-${ws}`);
    await subscribed(channel);
    const events = [];
    // Events written together may come as one array.
    channel.bind("sync-event", (data) => events.push(...[data].flat()));
    const sim = await svc.request("POST", "/dev/simulate", { body: { kind: "inbound_call", workspaceId: ws } });
    assert.equal(sim.status, 200);
    // Each write also records its activities, which are announced as rows of their own.
    const own = (list) => list.filter((e) => !e.table.startsWith("auditActivity"));
    const written = own(sim.body.written);
    const deadline = Date.now() + 5000;
    while (own(events).length < written.length && Date.now() < deadline) await new Promise((r) => setTimeout(r, 20));
    assert.equal(own(events).length, written.length, "one event per write");
    const conv = events.find((e) => e.table === "conversation" && e.id === sim.body.conversationId);
    assert.ok(conv, "the new conversation was announced");
    assert.equal(conv.type, "insert");
    assert.equal(conv.data.workspaceId, ws);
    // The event's logId is the entry's position in /sync.
    const page = (await svc.request("GET", `/sync?cursor=${conv.logId - 1}&limit=1`, { cookie })).body;
    assert.equal(page.entries[0].id, conv.logId);
    assert.equal(page.entries[0].rowId, conv.id);
    assert.equal(page.entries[0].syncVersion, conv.syncVersion);
  } finally {
    pusher.disconnect();
  }
});

test("a client cannot subscribe to another workspace's channel", async () => {
  const operator = await svc.signIn("operator@example.com");
  const pusher = connect(operator);
  try {
    const channel = pusher.subscribe(`private-workspace-${ws}`);
    await assert.rejects(subscribed(channel));
  } finally {
    pusher.disconnect();
  }
});

test("removing a member ends their live subscription to the workspace channel", async () => {
  const { createRequire } = await import("node:module");
  const WebSocket = createRequire(import.meta.url)("ws");
  const member = await svc.signIn("member@example.com");
  const socket = new WebSocket(`ws://127.0.0.1:14312/app/${KEY}?protocol=7&client=test&version=1`);
  const channelName = `private-workspace-${ws}`;
  const frames = [];
  const closed = new Promise((resolve) => socket.on("close", (code) => resolve(code)));
  const subscribedNow = new Promise((resolve, reject) => {
    socket.on("message", async (raw) => {
      const msg = JSON.parse(raw.toString());
      frames.push(msg.event);
      if (msg.event === "pusher:connection_established") {
        const socketId = JSON.parse(msg.data).socket_id;
        const auth = await svc.request("POST", "/realtime/channel-auth", {
          cookie: member,
          body: { channelName, socketId },
        });
        socket.send(
          JSON.stringify({ event: "pusher:subscribe", data: { channel: channelName, auth: auth.body.auth } }),
        );
      } else if (msg.event === "pusher_internal:subscription_succeeded") resolve();
      else if (msg.event === "pusher:subscription_error") reject(new Error("refused"));
    });
  });
  await subscribedNow;
  const full = (await svc.request("GET", "/auth/organization/get-full-organization", { cookie })).body;
  const target = full.members.find((m) => m.user.email === "member@example.com");
  const removed = await svc.request("POST", "/auth/organization/remove-member", {
    cookie,
    body: { memberIdOrEmail: target.id, organizationId: ws },
  });
  assert.equal(removed.status, 200);
  assert.equal(await closed, 4009);
  await svc.request("POST", "/dev/simulate", { body: { kind: "inbound_sms", workspaceId: ws } });
  assert.ok(!frames.includes("sync-event"), "no event reaches the removed member");
  assert.equal((await svc.request("GET", "/sync?cursor=0&limit=1", { cookie: member })).status, 403);
});

test("snapshot then sync paging cover a few thousand entries exactly once and in order", async () => {
  for (let i = 0; i < 400; i++) {
    const kind = ["inbound_call", "inbound_sms", "inbound_email", "ai_suggestion"][i % 4];
    const res = await svc.request("POST", "/dev/simulate", { body: { kind, workspaceId: ws } });
    assert.equal(res.status, 200);
  }
  // The simulated answers' delivery steps and summaries land a moment later.
  await svc.settled(cookie);
  // Snapshot: every live row once; cursor of the snapshot's start.
  const rows = new Map();
  let tableIndex = 0,
    rowOffset = 0,
    snapshotCursor,
    pages = 0;
  for (;;) {
    const res = await svc.request("GET", `/sync/snapshot?limit=500&tableIndex=${tableIndex}&rowOffset=${rowOffset}`, {
      cookie,
    });
    assert.equal(res.status, 200);
    const page = res.body;
    pages++;
    assert.ok(page.entries.length <= 500);
    for (const e of page.entries) {
      assert.ok(!rows.has(e.rowId), `row ${e.rowId} appears twice`);
      rows.set(e.rowId, e);
    }
    snapshotCursor = page.cursor;
    tableIndex = page.nextTableIndex;
    rowOffset = page.nextRowOffset;
    if (!page.hasMore) break;
  }
  assert.ok(pages >= 3, `several pages (${pages})`);

  // Sync from 0: every change in order; folding them gives the same rows.
  const folded = new Map();
  let cursor = 0,
    total = 0,
    last = 0;
  for (;;) {
    const res = await svc.request("GET", `/sync?cursor=${cursor}&limit=500`, { cookie });
    assert.equal(res.status, 200);
    for (const e of res.body.entries) {
      assert.ok(e.id > last, "positions increase");
      last = e.id;
      total++;
      if (e.operation === "delete") folded.get(e.rowId).deleted = true;
      else folded.set(e.rowId, e.data);
    }
    cursor = res.body.cursor;
    if (!res.body.hasMore) break;
  }
  assert.ok(total > 2000, `a few thousand entries (${total})`);
  assert.equal(cursor, snapshotCursor, "the snapshot's cursor is the head of the log");
  assert.equal(folded.size, rows.size);
  for (const [id, data] of folded) assert.equal(rows.get(id)?.syncVersion, data.syncVersion, id);
});

test("malformed requests get a 4xx with a message and the service keeps running", async () => {
  const big = "x".repeat(2 * 1024 * 1024);
  const cases = [
    ["POST", "/auth/email-otp/send-verification-otp", "{not json", 400],
    ["POST", "/auth/email-otp/send-verification-otp", { email: 5, type: "sign-in" }, 400],
    ["POST", "/auth/email-otp/send-verification-otp", { email: "a@b.co", type: "sign-in", admin: true }, 400],
    ["POST", "/auth/email-otp/send-verification-otp", { email: "not-an-address", type: "sign-in" }, 400],
    ["POST", "/auth/sign-in/email-otp", [1, 2], 400],
    ["POST", "/admin/waitlist", { companyName: "", email: "a@b.co", name: "A" }, 400],
    ["POST", "/admin/waitlist", big, 413],
    ["GET", "/sync?cursor=abc", undefined, 400],
    ["GET", "/sync?cursor=-1", undefined, 400],
    ["GET", "/sync?cursor=99999999", undefined, 400],
    ["GET", "/sync?limit=0", undefined, 400],
    ["GET", "/sync/snapshot?tableIndex=999", undefined, 400],
    ["GET", "/sync/snapshot?rowOffset=1.5", undefined, 400],
    ["POST", "/realtime/channel-auth", { channelName: `private-workspace-${"x"}`, socketId: "nope" }, 400],
    ["POST", "/auth/organization/set-active", { organizationId: 42 }, 400],
    ["GET", "/no/such/thing", undefined, 404],
    ["DELETE", "/health", undefined, 405],
  ];
  for (const [method, path, body, status] of cases) {
    const res = await svc.request(method, path, { cookie, body });
    assert.equal(res.status, status, `${method} ${path}`);
    assert.ok(res.body?.message, `${method} ${path} explains itself`);
  }
  assert.equal((await svc.request("GET", "/health")).status, 200);
});
