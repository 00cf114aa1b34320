import { expect, mod, signInWithCookie, test } from "./fixtures.mjs";

// A contact's activity feed and the notifications that tell a member what others did,
// against the real service with the demo workspace.

async function as(service, email) {
  const cookie = await service.signIn(email);
  return async (method, path, body) => {
    const res = await service.request(method, path, { cookie, body });
    expect(res.status, `${method} ${path}: ${JSON.stringify(res.body)}`).toBe(200);
    return res.body;
  };
}
async function contactNamed(call, firstName) {
  const contact = await call("POST", "/contacts", {});
  const definitions = await call("GET", "/facets?targetObjectType=contact");
  const fields = Object.fromEntries(definitions.map((d) => [d.key, d.id]));
  await call("POST", "/facets/values/batch", {
    targetObjectId: contact.id,
    targetObjectType: "contact",
    values: [{ facetDefinitionId: fields.first_name, valueText: firstName }],
  });
  return { id: contact.id, workspaceUserId: contact.createdByWorkspaceUserId, fields };
}

// The member adds a contact and makes the owner its owner, which notifies the owner.
async function memberAssignsToOwner(service, owner, firstName) {
  const member = await as(service, "member@example.com");
  const ownerWu = (await owner("POST", "/contacts", {})).createdByWorkspaceUserId;
  const contact = await contactNamed(member, firstName);
  await member("PUT", `/facets/${contact.fields.owner}/values`, {
    targetObjectId: contact.id,
    targetObjectType: "contact",
    valueText: ownerWu,
  });
  return contact;
}

test.beforeEach(async ({ context, service }) => {
  await signInWithCookie(context, service, "demo@example.com");
});

test("a note joins the contact's feed on a row of its own, and an edited field reads as its sentence", async ({
  page,
  service,
}) => {
  const owner = await as(service, "demo@example.com");
  const unreadBefore = (await owner("GET", "/notifications/unread-count")).count;
  const { id } = await contactNamed(owner, "Greta");
  await page.goto(`/contacts/${id}`);
  const activity = page.getByRole("region", { name: "Activity" });
  const groups = activity.getByRole("list", { name: "Activity feed" }).getByRole("listitem");
  await expect(groups).toHaveCount(1);
  await expect(groups.first(), "creation and the first name in one minute").toContainText("made 2 changes");

  await activity.getByPlaceholder("Add a note...").fill("Prefers mornings");
  await activity.getByPlaceholder("Add a note...").press(`${mod}+Enter`);
  await expect(activity.getByPlaceholder("Add a note...")).toHaveValue("");
  await expect(groups).toHaveCount(2);
  await expect(groups.first()).toContainText("added a note");
  await expect(groups.first()).toContainText("Prefers mornings");

  const properties = page.getByRole("region", { name: "Properties" });
  await properties.getByLabel("Last Name").fill("Lind");
  await properties.getByLabel("Last Name").press("Enter");
  await expect(groups.first()).toContainText("set Last Name to Lind");

  expect((await owner("GET", "/notifications/unread-count")).count, "nothing for one's own actions").toBe(unreadBefore);
  expect((await owner("GET", "/notifications")).items.some((n) => n.href === `/contacts/${id}`)).toBe(false);
});

test("another member's assignment reaches the owner's bell, opens the contact, and all is marked read", async ({
  page,
  service,
}) => {
  const owner = await as(service, "demo@example.com");
  const { id } = await memberAssignsToOwner(service, owner, "Hedda");

  await page.goto("/contacts");
  const bell = page.getByRole("navigation").getByRole("button", { name: /^Notifications/ });
  await expect(bell).toHaveAccessibleName(/^Notifications, [1-9]\d* unread$/);
  await bell.click();
  const popover = page.getByRole("dialog", { name: "Notifications" });
  const entry = popover.getByRole("link", { name: /Contact assigned to you Hedda/ });
  await expect(entry).toBeVisible();
  await entry.click();
  await expect(page).toHaveURL(new RegExp(`/contacts/${id}$`));
  await expect(popover, "an entry with a link closes the popover").toBeHidden();
  await expect(page.getByRole("heading", { level: 1 })).toHaveText("Hedda");

  await bell.click();
  await popover.getByRole("button", { name: "Mark all as read" }).click();
  await expect(bell).toHaveAccessibleName("Notifications");
  await expect(popover.getByRole("button", { name: "Mark all as read" })).toBeHidden();
  expect((await owner("GET", "/notifications/unread-count")).count).toBe(0);
});

test("a notification's own link and its Delete button are separate controls: Delete removes it and opens nothing", async ({
  page,
  service,
}) => {
  const owner = await as(service, "demo@example.com");
  const { id } = await memberAssignsToOwner(service, owner, "Ingrid");

  await page.goto("/contacts");
  await page
    .getByRole("navigation")
    .getByRole("button", { name: /^Notifications/ })
    .click();
  const popover = page.getByRole("dialog", { name: "Notifications" });
  const link = popover.getByRole("link", { name: /Contact assigned to you Ingrid/ });
  await expect(link).toHaveAttribute("href", `/contacts/${id}`);
  const row = popover
    .getByRole("listitem")
    .filter({ has: page.getByRole("link", { name: /Contact assigned to you Ingrid/ }) });
  await expect(row.getByRole("button", { name: "Mark as read" })).toBeVisible();
  // Each button's name is its own: the entry's text does not run into it.
  await expect(link.getByRole("button")).toHaveCount(0);

  await row.getByRole("button", { name: "Delete" }).click();
  await expect(link).toBeHidden();
  await expect(page, "deleting does not open the contact").toHaveURL(/\/contacts$/);
  await expect(popover).toBeVisible();
  expect((await owner("GET", "/notifications")).items.some((n) => n.href === `/contacts/${id}`)).toBe(false);
});

test.describe("values in the feed and in tables", () => {
  test.use({ timezoneId: "America/Chicago" });

  test("a member reference, a date-time and a time read as the viewer reads them, never as ids or raw instants", async ({
    page,
    service,
  }) => {
    const owner = await as(service, "demo@example.com");
    const member = await as(service, "member@example.com");
    const memberWu = (await member("POST", "/contacts", {})).createdByWorkspaceUserId;
    const memberName = (await owner("GET", "/workspace/users")).find((u) => u.id === memberWu).displayName;
    const define = (key, label, dataType, configJson) =>
      owner("POST", "/facets", { key, label, dataType, targetObjectType: "contact", configJson });
    const clinician = await define("preferred_clinician", "Preferred clinician", "reference", {
      relatedTargetObjectType: "workspace_user",
      relationMode: "single",
    });
    const visit = await define("next_checkup", "Next checkup", "datetime");
    const time = await define("callback_time", "Callback time", "time");
    // The service is shared with the spec files that follow: the owner's own formats go again at the end.
    await owner("PATCH", "/workspace/preferences", { data: { dateFormat: "MM/DD/YYYY", timeFormat: "12h" } });
    const { id } = await contactNamed(owner, "Joanna");
    await owner("POST", "/facets/values/batch", {
      targetObjectId: id,
      targetObjectType: "contact",
      values: [
        { facetDefinitionId: clinician.id, valueText: memberWu },
        { facetDefinitionId: visit.id, valueDateTime: "2026-12-20T10:00:00.000Z" },
        { facetDefinitionId: time.id, valueDateTime: "1970-01-01T14:30:00.000Z" },
      ],
    });

    await page.goto(`/contacts/${id}`);
    const activity = page.getByRole("region", { name: "Activity" });
    // One folded group, or two when the writes straddle a minute.
    await expect(activity.getByRole("button", { name: /made \d+ changes/ }).first()).toBeVisible();
    for (const group of await activity.getByRole("button", { name: /made \d+ changes/ }).all()) await group.click();
    await expect(activity).toContainText(`set Preferred clinician to ${memberName}`);
    // 10:00 UTC is 4:00 in Chicago in December; a time of day is a wall time and stays 2:30 PM.
    await expect(activity).toContainText("set Next checkup to 12/20/2026 4:00 AM");
    await expect(activity).toContainText("set Callback time to 2:30 PM");
    await expect(activity).not.toContainText(/wu_|T10:00|1970-01-01/);

    await page.goto("/contacts");
    await page.getByRole("button", { name: "Display" }).click();
    await page.getByRole("button", { name: "Preferred clinician", pressed: false }).click();
    await page.keyboard.press("Escape");
    const row = page.getByRole("row").filter({ hasText: "Joanna" });
    await expect(row).toContainText(memberName);
    await expect(row).not.toContainText("wu_");
    await owner("PATCH", "/workspace/preferences", { data: { dateFormat: null, timeFormat: null } });
  });
});

test("a contact's call names the contact's side of the line and plays its recording with the transcript", async ({
  page,
  service,
}) => {
  const owner = await as(service, "demo@example.com");
  const workspaceId = (await owner("GET", "/auth/get-session")).session.activeOrganizationId;
  const simulated = await owner("POST", "/dev/simulate", { kind: "inbound_call", workspaceId });
  const feed = await owner("GET", `/activities?entityType=contact&entityId=${simulated.contactId}`);
  const call = feed.items.find((a) => a.action === "call_completed");
  expect(call, "the call is on the contact's feed").toBeTruthy();
  const { fromNumber: caller, toNumber: line } = call.metadata;

  await page.goto(`/contacts/${simulated.contactId}`);
  const activity = page.getByRole("region", { name: "Activity" });
  const row = activity.getByRole("listitem").filter({ hasText: "completed a call" }).first();
  const digits = (n) => n.replace(/\D/g, "");
  const sentence = await row.getByText(/completed a call with/).textContent();
  expect(digits(sentence)).toContain(digits(caller).slice(-10));
  expect(digits(sentence)).not.toContain(digits(line).slice(-10));

  await row.getByRole("button", { name: "Play recording" }).click();
  await row.getByRole("button", { name: "Pause recording" }).click({ timeout: 15_000 });
  await expect(row.getByRole("button", { name: "Play recording" })).toBeVisible();
  await row.getByRole("button", { name: "Show transcript" }).click();
  await expect(row.getByRole("list", { name: "Transcript" })).toContainText("Tessarind");
});
