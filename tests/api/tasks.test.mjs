import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { startService } from "../support/service.mjs";

// Tasks, their reminders and the agent's suggestions, as the demo's two members and an
// operator in a workspace of their own (where the lists hold only what a test wrote) see them.
const ports = { apiPort: 14491, appPort: 14291 };
let svc, dataDir, demo, member, operator;
let owner, staff, lab, labUser, ws;

async function signInAll() {
  demo = await svc.signIn("demo@example.com");
  member = await svc.signIn("member@example.com");
  operator = await svc.signIn("operator@example.com");
}

before(async () => {
  dataDir = await mkdtemp(join(tmpdir(), "tessarind-tasks-"));
  svc = await startService({ ...ports, dataDir });
  await signInAll();
  lab = (await ok("POST", "/auth/organization/create", { name: "Task Lab", slug: "task-lab" }, operator)).id;
  await ok("POST", "/auth/organization/set-active", { organizationId: lab }, operator);
  [labUser] = await ok("GET", "/workspace/users", undefined, operator);
  const users = await ok("GET", "/workspace/users");
  owner = users.find((u) => u.email === "demo@example.com");
  staff = users.find((u) => u.email === "member@example.com");
  ws = owner.workspaceId;
});
after(async () => {
  await svc?.stop();
  if (dataDir) await rm(dataDir, { recursive: true, force: true });
});

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const call = (method, path, cookie = demo, body) => svc.request(method, path, { cookie, body });
async function ok(method, path, body, cookie = demo) {
  const res = await call(method, path, cookie, body);
  assert.equal(res.status, 200, `${method} ${path}: ${JSON.stringify(res.body)}`);
  return res.body;
}
// Every task of a list, page by page from its cursors.
async function all(path, cookie = demo, limit = 100) {
  const items = [];
  let cursor = null;
  for (let pages = 0; pages < 1000; pages++) {
    const sep = path.includes("?") ? "&" : "?";
    const page = await ok("GET", `${path}${sep}limit=${limit}${cursor ? `&cursor=${cursor}` : ""}`, undefined, cookie);
    items.push(...page.items);
    cursor = page.nextCursor;
    if (!cursor) return items;
  }
  throw new Error(`${path} did not end`);
}
const key = (t) => [t.dueDate === null ? 1 : 0, t.dueDate ?? "", t.createdAt, t.id];
const before_ = (a, b) => {
  const [x, y] = [key(a), key(b)];
  for (let i = 0; i < 4; i++) if (x[i] !== y[i]) return x[i] < y[i];
  return false;
};
const notices = async (cookie, taskId, type) =>
  (await ok("GET", "/notifications", undefined, cookie)).items.filter(
    (n) => n.relatedEntityId === taskId && (!type || n.type === type),
  );
// Today's date in a zone, days ahead, as yyyy-MM-dd.
const dayIn = (zone, days = 0) =>
  new Intl.DateTimeFormat("en-CA", { timeZone: zone }).format(new Date(Date.now() + days * 24 * 3600 * 1000));

test("a few hundred tasks sharing due dates page by cursor in one order, each once", async () => {
  const count = 300;
  // Written in one go, so most share their moment of creation as well as their date.
  const seeded = await svc.request("POST", "/dev/seed-tasks", {
    body: { workspaceId: lab, count, dueDates: ["2031-05-02", "2031-05-01", null, "2031-05-03"] },
  });
  assert.equal(seeded.status, 200, JSON.stringify(seeded.body));
  for (const limit of [7, 100]) {
    const listed = await all("/tasks", operator, limit);
    assert.equal(listed.length, count, `limit ${limit}`);
    assert.equal(new Set(listed.map((t) => t.id)).size, count, `limit ${limit}: each once`);
    for (let i = 1; i < listed.length; i++)
      assert.ok(before_(listed[i - 1], listed[i]), `limit ${limit}: ${i - 1} before ${i}`);
    assert.equal(listed[0].dueDate, "2031-05-01T00:00:00.000Z");
    assert.equal(listed.at(-1).dueDate, null, "undated last");
  }
  // A page ends with a cursor only when more follow.
  const whole = await ok("GET", `/tasks?limit=${count}`, undefined, operator);
  assert.equal(whole.items.length, count);
  assert.equal(whole.nextCursor, null);
  const first = await ok("GET", "/tasks", undefined, operator);
  assert.equal(first.items.length, 100, "a page holds 100 by default");

  for (const [query, param] of [
    ["limit=501", "limit"],
    ["limit=0", "limit"],
    ["cursor=nonsense", "cursor"],
    ["status=done", "status"],
    ["status=todo,,maybe", "status"],
    ["dueAfter=2026-02-30", "dueAfter"],
    ["dueBefore=next%20week", "dueBefore"],
    ["includeNoDueDate=yes", "includeNoDueDate"],
    ["excludeCompletedBefore=yesterday", "excludeCompletedBefore"],
  ]) {
    const res = await call("GET", `/tasks?${query}`, operator);
    assert.equal(res.status, 400, query);
    assert.match(res.body.message, new RegExp(param), query);
  }
});

test("lists filter by status, due range, undated tasks, finished tasks and assignee", async () => {
  const made = {};
  const make = async (name, body) => (made[name] = await ok("POST", "/tasks", { title: name, ...body }, operator));
  await make("f-early", { dueDate: "2032-01-09" });
  await make("f-first", { dueDate: "2032-01-10", assigneeWorkspaceUserId: labUser.id });
  await make("f-last", { dueDate: "2032-01-12" });
  await make("f-late", { dueDate: "2032-01-13" });
  await make("f-undated", { dueDate: null });
  await make("f-done-old", { dueDate: "2032-01-11" });
  await make("f-doing", { dueDate: "2032-01-11", assigneeWorkspaceUserId: labUser.id });
  await ok("PATCH", `/tasks/${made["f-done-old"].id}`, { status: "completed" }, operator);
  await ok("PATCH", `/tasks/${made["f-doing"].id}`, { status: "in_progress" }, operator);
  const mine = new Set(Object.values(made).map((t) => t.id));
  const names = async (query) =>
    (await all(`/tasks?${query}`, operator))
      .filter((t) => mine.has(t.id))
      .map((t) => t.title)
      .sort();

  const tomorrow = new Date(Date.now() + 24 * 3600 * 1000).toISOString();
  const cases = [
    // Dates are whole days at both ends; one day is asked for with the same date twice.
    ["dueAfter=2032-01-10&dueBefore=2032-01-12", ["f-doing", "f-done-old", "f-first", "f-last"]],
    ["dueAfter=2032-01-11&dueBefore=2032-01-11", ["f-doing", "f-done-old"]],
    // Instants are taken as they are.
    ["dueAfter=2032-01-10T00:00:01Z&dueBefore=2032-01-12T00:00:00Z", ["f-doing", "f-done-old", "f-last"]],
    ["dueBefore=2032-01-09T23:59:59.999Z", ["f-early"]],
    ["dueAfter=2032-01-13&includeNoDueDate=true", ["f-late", "f-undated"]],
    ["dueAfter=2032-01-13&includeNoDueDate=false", ["f-late"]],
    ["status=in_progress", ["f-doing"]],
    ["status=completed,in_progress&dueBefore=2032-01-31", ["f-doing", "f-done-old"]],
    [
      `status=todo,in_progress,completed&excludeCompletedBefore=${tomorrow}&dueAfter=2032-01-11&dueBefore=2032-01-11`,
      ["f-doing"],
    ],
    ["excludeCompletedBefore=2020-01-01&dueAfter=2032-01-11&dueBefore=2032-01-11", ["f-doing", "f-done-old"]],
    [`assigneeWorkspaceUserId=${labUser.id}`, ["f-doing", "f-first"]],
    [`assigneeWorkspaceUserId=${staff.id}`, []],
  ];
  for (const [query, want] of cases) assert.deepEqual(await names(query), want, query);
  const unassigned = await names("assigneeWorkspaceUserId=_null");
  assert.ok(unassigned.includes("f-undated") && !unassigned.includes("f-first"));
  // My tasks are the signed-in member's alone, with the same filters.
  assert.deepEqual((await all("/tasks/my-tasks?status=todo,in_progress", operator)).map((t) => t.title).sort(), [
    "f-doing",
    "f-first",
  ]);
  assert.deepEqual((await ok("GET", `/tasks/my-tasks?assigneeWorkspaceUserId=_null`, undefined, operator)).items, []);
});

test("a task is created with its links, changed field by field, completed and reopened, and deleted", async () => {
  const contacts = (await ok("GET", "/contacts?limit=5")).items;
  const opportunity = (await ok("GET", "/opportunities?limit=1")).items[0];
  const task = await ok("POST", "/tasks", {
    title: "  Call back about the knee  ",
    description: "Ask about the swelling",
    dueDate: "2031-03-01",
    assigneeWorkspaceUserId: owner.id,
    linkedContactId: contacts[0].id,
    linkedOpportunityId: opportunity.id,
  });
  assert.equal(task.title, "Call back about the knee");
  assert.equal(task.status, "todo");
  assert.equal(task.dueDate, "2031-03-01T00:00:00.000Z", "midnight UTC of the date");
  assert.equal(task.completedAt, null);
  assert.deepEqual(await ok("GET", `/tasks/${task.id}`), task);
  assert.ok((await ok("GET", `/tasks/by-contact/${contacts[0].id}`)).some((t) => t.id === task.id));
  assert.ok((await ok("GET", `/tasks/by-opportunity/${opportunity.id}`)).some((t) => t.id === task.id));

  const done = await ok("PATCH", `/tasks/${task.id}`, { status: "completed" });
  assert.ok(Date.now() - Date.parse(done.completedAt) < 60000, "completedAt set now");
  const stillDone = await ok("PATCH", `/tasks/${task.id}`, { status: "completed", title: "Call back" });
  assert.equal(stillDone.completedAt, done.completedAt, "completing again keeps the moment");
  const reopened = await ok("PATCH", `/tasks/${task.id}`, { status: "in_progress" });
  assert.equal(reopened.completedAt, null);
  const cleared = await ok("PATCH", `/tasks/${task.id}`, {
    dueDate: null,
    description: null,
    assigneeWorkspaceUserId: null,
  });
  assert.deepEqual([cleared.dueDate, cleared.description, cleared.assigneeWorkspaceUserId], [null, null, null]);

  // The task's feed tells its story.
  const feed = (await ok("GET", `/activities?entityType=task&entityId=${task.id}`)).items;
  const actions = feed.map((a) => a.action);
  assert.ok(actions.includes("created") && actions.includes("assigned"), actions.join());
  const status = feed
    .flatMap((a) => a.metadata?.changes ?? [])
    .filter((c) => c.field === "status")
    .map((c) => c.newDisplayValue);
  assert.deepEqual(status.sort(), ["Completed", "In progress"]);
  assert.equal(
    (await call("POST", "/notes", demo, { content: "Left a voicemail", entityType: "task", entityId: task.id })).status,
    200,
  );

  for (const [body, why] of [
    [{}, "nothing to change"],
    [{ title: "   " }, "an empty title"],
    [{ status: "done" }, "an unknown status"],
    [{ dueDate: "2026-02-30" }, "an impossible date"],
    [{ dueDate: "2026-03-01T00:00:00Z" }, "an instant for a date"],
    [{ linkedContactId: contacts[1].id }, "a key it does not change"],
    [{ priority: "high" }, "an unknown key"],
    [{ assigneeWorkspaceUserId: labUser.id }, "someone of another workspace"],
  ]) {
    const res = await call("PATCH", `/tasks/${task.id}`, demo, body);
    assert.equal(res.status, 400, why);
  }

  assert.equal((await call("GET", `/tasks/${task.id}`, operator)).status, 404, "another workspace does not see it");
  assert.deepEqual(await ok("GET", `/tasks/by-contact/${contacts[0].id}`, undefined, operator), []);
  await ok("DELETE", `/tasks/${task.id}`);
  const gone = await call("GET", `/tasks/${task.id}`);
  assert.equal(gone.status, 404);
  assert.equal(gone.body.message, "Task not found");
  assert.ok(!(await ok("GET", `/tasks/by-contact/${contacts[0].id}`)).some((t) => t.id === task.id));
});

test("a new task takes only what this workspace holds", async () => {
  const contact = (await ok("GET", "/contacts?limit=1")).items[0];
  const opportunity = (await ok("GET", "/opportunities?limit=1")).items[0];
  for (const [body, why] of [
    [{ title: "x", linkedContactId: contact.id }, "a contact of another workspace"],
    [{ title: "x", linkedOpportunityId: opportunity.id }, "an opportunity of another workspace"],
    [{ title: "x", assigneeWorkspaceUserId: owner.id }, "a member of another workspace"],
    [{ title: "x", linkedContactId: "ct_nobody" }, "a contact that does not exist"],
    [{ title: "" }, "no title"],
    [{ title: "x".repeat(201) }, "a title too long"],
    [{ title: "x", dueDate: "2026-13-01" }, "an impossible date"],
    [{ title: "x", status: "completed" }, "a field it does not take"],
  ]) {
    const res = await call("POST", "/tasks", operator, body);
    assert.ok(res.status >= 400 && res.status < 500, `${why}: ${res.status}`);
  }
});

test("a task given to another member tells them, and only them", async () => {
  const task = await ok("POST", "/tasks", { title: "Order resistance bands", assigneeWorkspaceUserId: staff.id });
  const [told] = await notices(member, task.id, "task_assigned");
  assert.ok(told, "the member is told");
  assert.equal(told.title, "Task assigned to you");
  assert.equal(told.href, `/tasks/${task.id}`);
  assert.equal((await notices(demo, task.id)).length, 0, "not the one who gave it");

  // Taking one's own task, or giving it back, tells nobody else; handing it over again does.
  const own = await ok("POST", "/tasks", { title: "My own" }, member);
  await ok("PATCH", `/tasks/${own.id}`, { assigneeWorkspaceUserId: staff.id }, member);
  assert.equal((await notices(member, own.id)).length, 0);
  await ok("PATCH", `/tasks/${own.id}`, { assigneeWorkspaceUserId: owner.id }, member);
  assert.equal((await notices(demo, own.id, "task_assigned")).length, 1);
});

test("a reminder is delivered once at its time, and one due while the service was stopped on its return", async () => {
  const task = await ok("POST", "/tasks", { title: "Phone the supplier", assigneeWorkspaceUserId: staff.id });
  const soon = await ok("POST", `/tasks/${task.id}/reminders`, {
    remindAt: new Date(Date.now() + 1000).toISOString(),
  });
  assert.equal(soon.workspaceUserId, staff.id, "the assignee by default");
  assert.equal(soon.status, "pending");
  let told = [];
  for (let i = 0; i < 100 && !told.length; i++) {
    await sleep(100);
    told = await notices(member, task.id, "task_reminder");
  }
  assert.equal(told.length, 1, "delivered");
  assert.equal(told[0].body, "Phone the supplier");
  const [sent] = await ok("GET", `/tasks/${task.id}/reminders`);
  assert.equal(sent.status, "sent");

  // One for later is cancelled; one falls due while the service is stopped.
  const later = await ok("POST", `/tasks/${task.id}/reminders`, {
    remindAt: new Date(Date.now() + 1500).toISOString(),
    workspaceUserId: owner.id,
  });
  await ok("DELETE", `/tasks/${task.id}/reminders/${later.id}`);
  assert.equal((await call("DELETE", `/tasks/${task.id}/reminders/${later.id}`)).status, 404);
  const whileAway = await ok("POST", `/tasks/${task.id}/reminders`, {
    remindAt: new Date(Date.now() + 2500).toISOString(),
    workspaceUserId: owner.id,
  });
  await svc.stop();
  // Started again only once it is due.
  await sleep(Math.max(0, Date.parse(whileAway.remindAt) - Date.now()) + 300);
  svc = await startService({ ...ports, dataDir });
  await signInAll();
  let back = [];
  for (let i = 0; i < 100 && !back.length; i++) {
    back = await notices(demo, task.id, "task_reminder");
    if (!back.length) await sleep(100);
  }
  assert.equal(back.length, 1, "delivered after the restart");
  await sleep(1000);
  assert.equal((await notices(member, task.id, "task_reminder")).length, 1, "the first is not delivered again");
  assert.equal((await notices(demo, task.id, "task_reminder")).length, 1, "nor the cancelled one");
  const reminders = await ok("GET", `/tasks/${task.id}/reminders`);
  assert.deepEqual(
    reminders.map((r) => [r.id, r.status]).sort(),
    [
      [sent.id, "sent"],
      [whileAway.id, "sent"],
    ].sort(),
  );
  for (const [body, why] of [
    [{ remindAt: "tomorrow" }, "not an instant"],
    [{ remindAt: new Date().toISOString(), workspaceUserId: labUser.id }, "someone of another workspace"],
  ])
    assert.equal((await call("POST", `/tasks/${task.id}/reminders`, demo, body)).status, 400, why);
});

test("accepting a suggestion makes one task however many accepts arrive, and then it is no longer pending", async () => {
  const contact = (await ok("GET", "/contacts?limit=100")).items.find((c) => c.firstName && c.lastName);
  const simulate = async () =>
    (
      await svc.request("POST", "/dev/simulate", {
        body: { kind: "task_suggestion", workspaceId: ws, contactId: contact.id },
      })
    ).body;
  const made = await simulate();
  assert.equal(made.contactId, contact.id);
  const pending = await ok("GET", "/task-suggestions/pending");
  const suggestion = pending.find((s) => s.id === made.taskSuggestionId);
  assert.equal(suggestion.contactFirstName, contact.firstName);
  assert.equal(suggestion.contactLastName, contact.lastName);
  for (let i = 1; i < pending.length; i++) assert.ok(pending[i - 1].createdAt >= pending[i].createdAt, "newest first");

  const answers = await Promise.all([
    call("POST", `/task-suggestions/${suggestion.id}/accept`, demo, {}),
    call("POST", `/task-suggestions/${suggestion.id}/accept`, member, {}),
  ]);
  assert.deepEqual(answers.map((a) => a.status).sort(), [200, 409]);
  const task = answers.find((a) => a.status === 200).body;
  const fromIt = (await all("/tasks")).filter((t) => t.sourceId === suggestion.id);
  assert.deepEqual(
    fromIt.map((t) => t.id),
    [task.id],
    "exactly one task",
  );
  assert.equal(task.title, suggestion.title);
  assert.equal(task.linkedContactId, contact.id);
  assert.equal(task.sourceType, "task_suggestion");
  const hints = { today: 0, tomorrow: 1 };
  if (suggestion.dueDateHint in hints)
    assert.equal(task.dueDate, `${dayIn("America/Chicago", hints[suggestion.dueDateHint])}T00:00:00.000Z`);
  const accepter = answers[0].status === 200 ? owner : staff;
  assert.equal(task.assigneeWorkspaceUserId, accepter.id, "the one who accepted does it");
  assert.ok(!(await ok("GET", "/task-suggestions/pending")).some((s) => s.id === suggestion.id));
  assert.equal((await call("POST", `/task-suggestions/${suggestion.id}/dismiss`, demo, {})).status, 409);

  // Dismissing works once; another workspace cannot touch it.
  const other = await simulate();
  assert.equal((await call("POST", `/task-suggestions/${other.taskSuggestionId}/accept`, operator, {})).status, 404);
  await ok("POST", `/task-suggestions/${other.taskSuggestionId}/dismiss`, {});
  assert.equal((await call("POST", `/task-suggestions/${other.taskSuggestionId}/dismiss`, demo, {})).status, 409);
  assert.equal((await call("POST", `/task-suggestions/${other.taskSuggestionId}/accept`, demo, {})).status, 409);
  assert.ok(!(await ok("GET", "/task-suggestions/pending")).some((s) => s.id === other.taskSuggestionId));
});

test("the demo has a month of tasks for both members and suggestions waiting", async () => {
  const tasks = await all("/tasks");
  assert.ok(tasks.length >= 120, `${tasks.length} tasks`);
  assert.ok(tasks.filter((t) => t.assigneeWorkspaceUserId === owner.id).length > 100);
  const today = `${dayIn("America/Chicago")}T00:00:00.000Z`;
  const mine = tasks.filter((t) => t.assigneeWorkspaceUserId === owner.id);
  for (const [what, match] of [
    ["overdue", (t) => t.status !== "completed" && t.dueDate && t.dueDate < today],
    ["due today", (t) => t.dueDate === today],
    ["later", (t) => t.dueDate && t.dueDate > today],
    ["completed", (t) => t.status === "completed" && t.completedAt],
    ["linked to a contact", (t) => t.linkedContactId],
    ["linked to an opportunity", (t) => t.linkedOpportunityId],
  ])
    assert.ok(mine.some(match), what);
  // The member's tasks reach beyond the first page of the default order.
  const firstPage = new Set((await ok("GET", "/tasks")).items.map((t) => t.id));
  const theirs = tasks.filter((t) => t.assigneeWorkspaceUserId === staff.id);
  assert.ok(
    theirs.some((t) => !firstPage.has(t.id)),
    "some of the member's tasks are past the first page",
  );
  assert.ok(theirs.some((t) => firstPage.has(t.id)));
  const pending = await ok("GET", "/task-suggestions/pending");
  assert.ok(pending.filter((s) => s.contactFirstName).length >= 3, `${pending.length} pending suggestions`);
});
