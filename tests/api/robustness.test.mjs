import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { connect } from "node:net";
import { createRequire } from "node:module";
import { startService } from "../support/service.mjs";

const WebSocket = createRequire(import.meta.url)("ws");
const KEY = "Qh7TzRw2LpXe9KdVn4BcUy6GaJm3SfNo";
let svc;
before(async () => {
  svc = await startService({ apiPort: 14315, appPort: 14215 });
});
after(() => svc?.stop());

function raw(port, bytes) {
  return new Promise((resolve) => {
    const socket = connect(port, "127.0.0.1", () => socket.end(bytes));
    let answer = "";
    socket.on("data", (d) => (answer += d.toString()));
    socket.on("close", () => resolve(answer));
    socket.on("error", () => resolve(answer));
  });
}

test("garbage on either port gets an error answer or a closed connection, never a crash", async () => {
  const inputs = [
    "NOT HTTP AT ALL\r\n\r\n",
    "GET / HTTP/1.1\r\nHost: x\r\nContent-Length: -5\r\n\r\n",
    `GET /${"a".repeat(70000)} HTTP/1.1\r\nHost: x\r\n\r\n`,
    `GET / HTTP/1.1\r\nHost: x\r\nX-Big: ${"b".repeat(40000)}\r\n\r\n`,
    "POST /auth/sign-in/email-otp HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
    "\x00\x01\x02\x03",
  ];
  for (const port of [14315, 14215]) {
    for (const input of inputs) {
      const answer = await raw(port, input);
      if (answer) assert.match(answer, /^HTTP\/1\.1 4\d\d/, JSON.stringify(input.slice(0, 40)));
    }
  }
  assert.equal((await svc.request("GET", "/health")).status, 200);
});

test("the real-time server answers bad frames with pusher:error and refuses wrong keys and protocols", async () => {
  const refused = async (url) =>
    new Promise((resolve) => {
      const ws = new WebSocket(url);
      const events = [];
      ws.on("message", (m) => events.push(JSON.parse(m.toString())));
      ws.on("close", (code) => resolve({ code, events }));
      ws.on("error", () => {});
    });
  const wrongKey = await refused(`ws://127.0.0.1:14315/app/wrong-key?protocol=7`);
  assert.equal(wrongKey.code, 4001);
  assert.equal(wrongKey.events[0].event, "pusher:error");
  assert.equal((await refused(`ws://127.0.0.1:14315/app/${KEY}?protocol=5`)).code, 4007);

  const ws = new WebSocket(`ws://127.0.0.1:14315/app/${KEY}?protocol=7&client=test&version=1`);
  const events = [];
  await new Promise((resolve) =>
    ws.on("message", (m) => {
      events.push(JSON.parse(m.toString()));
      resolve();
    }),
  );
  for (const frame of [
    "{",
    "[]",
    '{"event":42}',
    '{"event":"pusher:subscribe","data":{"channel":"private-workspace-x","auth":"forged:00"}}',
    '{"event":"pusher:subscribe","data":{"channel":"public","auth":""}}',
    '{"event":"client-x","channel":"private-workspace-x","data":{}}',
  ]) {
    ws.send(frame);
  }
  ws.send('{"event":"pusher:ping","data":{}}');
  const deadline = Date.now() + 3000;
  while (!events.some((e) => e.event === "pusher:pong") && Date.now() < deadline)
    await new Promise((r) => setTimeout(r, 20));
  ws.close();
  const names = events.map((e) => e.event);
  assert.equal(names[0], "pusher:connection_established");
  assert.equal(names.filter((n) => n === "pusher:error").length, 4, names.join());
  assert.equal(names.filter((n) => n === "pusher:subscription_error").length, 2, names.join());
  assert.equal(names.at(-1), "pusher:pong", "the connection still works after bad frames");
  assert.equal((await svc.request("GET", "/health")).status, 200);
});

test("a recording honours only well-formed byte ranges, and a range outside it names the file's size", async () => {
  const cookie = await svc.signIn("demo@example.com");
  const workspaceId = (await svc.request("GET", "/auth/get-session", { cookie })).body.session.activeOrganizationId;
  const sim = await svc.request("POST", "/dev/simulate", { body: { kind: "inbound_call", workspaceId } });
  const messages = (await svc.request("GET", `/conversations/${sim.body.conversationId}/messages`, { cookie })).body;
  const url = messages.find((m) => m.callMessage).callMessage.recordingUrl;
  const whole = Buffer.from(await (await fetch(url, { headers: { cookie } })).arrayBuffer());
  const size = whole.length;
  const cases = [
    ["bytes=0-10", 206, `bytes 0-10/${size}`, whole.subarray(0, 11)],
    ["bytes=-10", 206, `bytes ${size - 10}-${size - 1}/${size}`, whole.subarray(size - 10)],
    ["bytes= 0-10", 200, null, whole],
    ["bytes=0-10, 20-30", 200, null, whole],
    [`bytes=${size}-`, 416, `bytes */${size}`, null],
    ["bytes=-0", 416, `bytes */${size}`, null],
  ];
  for (const [range, status, contentRange, body] of cases) {
    const res = await fetch(url, { headers: { cookie, range } });
    assert.equal(res.status, status, range);
    assert.equal(res.headers.get("content-range"), contentRange, range);
    const got = Buffer.from(await res.arrayBuffer());
    if (body) assert.ok(got.equals(body), `${range}: ${got.length} bytes`);
  }
});

describe("every route family", () => {
  let demo, operator, foreign, own;
  const call = (cookie, method, path, body) => svc.request(method, path, { cookie, body });
  const made = async (cookie, method, path, body) => {
    const res = await call(cookie, method, path, body);
    assert.equal(res.status, 200, `${path}: ${JSON.stringify(res.body)}`);
    return res.body;
  };
  // One record of each kind in a workspace: its ids by the parameter names of the routes.
  const recordsOf = async (cookie) => {
    const ids = {};
    const inbox = await made(cookie, "POST", "/inboxes", { iconColor: "teal", iconName: "headset", prompt: "Orders" });
    ids.inbox = inbox.id;
    ids.agent = (await made(cookie, "GET", "/agents")).find((a) => a.id === inbox.agentId)?.id ?? inbox.agentId;
    ids.member = (await made(cookie, "GET", `/inboxes/${inbox.id}/members`))[0].id;
    ids.view = (
      await made(cookie, "POST", "/views", {
        name: "Mine",
        targetObjectType: "contact",
        filterLogic: "and",
        filtersJson: [],
        displayJson: { layout: "table", columns: [{ id: "_id" }] },
      })
    ).id;
    ids.knowledge = (await made(cookie, "POST", "/knowledge-base", { title: "Topic", content: "Text" })).id;
    ids.contact = (await made(cookie, "POST", "/contacts", {})).id;
    const suffix = Math.random().toString(36).slice(2, 8);
    ids.facet = (
      await made(cookie, "POST", "/facets", {
        key: `shoe_${suffix}`,
        label: `Shoe ${suffix}`,
        dataType: "number",
        targetObjectType: "contact",
      })
    ).id;
    const [advisor] = await made(cookie, "GET", "/workspace/users");
    ids.type = (
      await made(cookie, "POST", "/appointments/types", {
        title: "Visit",
        slug: `v-${suffix}`,
        duration: 30,
        color: "blue",
        advisorWorkspaceUserIds: [advisor.id],
      })
    ).id;
    ids.suppression = (
      await made(cookie, "POST", "/channels/suppressions", {
        channelType: "email",
        identifier: `blocked-${suffix}@example.com`,
        reason: "manual",
      })
    ).id;
    return ids;
  };
  // Routes that name a record, with a body that would be accepted for a record of one's own.
  const routes = (ids) => [
    ["GET", `/inboxes/${ids.inbox}`],
    ["PATCH", `/inboxes/${ids.inbox}`, { name: "Taken" }],
    ["GET", `/inboxes/${ids.inbox}/members`],
    ["PATCH", `/inboxes/${ids.inbox}/members/${ids.member}`, { role: "member" }],
    ["GET", `/inboxes/${ids.inbox}/receivers`],
    ["GET", `/inboxes/${ids.inbox}/conversations`],
    ["GET", `/agents/${ids.agent}`],
    ["PATCH", `/agents/${ids.agent}`, { prompt: "Taken" }],
    ["PATCH", `/views/${ids.view}`, { name: "Taken" }],
    ["POST", `/views/${ids.view}/duplicate`],
    ["PATCH", `/knowledge-base/${ids.knowledge}`, { title: "Taken" }],
    ["GET", `/contacts/${ids.contact}`],
    ["POST", `/contacts/${ids.contact}/generate-summary`],
    ["PATCH", `/facets/${ids.facet}`, { label: "Taken" }],
    [
      "PUT",
      `/facets/${ids.facet}/values`,
      { targetObjectId: ids.contact, targetObjectType: "contact", valueNumber: 1 },
    ],
    ["PATCH", `/appointments/types/${ids.type}`, { title: "Taken" }],
    ["GET", `/appointments/types/${ids.type}/questions`],
    ["GET", `/appointments/availability/rules/${ids.type}`],
    ["DELETE", `/channels/suppressions/${ids.suppression}`],
    ["DELETE", `/views/${ids.view}`],
    ["DELETE", `/knowledge-base/${ids.knowledge}`],
    ["DELETE", `/appointments/types/${ids.type}`],
    ["DELETE", `/contacts/${ids.contact}`],
  ];

  before(async () => {
    demo = await svc.signIn("demo@example.com");
    operator = await svc.signIn("operator@example.com");
    const lab = await made(operator, "POST", "/auth/organization/create", { name: "Robust Lab", slug: "robust-lab" });
    await made(operator, "POST", "/auth/organization/set-active", { organizationId: lab.id });
    foreign = await recordsOf(operator);
    own = await recordsOf(demo);
  });

  test("ids of another workspace are not found", async () => {
    for (const [method, path] of routes(own).filter(([method]) => method === "GET")) {
      assert.equal((await call(demo, method, path)).status, 200, `${path} of one's own workspace`);
    }
    for (const [method, path, body] of routes(foreign)) {
      const res = await call(demo, method, path, body);
      assert.equal(res.status, 404, `${method} ${path}: ${JSON.stringify(res.body)}`);
      assert.ok(res.body?.message, `${method} ${path} says why`);
    }
  });

  test("malformed bodies are refused with a 4xx and a message", async () => {
    const bodyRoutes = [
      ...routes(own).filter(([, , body]) => body),
      ["POST", "/inboxes"],
      ["POST", "/views"],
      ["POST", "/knowledge-base"],
      ["POST", "/notes"],
      ["POST", "/facets"],
      ["POST", "/facets/values/batch"],
      ["POST", "/appointments/types"],
      ["PUT", `/appointments/types/${own.type}/questions`],
      ["PUT", `/appointments/availability/rules/${own.type}`],
      ["POST", "/channels/suppressions"],
      ["POST", "/channels/email/domains"],
      ["POST", "/channels/phone/numbers/purchase"],
      ["POST", `/inboxes/${own.inbox}/members`],
      ["POST", `/inboxes/${own.inbox}/receivers`],
      ["PATCH", "/workspace/preferences"],
      ["PATCH", "/workspace/preferences/defaults"],
      ["POST", "/workspace/users"],
      ["POST", "/realtime/channel-auth"],
    ];
    const malformed = ["{", "[1]", '"text"', '{"unknownField":1}'];
    for (const [method, path] of bodyRoutes) {
      for (const body of malformed) {
        const res = await svc.request(method, path, {
          cookie: demo,
          body,
          headers: { "content-type": "application/json" },
        });
        assert.ok(res.status >= 400 && res.status < 500, `${method} ${path} ${body}: ${res.status}`);
        assert.equal(typeof res.body?.message, "string", `${method} ${path} ${body} says why`);
        assert.ok(res.body.message.length > 0);
      }
    }
  });
});
