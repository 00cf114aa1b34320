import { test, before, after } from "node:test";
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
