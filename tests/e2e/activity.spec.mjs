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
  const groups = activity.getByTestId("activity-group");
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
  const member = await as(service, "member@example.com");
  const ownerWu = (await owner("POST", "/contacts", {})).createdByWorkspaceUserId;
  const { id, fields } = await contactNamed(member, "Hedda");
  await member("PUT", `/facets/${fields.owner}/values`, {
    targetObjectId: id,
    targetObjectType: "contact",
    valueText: ownerWu,
  });

  await page.goto("/contacts");
  const bell = page.getByRole("navigation").getByRole("button", { name: /^Notifications/ });
  const badge = page.getByTestId("notifications-badge");
  await expect(badge).toBeVisible();
  await bell.click();
  const popover = page.getByRole("dialog", { name: "Notifications" });
  const entry = popover.getByTestId("notification").filter({ hasText: "Hedda" });
  await expect(entry).toContainText("Contact assigned to you");
  await entry.click();
  await expect(page).toHaveURL(new RegExp(`/contacts/${id}$`));
  await expect(popover, "an entry with a link closes the popover").toBeHidden();
  await expect(page.getByTestId("contact-label")).toHaveText("Hedda");

  await bell.click();
  await popover.getByRole("button", { name: "Mark all as read" }).click();
  await expect(badge).toBeHidden();
  await expect(popover.getByRole("button", { name: "Mark all as read" })).toBeHidden();
  expect((await owner("GET", "/notifications/unread-count")).count).toBe(0);
});
