import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startService } from "../support/service.mjs";

let svc, demo, member, operator;
before(async () => {
  svc = await startService({ apiPort: 14397, appPort: 14297 });
  demo = await svc.signIn("demo@example.com");
  member = await svc.signIn("member@example.com");
  operator = await svc.signIn("operator@example.com");
  const created = await svc.request("POST", "/auth/organization/create", {
    cookie: operator,
    body: { name: "Operator Lab", slug: "operator-lab-scheduling" },
  });
  await svc.request("POST", "/auth/organization/set-active", {
    cookie: operator,
    body: { organizationId: created.body.id },
  });
});
after(() => svc?.stop());

const call = (method, path, cookie = demo, body) => svc.request(method, path, { cookie, body });
const ok = async (method, path, body, cookie = demo) => {
  const res = await call(method, path, cookie, body);
  assert.equal(res.status, 200, `${method} ${path}: ${JSON.stringify(res.body)}`);
  return res.body;
};
const users = async (cookie = demo) =>
  (await ok("GET", "/workspace/users", undefined, cookie)).filter((u) => u.status === "active");
const newType = async (over = {}, cookie = demo) => {
  const [advisor] = await users(cookie);
  return ok(
    "POST",
    "/appointments/types",
    {
      title: "Test type",
      slug: `t-${Math.random().toString(36).slice(2, 8)}`,
      duration: 30,
      color: "blue",
      advisorWorkspaceUserIds: [advisor.id],
      ...over,
    },
    cookie,
  );
};

test("a created type carries its one advisor and the defaults, and its slug stays unique", async () => {
  const [advisor] = await users();
  const type = await newType({ slug: "unique-one", description: "  First visit  " });
  assert.equal(type.status, "active");
  assert.equal(type.description, "First visit");
  assert.equal(type.minimumNotice, 60);
  assert.equal(type.maxAdvanceDays, 60);
  assert.equal(type.slotInterval, null);
  assert.equal(type.assignmentStrategy, "first_available");
  assert.deepEqual(type.notificationSettings.reminderTimes, [60]);
  assert.equal(type.notificationSettings.confirmationEmail, false);
  assert.deepEqual(
    type.advisors.map((a) => [a.workspaceUserId, a.isActive]),
    [[advisor.id, true]],
  );
  const listed = (await ok("GET", "/appointments/types")).find((t) => t.id === type.id);
  assert.equal(listed.advisors.length, 1);

  const taken = await call("POST", "/appointments/types", demo, {
    title: "Other",
    slug: "unique-one",
    duration: 30,
    color: "gray",
    advisorWorkspaceUserIds: [advisor.id],
  });
  assert.equal(taken.status, 409);
  const other = await newType({ slug: "unique-two" });
  assert.equal((await call("PATCH", `/appointments/types/${other.id}`, demo, { slug: "unique-one" })).status, 409);
  // Archived types keep their link name.
  await ok("DELETE", `/appointments/types/${type.id}`);
  assert.equal((await call("PATCH", `/appointments/types/${other.id}`, demo, { slug: "unique-one" })).status, 409);
  // Another workspace may use the same name.
  await newType({ slug: "unique-one" }, operator);
});

test("settings outside their bounds or allowed values are refused", async () => {
  const type = await newType();
  const refused = [
    { title: "   " },
    { slug: "Not A Slug" },
    { duration: 0 },
    { duration: 2.5 },
    { bufferBefore: 20 },
    { bufferAfter: -5 },
    { minimumNotice: -1 },
    { maxAdvanceDays: -1 },
    { slotInterval: 45 },
    { assignmentStrategy: "random" },
    { color: "chartreuse" },
    { notificationSettings: { reminderTimes: [45] } },
    { notificationSettings: { smoke: true } },
    { advisorWorkspaceUserIds: [] },
    { advisorWorkspaceUserIds: ["wu_nobody"] },
    { status: "deleted" },
    { unknownField: 1 },
  ];
  for (const body of refused) {
    const res = await call("PATCH", `/appointments/types/${type.id}`, demo, body);
    assert.equal(res.status, 400, JSON.stringify(body));
    assert.ok(res.body.message, JSON.stringify(body));
  }
  const saved = await ok("PATCH", `/appointments/types/${type.id}`, {
    bufferBefore: 15,
    minimumNotice: 2880,
    maxAdvanceDays: 0,
    slotInterval: 15,
    description: "   ",
    notificationSettings: { reminderSms: true, reminderTimes: [720, 5] },
  });
  assert.equal(saved.bufferBefore, 15);
  assert.equal(saved.maxAdvanceDays, 0);
  assert.equal(saved.description, null);
  assert.deepEqual(saved.notificationSettings.reminderTimes, [5, 720]);
  assert.equal(saved.notificationSettings.reminderEmail, false);
});

test("the sender's local part cannot smuggle headers, and needs a verified domain of the workspace", async () => {
  const type = await newType();
  const domains = await ok("GET", "/channels/email/domains");
  const verified = domains.find((d) => d.status === "verified" && d.dkimStatus === "success");
  assert.ok(verified, "the demo workspace has a verified domain");
  for (const local of ["a\r\nBcc: victim@example.com", "<admin>", "me@elsewhere.test", "two words"]) {
    const res = await call("PATCH", `/appointments/types/${type.id}`, demo, {
      emailDomainId: verified.id,
      emailFromAddress: local,
    });
    assert.equal(res.status, 400, JSON.stringify(local));
  }
  const saved = await ok("PATCH", `/appointments/types/${type.id}`, {
    emailDomainId: verified.id,
    emailFromAddress: " bookings ",
  });
  assert.equal(saved.emailFromAddress, "bookings");
  // Clearing the domain clears the address that depended on it.
  const cleared = await ok("PATCH", `/appointments/types/${type.id}`, { emailDomainId: null });
  assert.equal(cleared.emailFromAddress, null);

  // Another workspace's domain and number are refused, as is an unknown one.
  const pending = await ok("POST", "/channels/email/domains", { domain: "scheduling-lab.example" }, operator);
  const opType = await newType({}, operator);
  for (const body of [{ emailDomainId: verified.id }, { emailDomainId: pending.id }, { emailDomainId: "ced_missing" }])
    assert.equal(
      (await call("PATCH", `/appointments/types/${opType.id}`, operator, body)).status,
      400,
      JSON.stringify(body),
    );
});

test("a phone number qualifies only when the workspace holds it, it can text and it is reserved for reminders", async () => {
  const type = await newType();
  const [offer] = (await ok("GET", "/channels/phone/numbers/available?areaCode=512&limit=20")).filter(
    (o) => o.capabilities.sms,
  );
  const number = await ok("POST", "/channels/phone/numbers/purchase", { phoneNumber: offer.phoneNumber });
  assert.equal((await call("PATCH", `/appointments/types/${type.id}`, demo, { phoneNumberId: number.id })).status, 400);
  await ok("POST", `/channels/phone/numbers/${number.id}/toggle-appointment-reminder`);
  const saved = await ok("PATCH", `/appointments/types/${type.id}`, { phoneNumberId: number.id });
  assert.equal(saved.phoneNumberId, number.id);
  const opType = await newType({}, operator);
  assert.equal(
    (await call("PATCH", `/appointments/types/${opType.id}`, operator, { phoneNumberId: number.id })).status,
    400,
  );
});

test("taking an advisor off keeps the row inactive and adding it back reactivates the same row", async () => {
  const [a, b] = await users();
  assert.ok(b, "the demo workspace has two members");
  const type = await newType({ advisorWorkspaceUserIds: [a.id] });
  const both = await ok("PATCH", `/appointments/types/${type.id}`, { advisorWorkspaceUserIds: [a.id, b.id, b.id] });
  assert.equal(both.advisors.length, 2);
  const onlyB = await ok("PATCH", `/appointments/types/${type.id}`, { advisorWorkspaceUserIds: [b.id] });
  const rowA = onlyB.advisors.find((x) => x.workspaceUserId === a.id);
  assert.equal(rowA.isActive, false);
  const back = await ok("PATCH", `/appointments/types/${type.id}`, { advisorWorkspaceUserIds: [a.id] });
  const again = back.advisors.filter((x) => x.workspaceUserId === a.id);
  assert.deepEqual(
    again.map((x) => [x.id, x.isActive]),
    [[rowA.id, true]],
  );
  // A member of another workspace is no advisor here.
  const [foreign] = await users(operator);
  assert.equal(
    (await call("PATCH", `/appointments/types/${type.id}`, demo, { advisorWorkspaceUserIds: [foreign.id] })).status,
    400,
  );
});

test("questions are replaced whole, in order, with identifiers unique ignoring case and mappings of the same type", async () => {
  const type = await newType();
  const q = (identifier, over = {}) => ({
    identifier,
    label: identifier,
    inputType: "text",
    placeholder: null,
    required: false,
    enabled: true,
    options: [],
    facetDefinitionId: null,
    ...over,
  });
  const first = await ok("PUT", `/appointments/types/${type.id}/questions`, {
    questions: [
      q("email", { inputType: "email" }),
      q("topic", { inputType: "single_select", options: [{ label: "Sales", value: "sales", color: "blue" }] }),
    ],
  });
  assert.deepEqual(
    first.map((x) => [x.identifier, x.sortOrder]),
    [
      ["email", 0],
      ["topic", 1],
    ],
  );
  assert.deepEqual(
    first[1].configJson.options.map((o) => o.value),
    ["sales"],
  );

  const second = await ok("PUT", `/appointments/types/${type.id}/questions`, {
    questions: [
      q("topic", { inputType: "single_select", options: [{ label: "Support", value: "support" }] }),
      q("notes"),
    ],
  });
  assert.deepEqual(
    second.map((x) => x.identifier),
    ["topic", "notes"],
  );
  assert.equal(second[0].id, first[1].id, "a kept question keeps its id");

  // The removed question went out through the change log.
  const log = await ok("GET", "/sync?cursor=0&limit=500");
  let cursor = log.cursor,
    entries = log.entries,
    more = log.hasMore;
  while (more) {
    const page = await ok("GET", `/sync?cursor=${cursor}&limit=500`);
    entries = entries.concat(page.entries);
    cursor = page.cursor;
    more = page.hasMore;
  }
  assert.ok(
    entries.some((e) => e.rowId === first[0].id && e.operation === "delete"),
    "the removal is logged",
  );

  const contactFields = await ok("GET", "/facets?targetObjectType=contact");
  const textField = contactFields.find((d) => d.dataType === "text");
  const refused = [
    [q("Email"), q("email")],
    [q("bad id")],
    [q("x", { inputType: "color" })],
    [q("x", { label: "   " })],
    [q("x", { inputType: "single_select", options: [] })],
    [q("x", { options: [{ label: "A", value: "a" }] })],
    [q("x", { inputType: "email", facetDefinitionId: textField.id })],
    [q("x", { inputType: "single_select", options: [{ label: "A", value: "a" }], facetDefinitionId: textField.id })],
  ];
  for (const questions of refused)
    assert.equal(
      (await call("PUT", `/appointments/types/${type.id}/questions`, demo, { questions })).status,
      400,
      JSON.stringify(questions),
    );
  const mapped = await ok("PUT", `/appointments/types/${type.id}/questions`, {
    questions: [q("name", { facetDefinitionId: textField.id })],
  });
  assert.equal(mapped[0].facetDefinitionId, textField.id);
  assert.deepEqual(await ok("PUT", `/appointments/types/${type.id}/questions`, { questions: [] }), []);
});

test("availability rules are replaced whole and unsound windows are refused", async () => {
  const type = await newType();
  assert.deepEqual(await ok("GET", `/appointments/availability/rules/${type.id}`), []);
  const saved = await ok("PUT", `/appointments/availability/rules/${type.id}`, {
    rules: [
      { days: [5, 1, 3], startTime: "09:00", endTime: "12:00", isActive: true },
      { days: [3], startTime: "13:00", endTime: "17:00", isActive: true },
    ],
  });
  assert.deepEqual(saved.map((r) => [r.days, r.startTime, r.endTime]).sort(), [
    [[1, 3, 5], "09:00", "12:00"],
    [[3], "13:00", "17:00"],
  ]);
  for (const rules of [
    [{ days: [1], startTime: "17:00", endTime: "17:00", isActive: true }],
    [{ days: [1], startTime: "17:00", endTime: "09:00", isActive: true }],
    [
      { days: [1], startTime: "09:00", endTime: "12:00", isActive: true },
      { days: [1], startTime: "11:00", endTime: "13:00", isActive: true },
    ],
    [{ days: [7], startTime: "09:00", endTime: "12:00", isActive: true }],
  ])
    assert.equal(
      (await call("PUT", `/appointments/availability/rules/${type.id}`, demo, { rules })).status,
      400,
      JSON.stringify(rules),
    );
  assert.equal(
    (await ok("GET", `/appointments/availability/rules/${type.id}`)).length,
    2,
    "a refused replacement changes nothing",
  );
  assert.deepEqual(await ok("PUT", `/appointments/availability/rules/${type.id}`, { rules: [] }), []);
  // Another workspace's type cannot be read or written.
  assert.equal((await call("GET", `/appointments/availability/rules/${type.id}`, operator)).status, 404);
  assert.equal(
    (await call("PUT", `/appointments/types/${type.id}/questions`, operator, { questions: [] })).status,
    404,
  );
});

test("the demo workspace offers two bookable types, one with a question", async () => {
  const types = await ok("GET", "/appointments/types", undefined, member);
  const demoTypes = types.filter((t) => ["initial-consultation", "follow-up"].includes(t.slug));
  assert.equal(demoTypes.length, 2);
  for (const t of demoTypes)
    assert.ok((await ok("GET", `/appointments/availability/rules/${t.id}`)).length > 0, t.slug);
  const consult = demoTypes.find((t) => t.slug === "initial-consultation");
  assert.ok((await ok("GET", `/appointments/types/${consult.id}/questions`)).length > 0);
});
