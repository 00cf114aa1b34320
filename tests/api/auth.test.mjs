import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import http from "node:http";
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
  const operator = await svc.signIn("operator@example.com");
  const waiting = (await svc.request("GET", "/admin/waitlist/count", { cookie: operator })).body.count;
  const first = await svc.request("POST", "/admin/waitlist", { body });
  assert.equal(first.status, 201);
  const again = await svc.request("POST", "/admin/waitlist", { body: { ...body, email: "NEW.person@example.com" } });
  assert.equal(again.status, 200);
  assert.equal(again.body.id, first.body.id);
  const count = await svc.request("GET", "/admin/waitlist/count", { cookie: operator });
  assert.equal(count.body.count, waiting + 1);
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

// A POST to the waiting list from another loopback address: the service counts requests per
// client address, so each of these tests has an address of its own.
function joinFrom(localAddress, body) {
  return new Promise((resolve, reject) => {
    const text = JSON.stringify(body);
    const req = http.request(
      `${svc.apiUrl}/admin/waitlist`,
      {
        method: "POST",
        localAddress,
        headers: { "content-type": "application/json", "content-length": Buffer.byteLength(text) },
      },
      (res) => {
        let data = "";
        res.on("data", (chunk) => (data += chunk));
        res.on("end", () => resolve({ status: res.statusCode, body: data ? JSON.parse(data) : null }));
      },
    );
    req.on("error", reject);
    req.end(text);
  });
}

const ADMIN_READS = ["/admin/users", "/admin/users/count", "/admin/waitlist", "/admin/waitlist/count"];

test("the administration lists answer platform administrators only", async () => {
  const owner = await svc.signIn("demo@example.com");
  const member = await svc.signIn("member@example.com");
  const operator = await svc.signIn("operator@example.com");
  for (const path of ADMIN_READS) {
    for (const [who, cookie, status] of [
      ["signed out", undefined, 401],
      ["a workspace owner", owner, 403],
      ["a workspace member", member, 403],
      ["the operator", operator, 200],
    ]) {
      const res = await svc.request("GET", path, { cookie });
      assert.equal(res.status, status, `${who}: GET ${path}`);
      if (status !== 200) assert.equal(res.body.items, undefined, "nothing of the list leaks");
    }
  }
});

test("the users list pages newest first, forwards and back, with every account once", async () => {
  const operator = await svc.signIn("operator@example.com");
  const get = async (query) => {
    const res = await svc.request("GET", `/admin/users?${query}`, { cookie: operator });
    assert.equal(res.status, 200, query);
    return res.body;
  };
  const all = (await get("limit=200")).items;
  const count = (await svc.request("GET", "/admin/users/count", { cookie: operator })).body.count;
  assert.equal(all.length, count);
  assert.ok(count >= 30, `the demo has a few dozen accounts (${count})`);
  const stamps = all.map((u) => u.createdAt);
  assert.deepEqual(stamps, [...stamps].sort().reverse(), "newest first");

  // Accounts made in the same moment keep one order: a page may end between two of them.
  const tie = all.findIndex((u, i) => i > 0 && u.createdAt === all[i - 1].createdAt);
  assert.ok(tie > 0, "the demo's first accounts were made in one moment");

  // Forwards to the end, then back to the start by the before cursors.
  for (const limit of [7, tie]) {
    const pages = [await get(`limit=${limit}`)];
    assert.equal(pages[0].pageInfo.hasPreviousPage, false);
    while (pages.at(-1).pageInfo.hasNextPage)
      pages.push(await get(`limit=${limit}&after=${encodeURIComponent(pages.at(-1).pageInfo.after)}`));
    assert.deepEqual(
      pages.flatMap((p) => p.items.map((u) => u.id)),
      all.map((u) => u.id),
      `pages of ${limit}`,
    );
    assert.equal(pages.length, Math.ceil(count / limit));
    let back = pages.at(-1);
    for (let i = pages.length - 2; i >= 0; i--) {
      assert.equal(back.pageInfo.hasPreviousPage, true, `a page before page ${i + 1} of ${limit}`);
      back = await get(`limit=${limit}&before=${encodeURIComponent(back.pageInfo.before)}`);
      assert.deepEqual(
        back.items.map((u) => u.id),
        pages[i].items.map((u) => u.id),
        `page ${i} of ${limit} again`,
      );
      assert.equal(back.pageInfo.hasNextPage, true);
    }
    assert.equal(back.pageInfo.hasPreviousPage, false, "back at the first page");
  }
});

test("a user row tells the account's role, workspaces, verification and last activity", async () => {
  const operator = await svc.signIn("operator@example.com");
  const rows = (await svc.request("GET", "/admin/users?limit=200", { cookie: operator })).body.items;
  const byEmail = Object.fromEntries(rows.map((u) => [u.email, u]));
  const admin = byEmail["operator@example.com"];
  assert.equal(admin.role, "admin");
  assert.equal(admin.emailVerified, true);
  assert.ok(!Number.isNaN(Date.parse(admin.lastActive)), "signed in just now");
  const owner = byEmail["demo@example.com"];
  assert.equal(owner.role, "user");
  assert.deepEqual(
    owner.workspaces.map((w) => w.name),
    ["Demo Workspace"],
  );
  for (const key of ["id", "name", "email", "role", "workspaces", "emailVerified", "lastActive", "createdAt"])
    assert.ok(key in owner, key);

  assert.ok(
    rows.some((u) => u.workspaces.length >= 3),
    "someone works in three workspaces or more",
  );
  const never = rows.filter((u) => u.lastActive === null);
  assert.ok(never.length > 0, "someone never signed in");
  assert.ok(
    never.every((u) => u.emailVerified === false),
    "an account that never signed in is not verified",
  );
  assert.ok(
    rows.some((u) => u.workspaces.length === 0 && u.role === "user"),
    "someone has no workspace",
  );
});

test("list requests with a bad page size or cursor are refused", async () => {
  const operator = await svc.signIn("operator@example.com");
  const first = (await svc.request("GET", "/admin/waitlist?limit=2", { cookie: operator })).body;
  const { after, before } = first.pageInfo;
  for (const [query, status] of [
    ["limit=0", 400],
    ["limit=201", 400],
    ["limit=-5", 400],
    ["limit=abc", 400],
    ["limit=200", 200],
    ["after=garbage", 400],
    ["before=2026-01-01T00:00:00Z~usr_1", 400], // not a time as the service writes it
    ["after=2026-01-01T00:00:00.000Z~usr_1%27%3B--", 400],
    [`after=${encodeURIComponent(after)}&before=${encodeURIComponent(before)}`, 400],
    [`after=${encodeURIComponent(after)}`, 200],
  ]) {
    const res = await svc.request("GET", `/admin/waitlist?${query}`, { cookie: operator });
    assert.equal(res.status, status, query);
    if (status === 400) assert.ok(res.body.message, "a refusal says why");
  }
});

test("joining the waiting list checks each field's length in characters", async () => {
  const valid = { companyName: "Acme Inc", email: "length.check@example.com", name: "Len Check" };
  for (const [what, change, status, message] of [
    ["a company name of 201 characters", { companyName: "c".repeat(201) }, 400, /Company name is too long/],
    ["a name of 201 characters", { name: "n".repeat(201) }, 400, /Name is too long/],
    ["an address of 255 characters", { email: `${"e".repeat(243)}@example.com` }, 400, /Email is too long/],
    ["a blank company name", { companyName: "   " }, 400, /company name/],
    ["a blank name", { name: "" }, 400, /your name/],
    ["an address that is not one", { email: "not-an-address" }, 400, /valid email/],
    ["a name that is not text", { name: 42 }, 400, /name/],
    ["200 accented characters (400 bytes) fit", { name: "é".repeat(200) }, 201, null],
  ]) {
    const res = await joinFrom("127.0.0.3", { ...valid, ...change });
    assert.equal(res.status, status, what);
    if (message) assert.match(res.body.message, message, what);
  }
});

test("joining the waiting list is limited to 10 requests a minute per client address", async () => {
  const join = (address, n) =>
    joinFrom(address, { companyName: "Flood Co", email: `flood${n}@example.com`, name: `Flood ${n}` });
  const statuses = [];
  for (let n = 0; n < 11; n++) statuses.push((await join("127.0.0.2", n)).status);
  assert.deepEqual(statuses, [...Array(10).fill(201), 429]);
  const refused = await join("127.0.0.2", 99);
  assert.equal(refused.status, 429);
  assert.match(refused.body.message, /Too many requests/);
  assert.equal((await join("127.0.0.4", 100)).status, 201, "another address is not held back");
  const operator = await svc.signIn("operator@example.com");
  const entries = (await svc.request("GET", "/admin/waitlist?limit=200", { cookie: operator })).body.items;
  assert.ok(!entries.some((e) => e.email === "flood99@example.com"), "a refused request keeps nothing");
});
