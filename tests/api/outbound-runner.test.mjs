// The campaign runner seen from outside: a published outbound reaches its
// matching contacts by text through the carrier, skips a blocked one, counts
// what happened in its figures, and turns a contact's answer into a reply in
// its conversation.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { randomUUID } from "node:crypto";
import { startService } from "../support/service.mjs";

// A workspace of its own, outside the demo's pace: the runner sends as soon as it passes.
let svc, owner, workspaceId, fields;
before(async () => {
  svc = await startService({ apiPort: 14461, appPort: 14361 });
  owner = await svc.signIn("operator@example.com");
  const org = await ok("POST", "/auth/organization/create", {
    name: "Runner Workspace",
    slug: `runner-${randomUUID()}`,
  });
  await ok("POST", "/auth/organization/set-active", { organizationId: org.id });
  workspaceId = (await ok("GET", "/auth/get-session")).session.activeOrganizationId;
  fields = await ok("GET", "/facets?targetObjectType=contact");
});
after(() => svc?.stop());

async function ok(method, path, body) {
  const res = await svc.request(method, path, { cookie: owner, body });
  assert.equal(res.status, 200, `${method} ${path} ${JSON.stringify(body)} → ${JSON.stringify(res.body)}`);
  return res.body;
}
const field = (key) => fields.find((f) => f.key === key);
async function newContact(firstName, phone) {
  const contact = await ok("POST", "/contacts", {});
  await ok("POST", "/facets/values/batch", {
    targetObjectType: "contact",
    targetObjectId: contact.id,
    values: [
      { facetDefinitionId: field("first_name").id, valueText: firstName },
      { facetDefinitionId: field("phone").id, valueText: phone },
    ],
  });
  return contact.id;
}
async function eventually(read, check, what, ms = 10_000) {
  const end = Date.now() + ms;
  for (;;) {
    const value = await read();
    if (check(value)) return value;
    if (Date.now() > end) assert.fail(`${what}: still ${JSON.stringify(value)}`);
    await new Promise((r) => setTimeout(r, 200));
  }
}
const breakdownOf = async (id) =>
  Object.fromEntries((await ok("GET", `/outbounds/${id}/stats/status-breakdown`)).map((b) => [b.status, b.count]));
const todayIn = (timeZone) => new Intl.DateTimeFormat("en-CA", { timeZone }).format(new Date());

test("a published outbound texts its matching contacts, skips a blocked one and counts it all", async () => {
  const offers = await ok("GET", "/channels/phone/numbers/available?country=US&limit=1");
  const number = await ok("POST", "/channels/phone/numbers/purchase", { phoneNumber: offers[0].phoneNumber });
  await newContact("Runnerbee", "+14157651001");
  await newContact("Runnerbee", "+14157651002");
  const blocked = await newContact("Runnerbee", "+14157651003");
  const other = await newContact("Someone", "+14157651004");
  await ok("POST", "/channels/suppressions", { channelType: "phone", identifier: "+14157651003", reason: "manual" });

  const outbound = await ok("POST", "/outbounds", { prompt: "Invite our regulars to the spring tasting" });
  await ok("PATCH", `/outbounds/${outbound.id}`, {
    contactFilters: {
      filters: [{ facetDefinitionId: field("first_name").id, operator: "eq", value: "Runnerbee" }],
      logic: "and",
      mode: "manual",
    },
  });
  await ok("POST", `/outbounds/${outbound.id}/senders`, {
    type: "phone",
    channelPhoneNumberId: number.id,
    channelPreference: "sms_only",
  });
  const empty = await ok("GET", `/outbounds/${outbound.id}/stats`);
  assert.deepEqual(
    empty,
    { totalRecipients: 0, contacted: 0, responded: 0, meetingsBooked: 0 },
    "a draft sends nothing",
  );
  await ok("PATCH", `/outbounds/${outbound.id}`, { status: "published" });

  const breakdown = await eventually(
    () => breakdownOf(outbound.id),
    (b) => b.in_progress === 2 && b.skipped === 1,
    "the runner's first step",
  );
  assert.deepEqual(breakdown, { in_progress: 2, skipped: 1 });
  assert.deepEqual(await ok("GET", `/outbounds/${outbound.id}/stats`), {
    totalRecipients: 3,
    contacted: 2,
    responded: 0,
    meetingsBooked: 0,
  });
  const all = await ok("GET", "/outbounds/stats");
  assert.deepEqual(all, { totalRecipients: 3, contacted: 2, responded: 0, skipped: 1, meetingsBooked: 0 });
  assert.deepEqual(await ok("GET", `/outbounds/${outbound.id}/stats/daily`), [
    { date: todayIn("America/Toronto"), count: 2 },
  ]);

  // Each text went out through the carrier, as a member's reply does, from the outbound's number.
  const conversations = await ok("GET", `/outbounds/${outbound.id}/conversations`);
  assert.equal(conversations.length, 2);
  assert.ok(!conversations.some((c) => c.contactId === blocked || c.contactId === other));
  for (const conversation of conversations) {
    const [message] = await eventually(
      () => ok("GET", `/conversations/${conversation.id}/messages`),
      (m) => m[0]?.smsMessage?.status === "delivered",
      "the carrier's delivery",
    );
    assert.equal(message.role, "agent");
    assert.equal(message.smsMessage.fromNumber, number.phoneNumber);
    assert.match(message.smsMessage.messageBody, /^Hi Runnerbee, I'm reaching out about /);
  }

  // A contact answers: the outbound counts the reply and the meeting, and the agent answers in the conversation.
  const answered = await ok("POST", "/dev/simulate", {
    kind: "outbound_reply",
    workspaceId,
    outboundId: outbound.id,
    outcome: "meeting",
  });
  assert.deepEqual(await ok("GET", `/outbounds/${outbound.id}/stats`), {
    totalRecipients: 3,
    contacted: 2,
    responded: 1,
    meetingsBooked: 1,
  });
  assert.deepEqual(await breakdownOf(outbound.id), { completed: 1, in_progress: 1, skipped: 1 });
  const thread = await ok("GET", `/conversations/${answered.conversationId}/messages`);
  assert.deepEqual(
    thread.map((m) => m.role),
    ["agent", "contact", "agent"],
  );
});

test("unpublishing stops the outbound before its next step, and unknown outbounds have no figures", async () => {
  const outbound = await ok("POST", "/outbounds", { prompt: "Tell our regulars about the late opening" });
  await ok("PATCH", `/outbounds/${outbound.id}`, {
    contactFilters: {
      filters: [{ facetDefinitionId: field("first_name").id, operator: "eq", value: "Runnerbee" }],
      logic: "and",
      mode: "manual",
    },
  });
  const offers = await ok("GET", "/channels/phone/numbers/available?country=US&limit=1");
  const number = await ok("POST", "/channels/phone/numbers/purchase", { phoneNumber: offers[0].phoneNumber });
  await ok("POST", `/outbounds/${outbound.id}/senders`, { type: "phone", channelPhoneNumberId: number.id });
  await ok("PATCH", `/outbounds/${outbound.id}`, { status: "published" });
  await ok("PATCH", `/outbounds/${outbound.id}`, { status: "draft" });
  await new Promise((r) => setTimeout(r, 3000));
  assert.equal((await ok("GET", `/outbounds/${outbound.id}/stats`)).contacted, 0);

  for (const path of ["/outbounds/ob_missing/stats", "/outbounds/ob_missing/stats/daily"]) {
    const res = await svc.request("GET", path, { cookie: owner });
    assert.equal(res.status, 404, path);
  }
  assert.equal((await svc.request("GET", "/outbounds/stats")).status, 401, "only for members");
});
