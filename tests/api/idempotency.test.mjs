// A write sent again with the same Idempotency-Key (a retry after a lost
// answer, a double send, a restart in between) is done once and answered with
// its first answer; the same key for another request is refused.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { randomUUID } from "node:crypto";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { startService } from "../support/service.mjs";

const PORTS = { apiPort: 14401, appPort: 14301 };

async function logHead(svc, cookie) {
  for (let cursor = 0; ;) {
    const page = (await svc.request("GET", `/sync?cursor=${cursor}&limit=1000`, { cookie })).body;
    cursor = page.cursor;
    if (!page.hasMore) return cursor;
  }
}

// The change-log entries written since `cursor`.
async function entriesSince(svc, cookie, cursor) {
  const entries = [];
  for (;;) {
    const page = (await svc.request("GET", `/sync?cursor=${cursor}&limit=1000`, { cookie })).body;
    entries.push(...page.entries);
    cursor = page.cursor;
    if (!page.hasMore) return entries;
  }
}

// How many rows each table gained.
function rowCounts(entries) {
  const rows = {};
  for (const e of entries) (rows[e.table] ??= new Set()).add(e.rowId);
  return Object.fromEntries(Object.entries(rows).map(([t, ids]) => [t, ids.size]));
}

describe("idempotent writes", () => {
  let svc, owner, member, ws, sales;
  const call = (cookie, method, path, body, key) =>
    svc.request(method, path, { cookie, body, headers: key ? { "idempotency-key": key } : {} });

  before(async () => {
    svc = await startService(PORTS);
    owner = await svc.signIn("demo@example.com");
    member = await svc.signIn("member@example.com");
    ws = (await call(owner, "GET", "/auth/get-session")).body.session.activeOrganizationId;
    sales = (await call(owner, "GET", "/inboxes")).body.find((i) => i.name === "Sales");
  });
  after(() => svc?.stop());

  test("eight identical creates and replies sent at once write once and all get the first answer", async () => {
    const mail = await call(undefined, "POST", "/dev/simulate", {
      kind: "inbound_email",
      workspaceId: ws,
      inboxId: sales.id,
    });
    assert.equal(mail.status, 200, JSON.stringify(mail.body));
    const contactId = (await call(owner, "GET", "/contacts?limit=1")).body.items[0].id;
    const cases = [
      {
        path: "/inboxes",
        body: { iconColor: "teal", iconName: "headset", prompt: "Answer questions about orders" },
        rows: { inbox: 1, agent: 1 },
      },
      {
        path: "/views",
        body: {
          name: "Gold leads",
          targetObjectType: "contact",
          filterLogic: "and",
          filtersJson: [],
          displayJson: { layout: "table", columns: [{ id: "_id" }] },
        },
        rows: { view: 1 },
      },
      { path: "/notes", body: { content: "Prefers mornings", entityType: "contact", entityId: contactId } },
      { path: "/knowledge-base", body: { title: "Parking", content: "Behind the shop" }, rows: {} },
      {
        path: `/inboxes/${sales.id}/conversations/${mail.body.conversationId}/reply`,
        body: { channelType: "email", message: "Thanks, we are on it." },
        rows: { channelEmailMessage: 1, conversationMessage: 1 },
        keptOn: "channelEmailMessage",
      },
    ];
    for (const c of cases) {
      const head = await logHead(svc, owner);
      const key = randomUUID();
      const answers = await Promise.all(Array.from({ length: 8 }, () => call(owner, "POST", c.path, c.body, key)));
      for (const a of answers) assert.equal(a.status, 200, `${c.path}: ${JSON.stringify(a.body)}`);
      assert.equal(new Set(answers.map((a) => JSON.stringify(a.body))).size, 1, `${c.path}: one answer for all`);
      assert.equal(answers.filter((a) => a.headers["idempotent-replayed"] === "true").length, 7, c.path);

      const entries = await entriesSince(svc, owner, head);
      const rows = rowCounts(entries);
      const created = Object.keys(rows).filter((t) => rows[t] && !["activity", "notification"].includes(t));
      assert.ok(created.length > 0, `${c.path} wrote something`);
      for (const table of created) assert.equal(rows[table], 1, `${c.path}: one ${table} row, got ${rows[table]}`);
      for (const [table, n] of Object.entries(c.rows ?? {})) assert.equal(rows[table], n, `${c.path}: ${table}`);
      if (c.keptOn) assert.equal(entries.find((e) => e.table === c.keptOn).data.idempotencyKey, key, "the key is kept");
    }
  });

  test("the same key for another request is refused with 422, and nothing is written", async () => {
    const key = randomUUID();
    const first = await call(owner, "POST", "/knowledge-base", { title: "Hours", content: "9 to 5" }, key);
    assert.equal(first.status, 200);
    const head = await logHead(svc, owner);
    const reused = [
      ["POST", "/knowledge-base", { title: "Hours", content: "9 to 6" }],
      ["POST", "/notes", { content: "9 to 5", entityType: "contact", entityId: "ct_missing" }],
    ];
    for (const [method, path, body] of reused) {
      const res = await call(owner, method, path, body, key);
      assert.equal(res.status, 422, path);
      assert.equal(res.body.message, "This Idempotency-Key was already used for a different request");
    }
    assert.equal(await logHead(svc, owner), head);
  });

  test("keys are each user's own, refusals are not remembered, and a bad key is refused", async () => {
    const key = randomUUID();
    const body = { title: "Returns", content: "Within 30 days" };
    const mine = await call(owner, "POST", "/knowledge-base", body, key);
    const theirs = await call(member, "POST", "/knowledge-base", body, key);
    assert.equal(mine.status, 200);
    assert.equal(theirs.status, 200);
    assert.notEqual(mine.body.id, theirs.body.id, "another user's key of the same text is another action");
    assert.equal(theirs.headers["idempotent-replayed"], undefined);

    // A refused write stored nothing, so sending it again runs it again.
    const retryKey = randomUUID();
    const refused = await call(owner, "POST", "/knowledge-base", { title: "  ", content: "x" }, retryKey);
    assert.equal(refused.status, 400);
    const again = await call(owner, "POST", "/knowledge-base", { title: "  ", content: "x" }, retryKey);
    assert.equal(again.status, 400);
    assert.equal(again.headers["idempotent-replayed"], undefined);

    for (const bad of ["", "x".repeat(256), "with space", "caf\u00e9"]) {
      const res = await fetch(`${svc.apiUrl}/knowledge-base`, {
        method: "POST",
        headers: { cookie: owner, "content-type": "application/json", "idempotency-key": bad },
        body: JSON.stringify(body),
      }).catch(() => null); // fetch itself refuses some header values
      if (!res) continue;
      assert.equal(res.status, 400, JSON.stringify(bad));
    }
  });
});

test("an answer is remembered across a restart of the service", async () => {
  const dataDir = await mkdtemp(join(tmpdir(), "tessarind-idempotency-"));
  try {
    let svc = await startService({ ...PORTS, dataDir });
    let cookie = await svc.signIn("demo@example.com");
    const key = randomUUID();
    const body = { title: "Delivery", content: "Two working days" };
    const send = () => svc.request("POST", "/knowledge-base", { cookie, body, headers: { "idempotency-key": key } });
    const first = await send();
    assert.equal(first.status, 200);
    assert.deepEqual(await svc.stop(), { code: 0, signal: null });

    svc = await startService({ ...PORTS, dataDir });
    try {
      cookie = await svc.signIn("demo@example.com"); // a new session of the same user
      const head = await logHead(svc, cookie);
      const retry = await send();
      assert.equal(retry.status, 200);
      assert.deepEqual(retry.body, first.body);
      assert.equal(retry.headers["idempotent-replayed"], "true");
      assert.equal(await logHead(svc, cookie), head, "nothing written again");
    } finally {
      await svc.stop();
    }
  } finally {
    await rm(dataDir, { recursive: true, force: true });
  }
});
