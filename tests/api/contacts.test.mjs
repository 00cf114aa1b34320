import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startService } from "../support/service.mjs";

// Contacts of the demo workspace: created empty and filled by a value batch, deleted
// through the change log, summarised a moment after the request, and kept current by
// the service's own record of the last interaction.
let svc, owner, operator, ws, fields;
before(async () => {
  svc = await startService({ apiPort: 14362, appPort: 14262 });
  owner = await svc.signIn("demo@example.com");
  operator = await svc.signIn("operator@example.com");
  ws = (await svc.request("GET", "/auth/get-session", { cookie: owner })).body.session.activeOrganizationId;
  const definitions = (await call(owner, "GET", "/facets?targetObjectType=contact")).body;
  fields = Object.fromEntries(definitions.map((d) => [d.key, d.id]));
});
after(() => svc?.stop());

const call = (cookie, method, path, body) => svc.request(method, path, { cookie, body });
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const count = async () => (await call(owner, "GET", "/contacts/count")).body.count;
async function changesSince(cursor) {
  const entries = [];
  for (;;) {
    const page = (await call(owner, "GET", `/sync?cursor=${cursor}&limit=1000`)).body;
    entries.push(...page.entries);
    cursor = page.cursor;
    if (!page.hasMore) return { entries, cursor };
  }
}
const logHead = async () => (await changesSince(0)).cursor;
const valueOf = (contact, key) => contact.facetValues.find((v) => v.facetDefinitionId === fields[key]);

test("the demo workspace starts with a few dozen believable contacts", async () => {
  const page = (await call(owner, "GET", "/contacts?limit=100")).body;
  assert.ok(page.items.length >= 30, `${page.items.length} contacts`);
  assert.equal(await count(), page.items.length);
  const phones = page.items.map((c) => c.phoneNumber).filter(Boolean);
  assert.ok(phones.length >= 30);
  for (const phone of phones) assert.match(phone, /^\+[1-9]\d{7,14}$/, "phones are stored in E.164");
  for (const email of page.items.map((c) => c.email).filter(Boolean)) assert.match(email, /^[^@\s]+@[^@\s]+\.\w+$/);
  const types = new Set(page.items.map((c) => valueOf(c, "type")?.valueText));
  for (const type of ["lead", "customer", "churned"]) assert.ok(types.has(type), `someone is a ${type}`);
  assert.ok(
    page.items.some((c) => !c.firstName && !c.lastName && !c.email && c.phoneNumber),
    "a caller known only by number",
  );
});

test("a contact is created empty, filled by a batch, listed first, and deleted through the change log", async () => {
  const before = await count();
  const created = await call(owner, "POST", "/contacts", {});
  assert.equal(created.status, 200);
  const contact = created.body;
  assert.match(contact.id, /^ct_/);
  assert.deepEqual(contact.facetValues, []);
  assert.equal(contact.firstName, null);
  assert.ok(contact.createdByWorkspaceUserId, "the creating member is recorded");
  assert.equal((await call(owner, "POST", "/contacts")).status, 200, "no body at all is an empty object too");
  assert.equal((await call(owner, "POST", "/contacts", { firstName: "Sneaky" })).status, 400);

  const batch = await call(owner, "POST", "/facets/values/batch", {
    targetObjectId: contact.id,
    targetObjectType: "contact",
    values: [
      { facetDefinitionId: fields.first_name, valueText: "Renata" },
      { facetDefinitionId: fields.phone, valueText: "+15125550177" },
      { facetDefinitionId: fields.type, valueText: "customer" },
    ],
  });
  assert.equal(batch.status, 200);
  const listed = (await call(owner, "GET", "/contacts?limit=3")).body.items;
  assert.equal(listed[1].id, contact.id, "newest first (the bodiless one came after)");
  assert.equal(valueOf(listed[1], "first_name").valueText, "Renata");
  assert.equal(valueOf(listed[1], "type").valueText, "customer");
  assert.equal(await count(), before + 2);

  const head = await logHead();
  const removed = await call(owner, "DELETE", `/contacts/${contact.id}`);
  assert.equal(removed.status, 200);
  assert.deepEqual(removed.body, { success: true });
  // The activities that record the deletion are rows of their own.
  const changes = (await changesSince(head)).entries.filter((e) => !e.table.startsWith("auditActivity"));
  assert.deepEqual(
    changes.map((e) => [e.table, e.operation]).sort(),
    [
      ["contact", "delete"],
      ["facetValue", "delete"],
    ],
    "the contact and its stored Type value leave every mirror",
  );
  assert.equal(changes.find((e) => e.table === "contact").rowId, contact.id);
  assert.equal((await call(owner, "GET", `/contacts/${contact.id}`)).status, 404);
  assert.ok(!(await call(owner, "GET", "/contacts?limit=5")).body.items.some((c) => c.id === contact.id));
  assert.equal(await count(), before + 1);
  assert.equal((await call(owner, "DELETE", `/contacts/${contact.id}`)).status, 404, "deleted once");
});

test("contacts of another workspace can be neither read, deleted nor summarised", async () => {
  const mine = (await call(owner, "POST", "/contacts", {})).body;
  const created = await call(operator, "POST", "/auth/organization/create", { name: "Other Co", slug: "other-co" });
  assert.equal(created.status, 200);
  await call(operator, "POST", "/auth/organization/set-active", { organizationId: created.body.id });
  for (const [method, path] of [
    ["GET", `/contacts/${mine.id}`],
    ["DELETE", `/contacts/${mine.id}`],
    ["POST", `/contacts/${mine.id}/generate-summary`],
  ])
    assert.equal((await call(operator, method, path)).status, 404, `${method} ${path}`);
  assert.equal((await call(owner, "GET", `/contacts/${mine.id}`)).status, 200);
  assert.equal((await call(undefined, "POST", "/contacts", {})).status, 401);
});

test("a summary is queued, then written from the contact's own records a moment later", async () => {
  const contact = (await call(owner, "POST", "/contacts", {})).body;
  await call(owner, "POST", "/facets/values/batch", {
    targetObjectId: contact.id,
    targetObjectType: "contact",
    values: [
      { facetDefinitionId: fields.first_name, valueText: "Tomás" },
      { facetDefinitionId: fields.last_name, valueText: "<img src=x onerror=alert(1)>" },
      { facetDefinitionId: fields.type, valueText: "lead" },
    ],
  });
  const queued = await call(owner, "POST", `/contacts/${contact.id}/generate-summary`);
  assert.equal(queued.status, 200);
  assert.deepEqual(queued.body, { success: true });
  const right = (await call(owner, "GET", `/contacts/${contact.id}`)).body;
  assert.equal(right.aiSummary, null, "not written at once");
  assert.equal(right.contactAgentStatus, "queued");

  let summary = null;
  for (let i = 0; i < 50 && !summary; i++) {
    await sleep(100);
    summary = (await call(owner, "GET", `/contacts/${contact.id}`)).body.aiSummary;
  }
  assert.ok(summary, "written within five seconds");
  assert.match(summary, /^\*\*Tomás \\<img src=x onerror=alert\(1\)\\>\*\*/, "the name, its markup escaped");
  assert.match(summary, /- Type: Lead/);
  assert.match(summary, /No conversations, notes, opportunities or open tasks yet\./);
  const after = (await call(owner, "GET", `/contacts/${contact.id}`)).body;
  assert.equal(after.contactAgentStatus, "idle");
  assert.ok(after.contactAgentLastRunAt);

  assert.equal((await call(owner, "POST", "/contacts/ct_nobody/generate-summary")).status, 404);
  assert.equal((await call(owner, "POST", `/contacts/${contact.id}/generate-summary`, { now: true })).status, 400);
});

test("a demo contact's summary tells its conversations, opportunities and tasks", async () => {
  const avery = (await call(owner, "GET", "/contacts?limit=100")).body.items.find((c) => c.firstName === "Avery");
  assert.equal((await call(owner, "POST", `/contacts/${avery.id}/generate-summary`)).status, 200);
  let summary = avery.aiSummary;
  for (let i = 0; i < 50 && summary === avery.aiSummary; i++) {
    await sleep(100);
    summary = (await call(owner, "GET", `/contacts/${avery.id}`)).body.aiSummary;
  }
  for (const part of [
    "**Avery Collins**",
    "- Company: Collins Roofing",
    "**Recent messages**",
    "Call from the contact",
    "**Opportunities**",
    "- Knee rehabilitation",
    "**Open tasks**",
  ])
    assert.ok(summary.includes(part), `${part} in:\n${summary}`);
});

test("a call or text with a contact moves its last interaction forward", async () => {
  const started = Date.now();
  // The agent answers whatever the hour, so the last step of the exchange falls on now.
  const sms = await call(undefined, "POST", "/dev/simulate", {
    kind: "inbound_sms",
    workspaceId: ws,
    outcome: "respond",
  });
  assert.equal(sms.status, 200);
  const contact = (await call(owner, "GET", `/contacts/${sms.body.contactId}`)).body;
  const at = new Date(contact.lastInteractionAt).getTime();
  assert.ok(at >= started - 1000, `${contact.lastInteractionAt} is now`);
  const value = valueOf(contact, "last_interaction");
  assert.equal(value.valueDateTime, contact.lastInteractionAt, "read like every other field");
  const refused = await call(owner, "POST", "/facets/values/batch", {
    targetObjectId: contact.id,
    targetObjectType: "contact",
    values: [{ facetDefinitionId: fields.last_interaction, valueDateTime: "2020-01-01T00:00:00Z" }],
  });
  assert.equal(refused.status, 403, "members cannot set it");
});
