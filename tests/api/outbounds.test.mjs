// Outbound campaigns: creation from a goal, their settings and who may change
// them, the numbers and addresses they send from, their members, and targets
// described in words.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { randomUUID } from "node:crypto";
import { startService } from "../support/service.mjs";

const LEASE_GOAL =
  "Follow up with customers whose leases are expiring in the next 90 days to schedule a test drive for the new models";
const DOMAIN = "demo-workspace.example";

// The demo workspace: its owner and its plain member.
let svc, owner, member, users, contactFields;
before(async () => {
  svc = await startService({ apiPort: 14457, appPort: 14357 });
  owner = await svc.signIn("demo@example.com");
  member = await svc.signIn("member@example.com");
  users = (await call(owner, "GET", "/workspace/users")).body;
  contactFields = (await call(owner, "GET", "/facets?targetObjectType=contact")).body;
});
after(() => svc?.stop());

const call = (cookie, method, path, body, headers = {}) => svc.request(method, path, { cookie, body, headers });
const ok = async (cookie, method, path, body) => {
  const res = await call(cookie, method, path, body);
  assert.equal(res.status, 200, `${method} ${path} ${JSON.stringify(body)} → ${JSON.stringify(res.body)}`);
  return res.body;
};
const userOf = (email) => users.find((u) => u.email === email);
const fieldOf = (label) => contactFields.find((f) => f.label === label);
const createOutbound = (cookie = owner, prompt = "Reach out to VIP customers to offer an upgrade") =>
  ok(cookie, "POST", "/outbounds", { prompt });
const freeNumber = async () => {
  const offers = await ok(owner, "GET", "/channels/phone/numbers/available?country=US&limit=1");
  return (await ok(owner, "POST", "/channels/phone/numbers/purchase", { phoneNumber: offers[0].phoneNumber })).id;
};

// The change-log position now, and the rows each table gained since a position.
async function logHead(cookie) {
  for (let cursor = 0; ;) {
    const page = (await call(cookie, "GET", `/sync?cursor=${cursor}&limit=1000`)).body;
    cursor = page.cursor;
    if (!page.hasMore) return cursor;
  }
}
async function rowsSince(cookie, cursor) {
  const rows = {};
  for (;;) {
    const page = (await call(cookie, "GET", `/sync?cursor=${cursor}&limit=1000`)).body;
    for (const e of page.entries) (rows[e.table] ??= new Map()).set(e.rowId, e.data);
    cursor = page.cursor;
    if (!page.hasMore) return rows;
  }
}

describe("creating an outbound", () => {
  test("makes its agent, its owner and its statistics from the goal, once for a retried request", async () => {
    const head = await logHead(owner);
    const key = randomUUID();
    const create = () => call(owner, "POST", "/outbounds", { prompt: `  ${LEASE_GOAL}  ` }, { "idempotency-key": key });
    const first = await create();
    assert.equal(first.status, 200, JSON.stringify(first.body));
    const outbound = first.body;
    assert.equal(outbound.name, "Leases expiring in the next 90 days");
    assert.equal(outbound.status, "draft");
    assert.deepEqual(outbound.createdByWorkspaceUser, {
      displayName: userOf("demo@example.com").displayName,
      email: "demo@example.com",
    });
    // A new outbound already targets what its goal describes: "customers" is the Type option.
    const type = fieldOf("Type");
    assert.deepEqual(outbound.contactFilters, {
      prompt: LEASE_GOAL,
      filters: [{ facetDefinitionId: type.id, operator: "eq", value: "customer" }],
      logic: "and",
      mode: "prompt",
    });
    assert.equal((await ok(owner, "GET", `/agents/${outbound.agentId}`)).prompt, LEASE_GOAL);

    const again = await create();
    assert.equal(again.status, 200);
    assert.equal(again.headers["idempotent-replayed"], "true");
    assert.equal(again.body.id, outbound.id);

    const rows = await rowsSince(owner, head);
    assert.equal(rows.outbound?.size, 1);
    assert.equal(rows.agent?.size, 1);
    assert.deepEqual(
      [...rows.outboundMember.values()].map((m) => [m.outboundId, m.workspaceUserId, m.role]),
      [[outbound.id, userOf("demo@example.com").id, "owner"]],
    );
    const [stats] = [...rows.outboundStat.values()];
    assert.equal(rows.outboundStat.size, 1);
    assert.equal(stats.outboundId, outbound.id);
    assert.equal(stats.totalRecipients, 0);

    const members = await ok(owner, "GET", `/outbounds/${outbound.id}/members`);
    assert.deepEqual(
      members.map((m) => [m.role, m.workspaceUser.email]),
      [["owner", "demo@example.com"]],
    );
  });

  test("lists outbounds newest first with their creators, and refuses a blank goal", async () => {
    const older = await createOutbound(owner, "Contact customers affected by the recent recall");
    const newer = await createOutbound(member, "Reach out to customers who are due for their next service");
    const listed = await ok(owner, "GET", "/outbounds");
    const ids = listed.map((o) => o.id);
    assert.ok(ids.indexOf(newer.id) < ids.indexOf(older.id));
    assert.equal(listed.find((o) => o.id === newer.id).createdByWorkspaceUser.email, "member@example.com");
    assert.deepEqual(
      (await ok(owner, "GET", `/outbounds?agentId=${older.agentId}`)).map((o) => o.id),
      [older.id],
    );
    assert.ok((await ok(owner, "GET", "/outbounds?status=archived")).every((o) => o.status === "archived"));
    assert.equal((await ok(member, "GET", `/outbounds/${older.id}`)).name, "Affected by the recent recall");

    const missing = await call(owner, "GET", "/outbounds/ob_missing");
    assert.deepEqual([missing.status, missing.body.message], [404, "Outbound not found"]);
    const blank = await call(owner, "POST", "/outbounds", { prompt: "   " });
    assert.deepEqual([blank.status, blank.body.message], [400, "Please describe your outreach goal"]);
    for (const body of [{}, { prompt: 5 }, { prompt: "Sales", name: "Mine" }])
      assert.equal((await call(owner, "POST", "/outbounds", body)).status, 400, JSON.stringify(body));
  });
});

describe("outbound settings", () => {
  test("each setting is checked, and a refusal names its field", async () => {
    const outbound = await createOutbound();
    const type = fieldOf("Type");
    const firstName = fieldOf("First Name");
    const opportunityField = (await ok(owner, "GET", "/facets?targetObjectType=opportunity"))[0];
    const filters = (...list) => ({ filters: list, logic: "and", mode: "manual" });
    const refused = [
      [{ name: "   " }, "name"],
      [{ name: 7 }, "name"],
      [{ status: "archived" }, "status"],
      [{ status: "live" }, "status"],
      [{ cadence: { maxTouches: 0, period: "week" } }, "cadence"],
      [{ cadence: { maxTouches: 51, period: "week" } }, "cadence"],
      [{ cadence: { maxTouches: 3, period: "year" } }, "cadence"],
      [{ cadence: "3 per week" }, "cadence"],
      [{ autoAddContacts: "hourly" }, "autoAddContacts"],
      [{ assignmentStrategy: "load_balanced" }, "assignmentStrategy"],
      [{ allowUnsubscribe: "yes" }, "allowUnsubscribe"],
      [{ scheduledAt: "tomorrow" }, "scheduledAt"],
      [{ scheduledAt: "2026-03-04T09:00" }, "scheduledAt"],
      [{ businessHours: { schedule: [{ day: 7, start: "09:00", end: "17:00" }] } }, "businessHours"],
      [{ contactFilters: [] }, "contactFilters"],
      [{ contactFilters: { logic: "and" } }, "contactFilters"],
      [{ contactFilters: { ...filters(), logic: "xor" } }, "contactFilters"],
      [{ contactFilters: { ...filters(), mode: "auto" } }, "contactFilters"],
      [{ contactFilters: { ...filters(), audience: "all" } }, "contactFilters"],
      [{ contactFilters: filters({ facetDefinitionId: "fd_missing", operator: "eq", value: "x" }) }, "contactFilters"],
      [
        { contactFilters: filters({ facetDefinitionId: opportunityField.id, operator: "eq", value: "x" }) },
        "contactFilters",
      ],
      [{ contactFilters: filters({ facetDefinitionId: type.id, operator: "gt", value: "lead" }) }, "contactFilters"],
      [
        { contactFilters: filters({ facetDefinitionId: type.id, operator: "between", value: "lead" }) },
        "contactFilters",
      ],
      [
        { contactFilters: filters({ facetDefinitionId: type.id, operator: "eq", value: "lead", not: 1 }) },
        "contactFilters",
      ],
      [{ contactFilters: filters({ facetDefinitionId: firstName.id, operator: "like", value: 5 }) }, "contactFilters"],
      [{ color: "red" }, "color"],
      [{}, "Nothing to change"],
    ];
    for (const [body, field] of refused) {
      const res = await call(owner, "PATCH", `/outbounds/${outbound.id}`, body);
      assert.equal(res.status, 400, JSON.stringify(body));
      assert.ok(res.body.message.includes(field), `${JSON.stringify(body)}: ${res.body.message}`);
    }
    assert.equal((await ok(owner, "GET", `/outbounds/${outbound.id}`)).updatedAt, outbound.updatedAt);

    const manual = {
      prompt: "VIP customers",
      filters: [
        { facetDefinitionId: type.id, operator: "in", value: ["lead", "customer"] },
        { facetDefinitionId: firstName.id, operator: "like", value: "a" },
      ],
      logic: "or",
      mode: "manual",
    };
    const saved = await ok(owner, "PATCH", `/outbounds/${outbound.id}`, {
      name: "  Spring upgrades  ",
      contactFilters: manual,
      autoAddContacts: "weekly",
      cadence: { maxTouches: 3, period: "month" },
      allowUnsubscribe: false,
      scheduledAt: "2030-05-01T09:00:00+02:00",
      businessHours: { schedule: [{ day: 1, start: "09:00", end: "17:00" }] },
      assignmentStrategy: "contact_owner_round_robin",
    });
    assert.equal(saved.name, "Spring upgrades");
    assert.deepEqual(saved.contactFilters, manual);
    assert.deepEqual(saved.cadence, { maxTouches: 3, period: "month" });
    assert.equal(saved.scheduledAt, "2030-05-01T07:00:00.000Z");
    assert.deepEqual(
      [saved.autoAddContacts, saved.allowUnsubscribe, saved.assignmentStrategy],
      ["weekly", false, "contact_owner_round_robin"],
    );
    // The stored target counts the same contacts the contact list does.
    const count = await ok(
      owner,
      "GET",
      `/contacts/count?facetFilters=${encodeURIComponent(JSON.stringify(manual.filters))}&facetFilterLogic=or`,
    );
    assert.ok(count.count > 0);
    const cleared = await ok(owner, "PATCH", `/outbounds/${outbound.id}`, {
      contactFilters: null,
      cadence: null,
      scheduledAt: null,
    });
    assert.deepEqual([cleared.contactFilters, cleared.cadence, cleared.scheduledAt], [null, null, null]);

    // Publishing starts the clock once and drops a schedule it has carried out.
    await ok(owner, "PATCH", `/outbounds/${outbound.id}`, { scheduledAt: "2030-05-01T09:00:00Z" });
    const live = await ok(owner, "PATCH", `/outbounds/${outbound.id}`, { status: "published" });
    assert.equal(live.status, "published");
    assert.ok(live.startedAt);
    assert.equal(live.scheduledAt, null);
    await ok(owner, "PATCH", `/outbounds/${outbound.id}`, { status: "draft" });
    const again = await ok(owner, "PATCH", `/outbounds/${outbound.id}`, { status: "published" });
    assert.equal(again.startedAt, live.startedAt);
  });

  test("only the creator changes a draft; publishing and archiving are the creator's, owners' and admins'", async () => {
    // The plain member creates; the workspace's owner is not this outbound's creator.
    const mine = (await createOutbound(member)).id;
    const theirs = (await createOutbound(owner)).id;
    const settings = { name: "Renamed" };
    const steps = [
      // [who, what, path, body, status, message]
      [member, "PATCH", mine, settings, 200],
      [owner, "PATCH", mine, settings, 403, "Only the creator can edit this outbound"],
      [owner, "POST", `${mine}/generate-filters`, { prompt: "Leads" }, 403, "Only the creator can edit this outbound"],
      [
        owner,
        "POST",
        `${mine}/senders`,
        { type: "phone", channelPhoneNumberId: "pn_x" },
        403,
        "Only the creator can edit this outbound",
      ],
      [owner, "PATCH", mine, { status: "published" }, 200], // a workspace owner publishes
      [member, "PATCH", mine, settings, 409, "Unpublish to make changes"],
      [member, "POST", `${mine}/generate-filters`, { prompt: "Leads" }, 409, "Unpublish to make changes"],
      [member, "PATCH", mine, { status: "draft" }, 200],
      [member, "POST", `${mine}/archive`, undefined, 200],
      [member, "POST", `${mine}/archive`, undefined, 409],
      [member, "PATCH", mine, settings, 409, "Unarchive to make changes"],
      [member, "PATCH", mine, { status: "published" }, 409],
      [owner, "POST", `${mine}/unarchive`, undefined, 200],
      [member, "PATCH", mine, settings, 200], // unarchived as a draft
      [member, "PATCH", theirs, { status: "published" }, 403],
      [member, "POST", `${theirs}/archive`, undefined, 403],
      [member, "PATCH", theirs, settings, 403, "Only the creator can edit this outbound"],
      [member, "POST", `${theirs}/members`, { workspaceUserId: userOf("member@example.com").id }, 403],
    ];
    for (const [who, method, path, body, status, message] of steps) {
      const res = await call(who, method, `/outbounds/${path}`, body);
      const label = `${who === owner ? "owner" : "member"} ${method} ${path} ${JSON.stringify(body)}`;
      assert.equal(res.status, status, `${label} → ${JSON.stringify(res.body)}`);
      if (message) assert.equal(res.body.message, message, label);
    }
    const after = await ok(member, "GET", `/outbounds/${mine}`);
    assert.deepEqual([after.status, after.archivedAt, after.name], ["draft", null, "Renamed"]);
  });
});

describe("outbound senders", () => {
  test("a number or address is taken by one inbox or outbound at a time", async () => {
    const outbound = await createOutbound();
    const other = await createOutbound();
    const inbox = await ok(owner, "POST", "/inboxes", { prompt: "Answer questions about orders" });
    const [free, inboxNumber, reserved] = [await freeNumber(), await freeNumber(), await freeNumber()];
    await ok(owner, "POST", `/inboxes/${inbox.id}/receivers`, { type: "phone", channelPhoneNumberId: inboxNumber });
    await ok(owner, "POST", `/channels/phone/numbers/${reserved}/toggle-appointment-reminder`);
    await ok(owner, "POST", `/inboxes/${inbox.id}/receivers`, {
      type: "email",
      channelEmailDomainId: (await ok(owner, "GET", "/channels/email/domains")).find((d) => d.domain === DOMAIN).id,
      emailAddress: `orders@${DOMAIN}`,
    });
    const domainId = (await ok(owner, "GET", "/channels/email/domains")).find((d) => d.domain === DOMAIN).id;
    const add = (id, body) => call(owner, "POST", `/outbounds/${id}/senders`, body);
    const phone = (channelPhoneNumberId, extra = {}) => ({ type: "phone", channelPhoneNumberId, ...extra });
    const email = (fromEmail, extra = {}) => ({
      type: "email",
      channelEmailDomainId: domainId,
      fromEmail,
      fromName: "Sales",
      ...extra,
    });

    const sender = await add(outbound.id, phone(free));
    assert.equal(sender.status, 200, JSON.stringify(sender.body));
    assert.deepEqual([sender.body.channelPreference, sender.body.status], ["sms_and_voice", "active"]);
    const mail = await add(outbound.id, email(`Sales.Team@${DOMAIN}`));
    assert.equal(mail.status, 200, JSON.stringify(mail.body));
    assert.equal(mail.body.fromEmail, `Sales.Team@${DOMAIN}`);

    const refused = [
      [phone(free), 409, "This phone number is already used by an outbound"],
      [phone(inboxNumber), 409, "This phone number is already used by an inbox"],
      [phone(reserved), 409, "This phone number is reserved for appointment reminders"],
      [phone(await freeNumber(), { channelPreference: "fax" }), 400],
      [email(`sales.team@${DOMAIN}`), 409, "This email address is already used by another outbound"],
      [email(`orders@${DOMAIN}`), 409, "This email address is already used by an inbox"],
      [email(`sales+news@${DOMAIN}`), 400, "Invalid email prefix"],
      [email("sales@elsewhere.example"), 400],
      [{ type: "fax" }, 400],
    ];
    for (const [body, status, message] of refused) {
      const res = await add(other.id, body);
      assert.equal(res.status, status, `${JSON.stringify(body)} → ${JSON.stringify(res.body)}`);
      if (message) assert.equal(res.body.message, message);
    }
    const check = await ok(owner, "GET", `/channels/check-email?emailAddress=sales.team@${DOMAIN}`);
    assert.deepEqual(check, { available: false, usedBy: "outbound" });

    const edited = await ok(owner, "PATCH", `/outbounds/${outbound.id}/senders/${sender.body.id}`, {
      channelPreference: "sms_only",
    });
    assert.equal(edited.channelPreference, "sms_only");
    const renamed = await ok(owner, "PATCH", `/outbounds/${outbound.id}/senders/${mail.body.id}`, { fromName: "  " });
    assert.equal(renamed.fromName, null);
    const archived = await ok(owner, "POST", `/outbounds/${outbound.id}/senders/${sender.body.id}/archive`);
    assert.equal(archived.status, "archiving");
    assert.ok(archived.archivingStartedAt);
    assert.equal(
      (await call(owner, "POST", `/outbounds/${outbound.id}/senders/${sender.body.id}/archive`)).status,
      409,
    );
    // Still held while archiving: the agent answers replies on it for seven more days.
    assert.equal((await add(other.id, phone(free))).status, 409);
    assert.equal((await call(owner, "POST", `/outbounds/${other.id}/senders/${sender.body.id}/archive`)).status, 404);
    const senders = await ok(member, "GET", `/outbounds/${outbound.id}/senders`);
    assert.deepEqual(senders.map((s) => s.status).sort(), ["active", "archiving"]);
  });
});

describe("outbound members", () => {
  test("owners add and remove members; an owner stays", async () => {
    const outbound = await createOutbound();
    const memberUser = userOf("member@example.com");
    const added = await ok(owner, "POST", `/outbounds/${outbound.id}/members`, { workspaceUserId: memberUser.id });
    assert.deepEqual([added.role, added.workspaceUser.email], ["member", "member@example.com"]);
    const members = await ok(member, "GET", `/outbounds/${outbound.id}/members`);
    const ownerMember = members.find((m) => m.role === "owner");
    const steps = [
      [owner, "POST", "members", { workspaceUserId: memberUser.id }, 409],
      [owner, "POST", "members", { workspaceUserId: "wu_missing" }, 400],
      [member, "DELETE", `members/${ownerMember.id}`, undefined, 403], // a plain member manages no one
      [member, "PATCH", "", { status: "published" }, 403], // nor publishes
      [owner, "DELETE", `members/${ownerMember.id}`, undefined, 409],
      [owner, "DELETE", `members/${added.id}`, undefined, 200],
      [owner, "DELETE", `members/${added.id}`, undefined, 404],
    ];
    for (const [who, method, path, body, status] of steps) {
      const res = await call(who, method, `/outbounds/${outbound.id}${path ? `/${path}` : ""}`, body);
      assert.equal(res.status, status, `${method} ${path} → ${JSON.stringify(res.body)}`);
    }
    assert.deepEqual(
      (await ok(owner, "GET", `/outbounds/${outbound.id}/members`)).map((m) => m.role),
      ["owner"],
    );
  });
});

describe("filters from a described target", () => {
  test("maps the words to the workspace's contact fields and their options", async () => {
    const lease = await ok(owner, "POST", "/facets", {
      key: "lease_expiration",
      label: "Lease Expiration Date",
      dataType: "date",
      targetObjectType: "contact",
    });
    const mileage = await ok(owner, "POST", "/facets", {
      key: "mileage",
      label: "Mileage",
      dataType: "number",
      targetObjectType: "contact",
    });
    const type = fieldOf("Type");
    const outbound = await createOutbound();
    const prompt = "Leads whose leases expire in the next 30 days with mileage over 50,000";
    const answer = await ok(owner, "POST", `/outbounds/${outbound.id}/generate-filters`, { prompt: `  ${prompt} ` });
    const day = (offset) => new Date(Date.now() + offset * 86400000).toISOString().slice(0, 10);
    assert.deepEqual(answer.contactFilters, {
      prompt,
      filters: [
        { facetDefinitionId: type.id, operator: "eq", value: "lead" },
        { facetDefinitionId: lease.id, operator: "gt", value: day(-1) },
        { facetDefinitionId: lease.id, operator: "lt", value: day(31) },
        { facetDefinitionId: mileage.id, operator: "gt", value: 50000 },
      ],
      logic: "and",
      mode: "prompt",
    });
    assert.equal(answer.createdByWorkspaceUser.email, "demo@example.com");
    // What it stored runs in the contact list's engine as it is.
    const count = await call(
      owner,
      "GET",
      `/contacts/count?facetFilters=${encodeURIComponent(JSON.stringify(answer.contactFilters.filters))}`,
    );
    assert.equal(count.status, 200, JSON.stringify(count.body));

    const nothing = await ok(owner, "POST", `/outbounds/${outbound.id}/generate-filters`, {
      prompt: "Everyone in Denver",
    });
    assert.deepEqual(nothing.contactFilters.filters, []);
    assert.equal(
      (await call(owner, "POST", `/outbounds/${outbound.id}/generate-filters`, { prompt: " " })).status,
      400,
    );
    assert.equal(
      (await call(owner, "POST", "/outbounds/ob_missing/generate-filters", { prompt: "Leads" })).status,
      404,
    );
  });
});

describe("the demo's outbounds", () => {
  test("one live with months behind it, one draft aimed by hand, one archived", async () => {
    const demo = (await ok(owner, "GET", "/outbounds")).filter(
      (o) => o.createdByWorkspaceUser?.email === "demo@example.com",
    );
    const byName = Object.fromEntries(demo.map((o) => [o.name, o]));
    const live = byName["Follow-up assessments"];
    assert.equal(live?.status, "published");
    const daily = await ok(owner, "GET", `/outbounds/${live.id}/stats/daily`);
    const days = daily.map((d) => d.date).sort();
    assert.ok(days.length >= 20, `${days.length} days of activity`);
    assert.ok(Date.parse(days[0]) < Date.now() - 60 * 86400000, `first touch on ${days[0]}`);
    const senders = await ok(owner, "GET", `/outbounds/${live.id}/senders`);
    assert.deepEqual(senders.map((x) => x.type).sort(), ["email", "phone"]);
    assert.equal((await ok(owner, "GET", `/outbounds/${live.id}/members`)).length, 2);

    const draft = byName["Instagram leads"];
    assert.deepEqual(
      [draft?.status, draft.contactFilters.mode, draft.contactFilters.filters.length],
      ["draft", "manual", 2],
    );
    const matching = await ok(
      owner,
      "GET",
      `/contacts/count?facetFilters=${encodeURIComponent(JSON.stringify(draft.contactFilters.filters))}`,
    );
    assert.ok(matching.count > 0);

    const archived = byName["Spring open house invitations"];
    assert.equal(archived?.status, "archived");
    assert.ok(archived.archivedAt);
  });
});
