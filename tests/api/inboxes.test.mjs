import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startService } from "../support/service.mjs";

// The demo workspace: its owner creates inboxes; its plain member is added to them in turn.
let svc, owner, member, users;
before(async () => {
  svc = await startService({ apiPort: 14391, appPort: 14291 });
  owner = await svc.signIn("demo@example.com");
  member = await svc.signIn("member@example.com");
  users = (await call(owner, "GET", "/workspace/users")).body;
});
after(() => svc?.stop());

const call = (cookie, method, path, body) => svc.request(method, path, { cookie, body });
const userOf = (email) => users.find((u) => u.email === email);
const createInbox = async (prompt = "Handle support questions about orders") => {
  const res = await call(owner, "POST", "/inboxes", { iconColor: "teal", iconName: "headset", prompt });
  assert.equal(res.status, 200, JSON.stringify(res.body));
  return res.body;
};
const freeNumber = async () => {
  const offers = await call(owner, "GET", "/channels/phone/numbers/available?country=US&limit=1");
  const { phoneNumber } = offers.body[0];
  const res = await call(owner, "POST", "/channels/phone/numbers/purchase", { phoneNumber });
  assert.equal(res.status, 200, JSON.stringify(res.body));
  return res.body.id;
};

test("creating an inbox makes its agent from the purpose and its creator an owner", async () => {
  const inbox = await createInbox("  Handle customer support inquiries about orders. Be kind.  ");
  assert.equal(inbox.name, "Customer support");
  assert.deepEqual([inbox.iconColor, inbox.iconName, inbox.status], ["teal", "headset", "active"]);
  assert.equal(inbox.agentTrafficPercent, 100);

  const agent = await call(owner, "GET", `/agents/${inbox.agentId}`);
  assert.equal(agent.body.prompt, "Handle customer support inquiries about orders. Be kind.");
  const members = (await call(owner, "GET", `/inboxes/${inbox.id}/members`)).body;
  assert.equal(members.length, 1);
  assert.equal(members[0].role, "owner");
  assert.equal(members[0].workspaceUser.email, "demo@example.com");

  const listed = (await call(member, "GET", "/inboxes")).body;
  assert.ok(listed.some((i) => i.id === inbox.id));
  const byAgent = (await call(owner, "GET", `/inboxes?agentId=${inbox.agentId}`)).body;
  assert.deepEqual(
    byAgent.map((i) => i.id),
    [inbox.id],
  );

  for (const body of [
    { prompt: "   " },
    { prompt: "Sales", iconColor: "brown" },
    { prompt: "Sales", iconName: "sparkles" },
    { prompt: "Sales", extra: 1 },
  ])
    assert.equal((await call(owner, "POST", "/inboxes", body)).status, 400, JSON.stringify(body));
  assert.equal((await call(owner, "GET", "/inboxes/inb_missing")).status, 404);
});

test("inbox updates are checked field by field and as a whole", async () => {
  const inbox = await createInbox();
  const patch = (body, who = owner) => call(who, "PATCH", `/inboxes/${inbox.id}`, body);
  const refused = [
    { agentTrafficPercent: 101 },
    { agentTrafficPercent: -5 },
    { agentTrafficPercent: 50.5 },
    { agentTrafficPercent: 95 }, // no forwarding number yet
    { agentTrafficPercent: 95, humanForwardingPhone: "5125550100" },
    { agentTrafficPercent: 95, humanForwardingPhone: "   " },
    { assignmentStrategy: "random" },
    { iconColor: "Blue" },
    { name: "   " },
    { failedTransferAutoReply: "yes" },
    { businessHours: { schedule: [{ day: 7, start: "09:00", end: "17:00" }] } },
    { businessHours: { schedule: [{ day: 1, start: "9:00", end: "17:00" }] } },
    { businessHours: [] },
    {},
  ];
  for (const body of refused) assert.equal((await patch(body)).status, 400, JSON.stringify(body));

  const hours = { schedule: [{ day: 1, start: "09:00", end: "17:00" }] };
  const saved = await patch({
    name: "  Support  ",
    agentTrafficPercent: 95,
    humanForwardingPhone: "+15125550111",
    assignmentStrategy: "load_balanced",
    businessHours: hours,
    failedTransferSmsMessage: "  ",
  });
  assert.equal(saved.status, 200, JSON.stringify(saved.body));
  assert.equal(saved.body.name, "Support");
  assert.deepEqual(saved.body.businessHours, hours);
  assert.equal(saved.body.failedTransferSmsMessage, null);
  // Clearing the number alone would leave the inbox below 100 % with nowhere to forward.
  assert.equal((await patch({ humanForwardingPhone: null })).status, 400);
  assert.equal(
    (await patch({ agentTrafficPercent: 100, humanForwardingPhone: null, businessHours: null })).status,
    200,
  );

  assert.equal((await patch({ name: "Mine" }, member)).status, 403, "not a member of the inbox");
});

test("receivers refuse numbers and addresses that are not free, and archiving can be undone", async () => {
  const inbox = await createInbox();
  const other = await createInbox("Sales questions");
  const add = (id, body) => call(owner, "POST", `/inboxes/${id}/receivers`, body);
  const numbers = (await call(owner, "GET", "/channels/phone/numbers")).body;
  const reserved = numbers.find((n) => n.reservedForAppointmentReminders);
  const inUse = numbers.find((n) => n.usage.inboxReceiver);
  const free = await freeNumber();

  assert.equal((await add(inbox.id, { type: "phone", channelPhoneNumberId: reserved.id })).status, 409);
  assert.equal((await add(inbox.id, { type: "phone", channelPhoneNumberId: inUse.id })).status, 409);
  assert.equal((await add(inbox.id, { type: "phone", channelPhoneNumberId: "cpn_nope" })).status, 400);
  assert.equal((await add(inbox.id, { type: "fax", channelPhoneNumberId: free })).status, 400);
  const phone = await add(inbox.id, { type: "phone", channelPhoneNumberId: free, channelPreference: "sms_only" });
  assert.equal(phone.status, 200, JSON.stringify(phone.body));
  assert.equal(phone.body.channelPreference, "sms_only");
  assert.equal((await add(other.id, { type: "phone", channelPhoneNumberId: free })).status, 409, "taken");

  const domains = (await call(owner, "GET", "/channels/email/domains")).body;
  const verified = domains.find((d) => d.status === "verified");
  const pending = await call(owner, "POST", "/channels/email/domains", { domain: "not-yet-verified.example" });
  const email = (prefix, domain = verified) => ({
    type: "email",
    channelEmailDomainId: domain.id,
    emailAddress: `${prefix}@${domain.domain}`,
    fromName: "  Support ",
  });
  assert.equal((await add(inbox.id, email("help", pending.body))).status, 409, "unverified domain");
  assert.equal((await add(inbox.id, { ...email("help"), emailAddress: "help@elsewhere.example" })).status, 400);
  assert.equal((await add(inbox.id, { ...email("help"), emailAddress: "@" + verified.domain })).status, 400);
  const mail = await add(inbox.id, email("Help"));
  assert.equal(mail.status, 200, JSON.stringify(mail.body));
  assert.equal(mail.body.emailAddress, `help@${verified.domain}`);
  assert.equal(mail.body.fromName, "Support");
  assert.equal((await add(other.id, email("HELP"))).status, 409, "address taken, case aside");

  const base = `/inboxes/${inbox.id}/receivers/${phone.body.id}`;
  assert.equal(
    (await call(owner, "PATCH", base, { channelPreference: "voice_only" })).body.channelPreference,
    "voice_only",
  );
  assert.equal((await call(owner, "PATCH", base, { channelPreference: "fax" })).status, 400);
  const renamed = await call(owner, "PATCH", `/inboxes/${inbox.id}/receivers/${mail.body.id}`, { fromName: "" });
  assert.equal(renamed.body.fromName, null);

  const archived = await call(owner, "POST", `${base}/archive`);
  assert.equal(archived.body.status, "archiving");
  assert.ok(archived.body.archivingStartedAt);
  assert.equal((await call(owner, "POST", `${base}/archive`)).status, 409);
  // The number stays the inbox's through the grace period.
  assert.equal((await add(other.id, { type: "phone", channelPhoneNumberId: free })).status, 409);
  const back = await call(owner, "POST", `${base}/unarchive`);
  assert.equal(back.body.status, "active");
  assert.equal(back.body.archivingStartedAt, null);
  assert.equal((await call(owner, "POST", `${base}/unarchive`)).status, 409);
  assert.equal((await call(member, "POST", `${base}/archive`)).status, 403);
  assert.equal((await call(owner, "POST", `/inboxes/${other.id}/receivers/${phone.body.id}/archive`)).status, 404);
});

test("only inbox owners archive and unarchive an inbox", async () => {
  const inbox = await createInbox();
  const path = (what) => `/inboxes/${inbox.id}/${what}`;
  await call(owner, "POST", path("members"), { workspaceUserId: userOf("member@example.com").id, role: "admin" });
  assert.equal((await call(member, "POST", path("archive"))).status, 403, "an admin cannot");
  const archived = await call(owner, "POST", path("archive"));
  assert.equal(archived.body.status, "archived");
  assert.ok(archived.body.archivedAt);
  assert.equal((await call(owner, "POST", path("archive"))).status, 409);
  assert.equal((await call(owner, "GET", "/inboxes?status=archived")).body.filter((i) => i.id === inbox.id).length, 1);
  const back = await call(owner, "POST", path("unarchive"));
  assert.equal(back.body.status, "active");
  assert.equal(back.body.archivedAt, null);
});

test("members: managed by owners and admins, owners kept, owner granted only by owners", async () => {
  const inbox = await createInbox();
  const base = `/inboxes/${inbox.id}/members`;
  const memberWu = userOf("member@example.com").id;
  const ownerRow = (await call(owner, "GET", base)).body[0];

  assert.equal((await call(member, "POST", base, { workspaceUserId: memberWu })).status, 403, "not a member yet");
  assert.equal((await call(owner, "POST", base, { workspaceUserId: "wu_nope" })).status, 400);
  assert.equal((await call(owner, "POST", base, { workspaceUserId: memberWu, role: "boss" })).status, 400);
  const added = await call(owner, "POST", base, { workspaceUserId: memberWu, role: "admin", canBeAssigned: false });
  assert.equal(added.status, 200, JSON.stringify(added.body));
  assert.equal(added.body.workspaceUser.displayName, "Milo Member");
  assert.equal(added.body.canBeAssigned, false);
  assert.equal((await call(owner, "POST", base, { workspaceUserId: memberWu })).status, 409, "already a member");

  // The admin may manage, but not make owners nor touch the owner.
  const self = `${base}/${added.body.id}`;
  assert.equal((await call(member, "PATCH", self, { role: "owner" })).status, 403);
  assert.equal((await call(member, "PATCH", `${base}/${ownerRow.id}`, { role: "member" })).status, 409);
  assert.equal((await call(member, "DELETE", `${base}/${ownerRow.id}`)).status, 409);
  assert.equal((await call(member, "PATCH", self, { canBeAssigned: true })).body.canBeAssigned, true);
  assert.equal((await call(owner, "PATCH", self, { role: "member" })).body.role, "member");
  // A plain member manages nothing, not even themselves.
  assert.equal((await call(member, "PATCH", self, { role: "admin" })).status, 403);
  assert.equal((await call(member, "DELETE", self)).status, 403);

  assert.equal((await call(owner, "DELETE", self)).status, 200);
  assert.deepEqual(
    (await call(owner, "GET", base)).body.map((m) => m.id),
    [ownerRow.id],
  );
  const again = await call(owner, "POST", base, { workspaceUserId: memberWu, role: "owner" });
  assert.equal(again.status, 200, "a removed member can be added back, and an owner can grant owner");
  assert.equal((await call(owner, "DELETE", `${base}/${again.body.id}`)).status, 409, "owners are never removed");
});

test("the demo workspace answers on Support by phone and SMS and on Sales by e-mail", async () => {
  const inboxes = (await call(member, "GET", "/inboxes")).body;
  const byName = (name) => inboxes.find((i) => i.name === name);
  const support = byName("Support");
  const sales = byName("Sales");
  assert.ok(support && sales);
  assert.notEqual(support.agentId, sales.agentId, "one agent per inbox");
  for (const inbox of [support, sales]) assert.ok(inbox.businessHours.schedule.length > 0);

  const [supportReceivers, salesReceivers] = await Promise.all(
    [support, sales].map(async (i) => (await call(member, "GET", `/inboxes/${i.id}/receivers`)).body),
  );
  assert.deepEqual(
    supportReceivers.map((r) => [r.type, r.channelPreference]),
    [["phone", "sms_and_voice"]],
  );
  assert.deepEqual(
    salesReceivers.map((r) => r.type),
    ["email"],
  );
  const salesMembers = (await call(member, "GET", `/inboxes/${sales.id}/members`)).body;
  assert.deepEqual(salesMembers.map((m) => [m.workspaceUser.email, m.role]).sort(), [
    ["demo@example.com", "owner"],
    ["member@example.com", "admin"],
  ]);
});
