import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import { join } from "node:path";
import { startService } from "../support/service.mjs";

let svc;
before(async () => {
  svc = await startService({ apiPort: 14310, appPort: 14210, extraArgs: ["--code-send-limit", "8"] });
});
after(() => svc?.stop());

const send = (email) =>
  svc.request("POST", "/auth/email-otp/send-verification-otp", { body: { email, type: "sign-in" } });

test("sign-in round trip through the outbox gives an HttpOnly session cookie", async () => {
  const cookie = await svc.signIn("Demo@Example.com ");
  const lines = (await readFile(join(svc.dataDir, "outbox.jsonl"), "utf8"))
    .trim()
    .split("\n")
    .map((l) => JSON.parse(l));
  const mail = lines.at(-1);
  assert.equal(mail.to, "demo@example.com");
  assert.match(mail.code, /^\d{6}$/);
  assert.ok(mail.subject);
  assert.ok(!Number.isNaN(Date.parse(mail.sentAt)));

  const session = await svc.request("GET", "/auth/get-session", { cookie });
  assert.equal(session.status, 200);
  assert.equal(session.body.user.email, "demo@example.com");
  assert.match(session.body.session.activeOrganizationId, /^ws_/);
  const members = await svc.request("GET", "/auth/organization/get-active-member", { cookie });
  assert.equal(members.body.role, "owner");

  const noCookie = await svc.request("GET", "/auth/get-session");
  assert.equal(noCookie.status, 200);
  assert.equal(noCookie.body, null);
});

test("the sign-in answer sets the cookie with HttpOnly and SameSite=Lax", async () => {
  await send("member@example.com");
  const code = await svc.latestCode("member@example.com");
  const res = await svc.request("POST", "/auth/sign-in/email-otp", {
    body: { email: "member@example.com", otp: code },
  });
  assert.equal(res.status, 200);
  assert.match(res.headers["set-cookie"], /tessarind\.session_token=[^;]+; Path=\/; HttpOnly; SameSite=Lax/);
});

test("wrong, reused and unknown-address codes are refused", async () => {
  await send("operator@example.com");
  const code = await svc.latestCode("operator@example.com");
  const wrong = code === "000000" ? "111111" : "000000";
  const cases = [
    { email: "operator@example.com", otp: wrong, status: 400 },
    { email: "operator@example.com", otp: code, status: 200 },
    { email: "operator@example.com", otp: code, status: 400 }, // single use
    { email: "nobody@example.com", otp: code, status: 400 },
  ];
  for (const c of cases) {
    const res = await svc.request("POST", "/auth/sign-in/email-otp", { body: { email: c.email, otp: c.otp } });
    assert.equal(res.status, c.status, JSON.stringify(c));
    if (c.status !== 200) assert.ok(res.body.message, "a failure carries a message");
  }
});

test("code sends are rate limited per address with 429 and a message", async () => {
  const address = "ratelimited@example.com";
  const statuses = [];
  for (let i = 0; i < 9; i++) statuses.push((await send(address)).status);
  assert.deepEqual(statuses, [...Array(8).fill(200), 429]);
  const refused = await send(address);
  assert.equal(refused.status, 429);
  assert.match(refused.body.message, /Too many requests/);
  assert.equal((await send("someone.else@example.com")).status, 200, "other addresses are not affected");
});

test("sessions can be listed and revoked, but not another user's", async () => {
  const first = await svc.signIn("demo@example.com");
  const second = await svc.signIn("demo@example.com");
  const member = await svc.signIn("member@example.com");
  const current = (await svc.request("GET", "/auth/get-session", { cookie: first })).body.session;
  const list = await svc.request("GET", "/auth/list-sessions", { cookie: first });
  assert.equal(list.status, 200);
  assert.ok(list.body.length >= 2);
  for (const s of list.body)
    for (const k of ["id", "token", "userAgent", "ipAddress", "createdAt"]) assert.ok(k in s, k);
  assert.ok(list.body.some((s) => s.token === current.token));
  const secondToken = (await svc.request("GET", "/auth/get-session", { cookie: second })).body.session.token;

  const foreign = await svc.request("POST", "/auth/revoke-session", { cookie: member, body: { token: secondToken } });
  assert.ok(foreign.status >= 400 && foreign.status < 500);
  assert.notEqual((await svc.request("GET", "/auth/get-session", { cookie: second })).body, null, "still signed in");

  const revoked = await svc.request("POST", "/auth/revoke-session", { cookie: first, body: { token: secondToken } });
  assert.equal(revoked.status, 200);
  assert.equal((await svc.request("GET", "/auth/get-session", { cookie: second })).body, null);
  assert.equal((await svc.request("GET", "/auth/list-sessions", { cookie: second })).status, 401);

  await svc.request("POST", "/auth/sign-out", { cookie: first, body: {} });
  assert.equal((await svc.request("GET", "/auth/get-session", { cookie: first })).body, null);
});

test("CORS answers configured origins with credentials and never a foreign one", async () => {
  const allowed = await svc.request("GET", "/health", { headers: { origin: "http://127.0.0.1:14210" } });
  assert.equal(allowed.headers["access-control-allow-origin"], "http://127.0.0.1:14210");
  assert.equal(allowed.headers["access-control-allow-credentials"], "true");
  const app = await svc.request("OPTIONS", "/auth/sign-out", {
    headers: { origin: "tessarind-app://localhost", "access-control-request-method": "POST" },
  });
  assert.equal(app.status, 204);
  const foreign = await svc.request("GET", "/health", { headers: { origin: "http://evil.example" } });
  assert.equal(foreign.headers["access-control-allow-origin"], undefined);
  const cookie = await svc.signIn("demo@example.com");
  const csrf = await svc.request("POST", "/auth/sign-out", {
    cookie,
    body: {},
    headers: { origin: "http://evil.example" },
  });
  assert.equal(csrf.status, 403);
  assert.notEqual((await svc.request("GET", "/auth/get-session", { cookie })).body, null);
});

test("the waiting list keeps one entry per address", async () => {
  const body = { companyName: "Acme Inc", email: "new.person@example.com", name: "New Person" };
  const first = await svc.request("POST", "/admin/waitlist", { body });
  assert.equal(first.status, 201);
  const again = await svc.request("POST", "/admin/waitlist", { body: { ...body, email: "NEW.person@example.com" } });
  assert.equal(again.status, 200);
  assert.equal(again.body.id, first.body.id);
  const operator = await svc.signIn("operator@example.com");
  const count = await svc.request("GET", "/admin/waitlist/count", { cookie: operator });
  assert.equal(count.body.count, 1);
  const demo = await svc.signIn("demo@example.com");
  assert.equal((await svc.request("GET", "/admin/waitlist", { cookie: demo })).status, 403);
});

test("administration lists page forwards and back by id", async () => {
  const operator = await svc.signIn("operator@example.com");
  const all = (await svc.request("GET", "/admin/users?limit=200", { cookie: operator })).body.items.map((u) => u.id);
  assert.ok(all.length >= 3, "the demo accounts are listed");
  const first = (await svc.request("GET", "/admin/users?limit=2", { cookie: operator })).body;
  assert.deepEqual(
    first.items.map((u) => u.id),
    all.slice(0, 2),
  );
  assert.equal(first.pageInfo.hasNextPage, true);
  const next = (await svc.request("GET", `/admin/users?limit=2&after=${first.pageInfo.after}`, { cookie: operator }))
    .body;
  assert.deepEqual(
    next.items.map((u) => u.id),
    all.slice(2, 4),
  );
  const back = (await svc.request("GET", `/admin/users?limit=2&before=${next.pageInfo.before}`, { cookie: operator }))
    .body;
  assert.deepEqual(
    back.items.map((u) => u.id),
    all.slice(0, 2),
  );
  assert.equal((await svc.request("GET", "/admin/users/count", { cookie: operator })).body.count, all.length);
});
