import { contactNamed, expect, OWNER, ownerApi as api, ownerRequest as call, test } from "./fixtures.mjs";

// Tasks end to end against the real service with the demo workspace: a task made from a contact's
// page and seen in Up Next, a suggested task accepted with a double click, and the tasks list
// filtered by another member. The service is shared by the files of a worker: what a test adds,
// it removes again.

// The demo workspace keeps its days in Chicago; the browser does too, so its "today" is the workspace's.
const ZONE = "America/Chicago";
test.use({ timezoneId: ZONE, signedInAs: OWNER });

async function workspaceUser(service, email) {
  const users = await api(service, "GET", "/workspace/users");
  const user = users.find((u) => (u.email ?? u.user?.email) === email);
  expect(user, `${email} is a member of the demo workspace`).toBeTruthy();
  return user;
}

/** Every task the service lists for the query, page after page. */
async function allTasks(service, query) {
  const tasks = [];
  let cursor = null;
  do {
    const page = await api(
      service,
      "GET",
      `/tasks?${query}&limit=500${cursor ? `&cursor=${encodeURIComponent(cursor)}` : ""}`,
    );
    tasks.push(...page.items);
    cursor = page.nextCursor ?? null;
  } while (cursor);
  return tasks;
}

const todayInZone = () => new Intl.DateTimeFormat("en-CA", { timeZone: ZONE }).format(new Date());
const shortDay = (day) =>
  new Date(`${day}T00:00:00Z`).toLocaleDateString("en-US", { month: "short", day: "numeric", timeZone: "UTC" });
const initials = (name) =>
  name
    .trim()
    .split(/\s+/)
    .slice(0, 2)
    .map((word) => word[0].toUpperCase())
    .join("");

test("a task added on a contact's page with a due date is listed there and in Up Next, opens in the panel, is completed from its row, and Up Next keeps a horizon chosen for the team", async ({
  page,
  service,
}) => {
  const me = await workspaceUser(service, "demo@example.com");
  const contactId = await contactNamed(service, "Quentin", "Marlowe");
  const title = "Call Quentin about the quote";
  const today = todayInZone();
  let taskId;
  try {
    await page.goto(`/contacts/${contactId}`);
    const section = page.getByRole("region", { name: "Tasks", exact: true });
    await expect(section.getByText("No tasks")).toBeVisible();

    await section.getByRole("button", { name: "Add task" }).click();
    const dialog = page.getByRole("dialog", { name: "New task" });
    await dialog.getByLabel("Title").fill(title);
    await dialog.getByRole("button", { name: "Due date" }).click();
    await page.getByRole("button", { name: /^Today, / }).click();
    const created = page.waitForResponse((r) => r.url().endsWith("/tasks") && r.request().method() === "POST");
    await dialog.getByRole("button", { name: "Create" }).click();
    taskId = (await (await created).json()).id;
    await expect(page.getByText("Task created.")).toBeVisible();
    await expect(dialog).toBeHidden();

    const stored = await api(service, "GET", `/tasks/${taskId}`);
    expect(stored).toMatchObject({
      title,
      status: "todo",
      linkedContactId: contactId,
      linkedOpportunityId: null,
      assigneeWorkspaceUserId: me.id,
    });
    expect(String(stored.dueDate).slice(0, 10), "the day picked, whatever the zone").toBe(today);
    const onContact = section.getByRole("listitem", { name: title });
    await expect(onContact).toContainText(shortDay(today));
    await expect(onContact, "due today is not overdue").not.toContainText("Overdue");

    // Up Next opens on the user's own view, with today's tasks by default.
    await page.goto("/up-next");
    await expect(page).toHaveURL(/\/up-next\/me$/);
    await expect(page.getByRole("heading", { name: "Up Next" })).toBeVisible();
    await expect(page.getByText("Your tasks and meetings for today.")).toBeVisible();
    await expect(page.getByRole("link", { name: "Just me" })).toHaveAttribute("aria-current", "page");
    await expect(page.getByRole("region", { name: /^Meetings/ })).toBeVisible();
    const tasks = page.getByRole("region", { name: /^Tasks \(\d+\)$/ });
    const row = tasks.getByRole("listitem", { name: title });
    await expect(row).toContainText(initials(me.displayName || me.email));

    await row.getByRole("button", { name: new RegExp(title) }).click();
    await expect(page).toHaveURL(new RegExp(`detailId=${taskId}`));
    await expect(row).toHaveAttribute("aria-current", "true");
    await expect(
      page.getByRole("complementary", { name: "Detail panel" }).getByRole("textbox", { name: "Task" }),
    ).toHaveValue(title);

    await row.getByRole("button", { name: "Mark complete" }).click();
    await expect(row.getByRole("button", { name: "Mark to do" })).toBeVisible();
    await expect.poll(async () => (await api(service, "GET", `/tasks/${taskId}`)).status).toBe("completed");
    // Completed today, so today's list still shows it.
    await expect(row).toBeVisible();

    await page.goto(`/contacts/${contactId}`);
    await expect(
      page
        .getByRole("region", { name: "Tasks", exact: true })
        .getByRole("listitem", { name: title })
        .getByRole("button", {
          name: "Mark to do",
        }),
    ).toBeVisible();

    // The team's task horizon is its own preference and outlives a reload.
    await page.goto("/up-next/team");
    await expect(page.getByRole("link", { name: "My team" })).toHaveAttribute("aria-current", "page");
    const saved = page.waitForResponse(
      (r) => r.url().endsWith("/workspace/preferences") && r.request().method() === "PATCH",
    );
    await page.getByRole("button", { name: "Tasks horizon: Today" }).click();
    await page.getByRole("menuitemradio", { name: "Next 7 days" }).click();
    await expect(page.getByRole("button", { name: "Tasks horizon: Next 7 days" })).toBeVisible();
    expect((await saved).status()).toBe(200);
    await expect(page.getByText("Preferences updated.")).toHaveCount(0);
    await page.reload();
    await expect(page.getByRole("button", { name: "Tasks horizon: Next 7 days" })).toBeVisible();
    await expect(page.getByRole("button", { name: "Meetings horizon: Today" })).toBeVisible();
    await page.goto("/up-next/me");
    await expect(page.getByRole("button", { name: "Tasks horizon: Today" })).toBeVisible();
  } finally {
    await api(service, "PATCH", "/workspace/preferences", { data: { upNextTeamTaskRange: "today" } });
    if (taskId) await api(service, "DELETE", `/tasks/${taskId}`);
    await api(service, "DELETE", `/contacts/${contactId}`);
  }
});

test("a suggested task accepted with a double click makes exactly one task, and the suggestion leaves the list", async ({
  page,
  service,
}) => {
  const pending = await api(service, "GET", "/task-suggestions/pending");
  const suggestion = pending.find((s) => pending.filter((other) => other.title === s.title).length === 1);
  expect(suggestion, "the demo has a pending suggestion").toBeTruthy();
  const named = (tasks) => tasks.filter((t) => t.title === suggestion.title).map((t) => t.id);
  const before = named(await api(service, "GET", `/tasks/by-contact/${suggestion.contactId}`));
  const accepts = [];
  page.on("request", (r) => {
    if (r.method() === "POST" && r.url().includes(`/task-suggestions/${suggestion.id}/accept`)) accepts.push(r);
  });
  let made = [];
  try {
    await page.goto("/up-next/me");
    const panel = page.getByRole("region", { name: "Suggested tasks" });
    const row = panel.getByRole("listitem", { name: suggestion.title });
    const contactName =
      [suggestion.contactFirstName, suggestion.contactLastName].filter(Boolean).join(" ") || "Unknown contact";
    await expect(row).toContainText(contactName);

    await row.hover();
    const card = page.getByText("Why this was suggested");
    await expect(card).toBeVisible();
    await expect(page.getByText("Date created")).toBeVisible();

    await row.getByRole("button", { name: "Accept" }).dblclick();
    await expect(page.getByText("Task created from suggestion")).toBeVisible();
    await expect(row).toBeHidden();

    made = named(await api(service, "GET", `/tasks/by-contact/${suggestion.contactId}`)).filter(
      (id) => !before.includes(id),
    );
    expect(made, "one task from one suggestion").toHaveLength(1);
    expect(accepts, "the second click sent nothing").toHaveLength(1);
    expect((await api(service, "GET", "/task-suggestions/pending")).map((s) => s.id)).not.toContain(suggestion.id);
    expect((await call(service, "POST", `/task-suggestions/${suggestion.id}/accept`, {})).status).toBe(409);

    // The new task is on its contact's page.
    await page.goto(`/contacts/${suggestion.contactId}`);
    await expect(
      page.getByRole("region", { name: "Tasks", exact: true }).getByRole("listitem", { name: suggestion.title }),
    ).not.toHaveCount(0);
  } finally {
    for (const id of made) await api(service, "DELETE", `/tasks/${id}`);
  }
});

test("the tasks list filtered by another member shows all of that member's tasks, also those beyond the first page of the whole list", async ({
  page,
  service,
}) => {
  const member = await workspaceUser(service, "member@example.com");
  const listed = "status=todo,completed";
  const theirs = (await allTasks(service, listed)).filter((t) => t.assigneeWorkspaceUserId === member.id);
  const firstPage = (await api(service, "GET", `/tasks?${listed}`)).items;
  expect(theirs.length, "the demo gives the member tasks").toBeGreaterThan(0);
  expect(
    theirs.filter((t) => !firstPage.some((f) => f.id === t.id)).length,
    "some of the member's tasks lie beyond the first page",
  ).toBeGreaterThan(0);

  await page.goto("/tasks");
  await expect(page.getByRole("region", { name: /^To Do \(\d+\)$/ })).toBeVisible();
  await page.getByRole("button", { name: "Filter", exact: true }).click();
  await page.getByRole("menuitem", { name: "Assignee" }).click();
  await page.getByRole("option", { name: member.displayName || member.email }).click();
  await expect(page).toHaveURL(/facetFilters=/);

  const open = theirs.filter((t) => t.status === "todo");
  const done = theirs.filter((t) => t.status === "completed");
  const groups = [
    [/^To Do \(\d+\)$/, open],
    [/^Completed \(\d+\)$/, done],
  ];
  for (const [name, tasks] of groups) {
    const region = page.getByRole("region", { name });
    if (tasks.length === 0) {
      await expect(region).toHaveCount(0);
      continue;
    }
    await expect(region.getByRole("listitem")).toHaveCount(tasks.length);
    for (const task of tasks) await expect(region.getByRole("listitem", { name: task.title }).first()).toBeVisible();
  }
});
