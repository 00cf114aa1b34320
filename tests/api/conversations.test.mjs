import { test, before, after, describe } from "node:test";
import assert from "node:assert/strict";
import { mkdtemp, rm } from "node:fs/promises";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { startService } from "../support/service.mjs";

const WebSocket = createRequire(import.meta.url)("ws");
const KEY = "Qh7TzRw2LpXe9KdVn4BcUy6GaJm3SfNo";
const API_PORT = 14331;
const APP_ORIGIN = "http://127.0.0.1:14231";
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// One demo service for the whole file: the demo inboxes "Support" (a phone line)
// and "Sales" (an e-mail address) with their seeded conversations.
let svc, owner, member, operator, ws, otherWs, support, sales, ownerWu;
before(async () => {
  svc = await startService({ apiPort: API_PORT, appPort: 14231 });
  owner = await svc.signIn("demo@example.com");
  member = await svc.signIn("member@example.com");
  operator = await svc.signIn("operator@example.com");
  ws = (await call(owner, "GET", "/auth/get-session")).body.session.activeOrganizationId;
  const created = await call(operator, "POST", "/auth/organization/create", { name: "Other Lab", slug: "other-lab" });
  otherWs = created.body.id;
  await call(operator, "POST", "/auth/organization/set-active", { organizationId: otherWs });
  const inboxes = (await call(owner, "GET", "/inboxes")).body;
  support = inboxes.find((i) => i.name === "Support");
  sales = inboxes.find((i) => i.name === "Sales");
  const users = (await call(owner, "GET", "/workspace/users")).body;
  ownerWu = users.find((u) => u.email === "demo@example.com").id;
});
after(() => svc?.stop());

const call = (cookie, method, path, body) => svc.request(method, path, { cookie, body });
const listOf = async (inbox, query = "") => {
  const res = await call(owner, "GET", `/inboxes/${inbox.id}/conversations${query}`);
  assert.equal(res.status, 200, JSON.stringify(res.body));
  return res.body;
};
const messagesOf = async (id, cookie = owner) => {
  const res = await call(cookie, "GET", `/conversations/${id}/messages`);
  assert.equal(res.status, 200, JSON.stringify(res.body));
  return res.body;
};
// Texts and calls go to Support, e-mails to Sales (the demo's older inboxes take both).
const simulate = async (body) => {
  const inboxId = body.inboxId ?? (body.kind === "inbound_email" ? sales.id : support.id);
  const res = await call(undefined, "POST", "/dev/simulate", { workspaceId: ws, inboxId, ...body });
  assert.equal(res.status, 200, JSON.stringify(res.body));
  return res.body;
};
const reply = (inbox, conversationId, body, cookie = owner) =>
  call(cookie, "POST", `/inboxes/${inbox.id}/conversations/${conversationId}/reply`, body);

// The change log's head: a refused request must leave it where it was.
const logHead = () => svc.logHead(owner);

async function until(check, what, ms = 8000) {
  const end = Date.now() + ms;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

describe("conversation lists", () => {
  test("items carry their contact with field values and their last message, newest first", async () => {
    const items = await listOf(support);
    assert.ok(items.length >= 15, `Support holds ${items.length} conversations`);
    const times = items.map((c) => c.lastMessageAt);
    assert.deepEqual(times, [...times].sort().reverse());
    for (const c of items) {
      assert.equal(c.inboxId, support.id);
      assert.equal(c.contact.id, c.contactId);
      assert.ok(Array.isArray(c.contact.facetValues));
      assert.ok(["call", "sms"].includes(c.lastMessage.channelType), JSON.stringify(c.lastMessage));
      assert.equal(c.lastMessage.messageAt, c.lastMessageAt);
    }
    // The built-in phone field travels as a value like any other.
    const withPhone = items.find((c) => c.contact.phoneNumber);
    assert.ok(withPhone.contact.facetValues.some((v) => v.valueText === withPhone.contact.phoneNumber));
    const mails = await listOf(sales);
    assert.ok(mails.length >= 8);
    assert.ok(mails.every((c) => c.lastMessage.channelType === "email"));
  });

  test("sentiment and status filter the list; unknown values are refused", async () => {
    const all = await listOf(support);
    let counted = 0;
    for (const status of ["active", "completed", "handed_off", "unsubscribed"]) {
      const some = await listOf(support, `?status=${status}`);
      assert.ok(some.every((c) => c.status === status));
      counted += some.length;
    }
    assert.equal(counted, all.length);
    const negative = await listOf(support, "?sentiment=negative&status=active");
    assert.ok(negative.every((c) => c.sentiment === "negative" && c.status === "active"));
    assert.equal(negative.length, all.filter((c) => c.sentiment === "negative" && c.status === "active").length);
    for (const query of ["?status=open", "?sentiment=angry", "?status=Active"])
      assert.equal((await call(owner, "GET", `/inboxes/${support.id}/conversations${query}`)).status, 400, query);
    assert.equal((await call(owner, "GET", "/inboxes/inb_missing/conversations")).status, 404);
    assert.equal((await call(owner, "GET", "/outbounds/ob_missing/conversations")).status, 404);
  });

  test("a list answers a page at a time; the pages follow each other without gaps or repeats", async () => {
    const inbox = (await call(owner, "POST", "/inboxes", { iconColor: "teal", iconName: "inbox", prompt: "Paging" }))
      .body;
    // Two seedings share their times, so the pages must also follow each other by id.
    for (let i = 0; i < 2; i++) {
      const seeded = await call(undefined, "POST", "/dev/seed-conversations", {
        workspaceId: ws,
        inboxId: inbox.id,
        conversations: 70,
        messages: 70,
      });
      assert.equal(seeded.status, 200, JSON.stringify(seeded.body));
    }
    const first = await listOf(inbox);
    assert.equal(first.length, 25, "without limit, a page of 25");
    const all = await listOf(inbox, "?limit=200");
    assert.equal(all.length, 140);
    assert.deepEqual(
      first.map((c) => c.id),
      all.slice(0, 25).map((c) => c.id),
    );

    const walk = async (filter, size) => {
      const items = [];
      let query = `?limit=${size}${filter}`;
      for (;;) {
        const page = await listOf(inbox, query);
        items.push(...page);
        if (page.length < size) return items;
        const last = page.at(-1);
        query = `?limit=${size}${filter}&before=${encodeURIComponent(last.lastMessageAt ?? last.createdAt)}&beforeId=${last.id}`;
      }
    };
    assert.deepEqual(
      (await walk("", 30)).map((c) => c.id),
      all.map((c) => c.id),
    );
    // Filters hold on every page: "is any of" and "is not" are the service's too.
    const cases = [
      ["&status=active&status=completed", (c) => ["active", "completed"].includes(c.status)],
      ["&excludeStatus=handed_off", (c) => c.status !== "handed_off"],
      ["&excludeSentiment=negative&status=completed", (c) => c.sentiment !== "negative" && c.status === "completed"],
    ];
    for (const [filter, keep] of cases) {
      const paged = await walk(filter, 20);
      assert.deepEqual(
        paged.map((c) => c.id),
        all.filter(keep).map((c) => c.id),
        filter,
      );
    }

    for (const query of [
      "?limit=0",
      "?limit=201",
      "?limit=5&before=2026-01-01T00:00:00Z",
      "?before=yesterday&beforeId=x",
      "?excludeStatus=open",
    ])
      assert.equal((await call(owner, "GET", `/inboxes/${inbox.id}/conversations${query}`)).status, 400, query);
  });

  test("one conversation is found by id in its own inbox's list only", async () => {
    const [conversation] = await listOf(support);
    const found = await listOf(support, `?id=${conversation.id}`);
    assert.deepEqual(found, [conversation]);
    assert.deepEqual(await listOf(sales, `?id=${conversation.id}`), []);
    assert.deepEqual(await listOf(support, "?id=cnv_missing"), []);
  });

  test("another workspace's inbox and conversations are not found", async () => {
    const [first] = await listOf(support);
    const cases = [
      ["GET", `/inboxes/${support.id}/conversations`],
      ["GET", `/conversations/${first.id}/messages`],
      ["POST", `/inboxes/${support.id}/conversations/${first.id}/reply`, { channelType: "sms", message: "Hi" }],
    ];
    for (const [method, path, body] of cases)
      assert.equal((await call(operator, method, path, body)).status, 404, `${method} ${path}`);
    assert.equal((await call(undefined, "GET", `/conversations/${first.id}/messages`)).status, 401);
  });
});

describe("messages", () => {
  test("each message carries its call, SMS or e-mail, in the order they happened", async () => {
    const items = [...(await listOf(support)), ...(await listOf(sales))];
    const seen = new Set();
    for (const conv of items) {
      const messages = await messagesOf(conv.id);
      const times = messages.map((m) => m.messageAt);
      assert.deepEqual(times, [...times].sort());
      for (const m of messages) {
        seen.add(m.channelType);
        if (m.channelType === "call") {
          const { callMessage } = m;
          assert.equal(typeof callMessage.status, "string");
          assert.equal(typeof callMessage.durationSeconds, "number");
          for (const line of callMessage.transcript)
            assert.deepEqual(Object.keys(line).sort(), ["speaker", "text", "timestamp"]);
          if (callMessage.recordingUrl)
            assert.equal(callMessage.recordingUrl, `http://127.0.0.1:${API_PORT}/recordings/${callMessage.id}`);
        } else if (m.channelType === "sms") {
          assert.equal(typeof m.smsMessage.messageBody, "string");
        } else {
          assert.equal(typeof m.emailMessage.textBody, "string");
          assert.ok(m.emailMessage.subject);
        }
      }
    }
    assert.deepEqual([...seen].sort(), ["call", "email", "sms"]);
  });

  test("an e-mail answer keeps the quoted reply it answers below its own text", async () => {
    const threads = await listOf(sales);
    let quoted;
    for (const conv of threads) {
      const messages = await messagesOf(conv.id);
      quoted ??= messages.find((m) => m.role === "contact" && /\nOn .*wrote:\n> /.test(m.emailMessage.textBody));
    }
    assert.ok(quoted, "a follow-up quoting the agent's reply");
    assert.ok(!("htmlBody" in quoted.emailMessage));
  });
});

describe("replies", () => {
  // A subscriber of the workspace channel keeping every sync-event it reads.
  async function subscribe() {
    const socket = new WebSocket(`ws://127.0.0.1:${API_PORT}/app/${KEY}?protocol=7&client=test&version=1`);
    const events = [];
    await new Promise((resolve, reject) => {
      socket.on("message", async (raw) => {
        const msg = JSON.parse(raw.toString());
        // Events written together may come as one array.
        if (msg.event === "sync-event") events.push(...[JSON.parse(msg.data)].flat());
        else if (msg.event === "pusher:connection_established") {
          const channelName = `private-workspace-${ws}`;
          const socketId = JSON.parse(msg.data).socket_id;
          const auth = await call(owner, "POST", "/realtime/channel-auth", { channelName, socketId });
          socket.send(
            JSON.stringify({ event: "pusher:subscribe", data: { channel: channelName, auth: auth.body.auth } }),
          );
        } else if (msg.event === "pusher_internal:subscription_succeeded") resolve();
        else if (msg.event === "pusher:subscription_error") reject(new Error("subscription refused"));
      });
    });
    return { events, close: () => socket.close() };
  }

  test("an SMS reply goes out from the inbox's line and moves from pending to delivered", async () => {
    const sim = await simulate({ kind: "inbound_sms", outcome: "respond" });
    assert.equal(sim.inboxId, support.id);
    const channel = await subscribe();
    try {
      const res = await reply(support, sim.conversationId, { channelType: "sms", message: "Thanks!\nSee you soon." });
      assert.equal(res.status, 200, JSON.stringify(res.body));
      const sent = res.body;
      assert.equal(sent.role, "agent");
      assert.equal(sent.sentByWorkspaceUserId, ownerWu);
      assert.equal(sent.preview, "Thanks! See you soon.");
      assert.equal(sent.smsMessage.status, "pending");
      assert.equal(sent.smsMessage.messageBody, "Thanks!\nSee you soon.");
      assert.equal(sent.smsMessage.fromNumber, "+15125550160");
      assert.equal(sent.smsMessage.direction, "outbound");

      const delivered = await until(async () => {
        const messages = await messagesOf(sim.conversationId);
        const mine = messages.find((m) => m.id === sent.id);
        return mine.smsMessage.status === "delivered" && mine;
      }, "the carrier's receipt");
      assert.ok(delivered.smsMessage.sentAt && delivered.smsMessage.deliveredAt);
      assert.equal((await messagesOf(sim.conversationId)).at(-1).id, sent.id);

      const [newest] = await listOf(support);
      assert.equal(newest.id, sim.conversationId);
      assert.equal(newest.lastMessageAt, sent.messageAt);
      assert.equal(newest.lastMessage.id, sent.id);

      // Every step reached the workspace's channel.
      await until(
        () =>
          ["pending", "sent", "delivered"].every((status) =>
            channel.events.some((e) => e.table === "channelSmsMessage" && e.data?.status === status),
          ),
        "sync-events of each status",
      );
      assert.ok(channel.events.some((e) => e.table === "conversationMessage" && e.data?.id === sent.id));
      const feed = await call(
        owner,
        "GET",
        `/activities?entityType=contact&entityId=${sim.contactId}&actions=sms_sent`,
      );
      assert.equal(feed.status, 200, JSON.stringify(feed.body));
      assert.equal(feed.body.items.filter((a) => a.metadata.smsMessageId === sent.smsMessage.id).length, 1);
    } finally {
      channel.close();
    }
  });

  test("an e-mail reply answers in the thread from the inbox's address", async () => {
    const sim = await simulate({ kind: "inbound_email", outcome: "respond" });
    assert.equal(sim.inboxId, sales.id);
    const res = await reply(
      sales,
      sim.conversationId,
      { channelType: "email", message: "Hello,\n\nHere it is." },
      member,
    );
    assert.equal(res.status, 200, JSON.stringify(res.body));
    const { emailMessage } = res.body;
    assert.equal(emailMessage.fromAddress, "deals@demo-workspace.example");
    assert.match(emailMessage.subject, /^Re: /);
    assert.equal(emailMessage.textBody, "Hello,\n\nHere it is.");
    assert.ok(emailMessage.inReplyTo);
    await until(async () => {
      const messages = await messagesOf(sim.conversationId);
      return messages.find((m) => m.id === res.body.id).emailMessage.status === "delivered";
    }, "the e-mail's delivery");
  });

  test("a reply that cannot go out is refused with its reason and writes nothing", async () => {
    const sms = await simulate({ kind: "inbound_sms", outcome: "respond" });
    const mail = await simulate({ kind: "inbound_email", outcome: "respond" });
    const blocked = (await listOf(support, "?status=unsubscribed")).find(
      (c) => c.contact.phoneNumber === "+15125550187",
    );
    assert.ok(blocked, "the demo's blocked contact");
    // A contact without an e-mail address, in an inbox with an address.
    const defs = (await call(owner, "GET", "/facets?targetObjectType=contact")).body;
    const emailField = defs.find((d) => d.key === "email");
    const bare = await simulate({ kind: "inbound_email", outcome: "respond" });
    const cleared = await call(owner, "POST", "/facets/values/batch", {
      targetObjectType: "contact",
      targetObjectId: bare.contactId,
      values: [{ facetDefinitionId: emailField.id, valueText: null }],
    });
    assert.equal(cleared.status, 200, JSON.stringify(cleared.body));
    // The agent's answers are still being delivered and the cleared contact's
    // summary is still to be written: let that land before counting writes.
    await svc.settled(owner);

    const cases = [
      { inbox: sales, id: mail.conversationId, channelType: "sms", status: 409, code: "NO_RECEIVER" },
      { inbox: support, id: sms.conversationId, channelType: "email", status: 409, code: "NO_RECEIVER" },
      { inbox: sales, id: bare.conversationId, channelType: "email", status: 422, code: "NO_ADDRESS" },
      { inbox: support, id: blocked.id, channelType: "sms", status: 403, code: "CONTACT_BLOCKED" },
      { inbox: sales, id: sms.conversationId, channelType: "email", status: 404 }, // not this inbox's
      { inbox: support, id: sms.conversationId, channelType: "fax", status: 400 },
      { inbox: support, id: sms.conversationId, channelType: "sms", message: "   ", status: 400 },
      { inbox: support, id: sms.conversationId, channelType: "sms", message: "x".repeat(1601), status: 400 },
    ];
    for (const c of cases) {
      const head = await logHead();
      const res = await reply(c.inbox, c.id, { channelType: c.channelType, message: c.message ?? "Hello" });
      assert.equal(res.status, c.status, JSON.stringify({ ...c, body: res.body }));
      if (c.code) {
        assert.equal(res.body.code, c.code);
        assert.ok(res.body.message.length > 10);
      }
      assert.equal(await logHead(), head, `nothing written for ${JSON.stringify(c)}`);
    }

    // The workspace's limit of two messages a day per contact: the agent's answer and
    // one reply go out, the next is refused.
    const limit = { globalContactLimitEnabled: true, globalContactLimit: 2, globalContactLimitFrequency: "day" };
    assert.equal((await call(owner, "PATCH", "/workspace/preferences/defaults", { data: limit })).status, 200);
    try {
      const first = await reply(support, sms.conversationId, { channelType: "sms", message: "One" });
      assert.equal(first.status, 200);
      await until(async () => {
        const messages = await messagesOf(sms.conversationId);
        return messages.find((m) => m.id === first.body.id).smsMessage.status === "delivered";
      }, "the first message's delivery");
      const head = await logHead();
      const again = await reply(support, sms.conversationId, { channelType: "sms", message: "Two" });
      assert.equal(again.status, 409);
      assert.equal(again.body.code, "CONTACT_LIMIT_REACHED");
      assert.equal(await logHead(), head);
    } finally {
      await call(owner, "PATCH", "/workspace/preferences/defaults", { data: { globalContactLimitEnabled: false } });
    }
  });
});

describe("recordings and simulated calls", () => {
  let sim, url;
  before(async () => {
    sim = await simulate({ kind: "inbound_call", outcome: "handoff" });
    const [callMessage] = (await messagesOf(sim.conversationId)).map((m) => m.callMessage);
    url = callMessage.recordingUrl;
  });

  test("a simulated call arrives in the phone inbox with its transcript, decisions and hand-off", async () => {
    assert.equal(sim.inboxId, support.id);
    const newest = (await listOf(support)).find((c) => c.id === sim.conversationId);
    assert.equal(newest.lastMessage.channelType, "call");
    assert.equal(newest.status, "handed_off");
    const members = (await call(owner, "GET", `/inboxes/${support.id}/members`)).body;
    const assignee = members.find((m) => m.id === newest.assignedToInboxMemberId);
    assert.equal(newest.handedOffToWorkspaceUserId, assignee.workspaceUserId);

    const [message] = await messagesOf(sim.conversationId);
    assert.equal(message.role, "contact");
    assert.ok(message.callMessage.transcript.length >= 3);
    assert.ok(message.callMessage.durationSeconds > 5);
    assert.ok(url);

    const decisions = await call(
      owner,
      "GET",
      `/activities?entityType=conversation&entityId=${sim.conversationId}&actions=ai_decision`,
    );
    const byTime = decisions.body.items.sort((a, b) => a.occurredAt.localeCompare(b.occurredAt));
    assert.deepEqual(
      byTime.map((a) => a.metadata.decision),
      ["respond", "hand_off"],
    );
    assert.ok(decisions.body.items.every((a) => a.metadata.reasoning));
    // The contact's feed shows the same call card.
    const feed = await call(
      owner,
      "GET",
      `/activities?entityType=contact&entityId=${sim.contactId}&actions=call_completed`,
    );
    const card = feed.body.items.find((a) => a.callMessageId === sim.callMessageId).callMessage;
    assert.equal(card.recordingUrl, url);
    assert.deepEqual(card.transcript, message.callMessage.transcript);

    // Round robin: the next hand-off goes to the other member of the team.
    const next = await simulate({ kind: "inbound_call", outcome: "handoff" });
    assert.notEqual(next.inboxMemberId, sim.inboxMemberId);
  });

  test("the recording is served to members of its workspace only, with byte ranges", async () => {
    const whole = await fetch(url, { headers: { cookie: member, origin: APP_ORIGIN } });
    assert.equal(whole.status, 200);
    assert.equal(whole.headers.get("content-type"), "audio/mpeg");
    assert.equal(whole.headers.get("accept-ranges"), "bytes");
    assert.equal(whole.headers.get("access-control-allow-origin"), APP_ORIGIN);
    assert.equal(whole.headers.get("access-control-allow-credentials"), "true");
    const bytes = Buffer.from(await whole.arrayBuffer());
    assert.ok(bytes.length > 10000);
    // An MP3 frame sync, or the ID3 tag that precedes one.
    assert.ok(bytes.subarray(0, 3).toString("latin1") === "ID3" || (bytes[0] === 0xff && (bytes[1] & 0xe0) === 0xe0));

    const part = await fetch(url, { headers: { cookie: owner, range: "bytes=100-199" } });
    assert.equal(part.status, 206);
    assert.equal(part.headers.get("content-range"), `bytes 100-199/${bytes.length}`);
    assert.deepEqual(Buffer.from(await part.arrayBuffer()), bytes.subarray(100, 200));
    const beyond = await fetch(url, { headers: { cookie: owner, range: `bytes=${bytes.length}-` } });
    assert.equal(beyond.status, 416);

    assert.equal((await fetch(url)).status, 401);
    assert.equal((await fetch(url, { headers: { cookie: operator } })).status, 404);
    const missing = url.replace(/\/[^/]+$/, "/call_missing");
    assert.equal((await fetch(missing, { headers: { cookie: owner } })).status, 404);
  });

  test("simulated texts and e-mails land in the inbox that receives their channel", async () => {
    const cases = [
      { kind: "inbound_sms", inbox: () => support, channel: "sms" },
      { kind: "inbound_email", inbox: () => sales, channel: "email" },
    ];
    for (const c of cases) {
      const out = await simulate({ kind: c.kind, outcome: "complete" });
      assert.equal(out.inboxId, c.inbox().id, c.kind);
      const conv = (await listOf(c.inbox(), "?status=completed")).find((x) => x.id === out.conversationId);
      assert.ok(conv, `${c.kind} completed`);
      const messages = await messagesOf(out.conversationId);
      assert.deepEqual(
        messages.map((m) => [m.channelType, m.role]),
        [
          [c.channel, "contact"],
          [c.channel, "agent"],
        ],
      );
    }
    const refused = await call(undefined, "POST", "/dev/simulate", {
      workspaceId: ws,
      kind: "inbound_call",
      outcome: "sometimes",
    });
    assert.equal(refused.status, 400);
  });
});

describe("a restart", () => {
  test("a reply the carrier had not delivered when the service stopped is delivered after it starts again", async () => {
    const dataDir = await mkdtemp(join(tmpdir(), "tessarind-replies-"));
    const ports = { apiPort: 14332, appPort: 14232 };
    let first = await startService({ ...ports, dataDir });
    let second;
    try {
      const cookie = await first.signIn("demo@example.com");
      const workspaceId = (await first.request("GET", "/auth/get-session", { cookie })).body.session
        .activeOrganizationId;
      const inbox = (await first.request("GET", "/inboxes", { cookie })).body.find((i) => i.name === "Support");
      const sim = await first.request("POST", "/dev/simulate", {
        body: { kind: "inbound_sms", workspaceId, inboxId: inbox.id, outcome: "respond" },
      });
      const sent = await first.request("POST", `/inboxes/${inbox.id}/conversations/${sim.body.conversationId}/reply`, {
        cookie,
        body: { channelType: "sms", message: "Before the restart" },
      });
      assert.equal(sent.body.smsMessage.status, "pending");
      await first.stop();
      first = null;

      second = await startService({ ...ports, dataDir });
      const again = await second.signIn("demo@example.com");
      await until(async () => {
        const res = await second.request("GET", `/conversations/${sim.body.conversationId}/messages`, {
          cookie: again,
        });
        return res.body.find((m) => m.id === sent.body.id).smsMessage.status === "delivered";
      }, "the delivery after the restart");
    } finally {
      await first?.stop();
      await second?.stop();
      await rm(dataDir, { recursive: true, force: true });
    }
  });
});
