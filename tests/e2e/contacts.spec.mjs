import { expect, mod, OWNER, ownerApi as api, ownerCookie, test } from "./fixtures.mjs";

// The contacts list, the New contact dialog, the detail panel and page, saved views,
// paging and summaries, against the real service with the demo workspace.

test.use({ signedInAs: OWNER });

async function fieldIds(service) {
  const definitions = await api(service, "GET", "/facets?targetObjectType=contact");
  return Object.fromEntries(definitions.map((d) => [d.key, d.id]));
}
const totalContacts = async (service) => (await api(service, "GET", "/contacts/count")).count;
// The list's rows of contacts: rows with cells, not the header (loading rows are hidden from the tree).
const rows = (page) => page.getByRole("row").filter({ has: page.getByRole("cell") });
// "Showing 1-25 of 80" under the table.
const paginatorText = (page) => page.getByRole("navigation", { name: "Pagination" }).getByRole("status");

test("a contact is created with a first name and a phone, listed by its name, and opened in the panel and in full view", async ({
  page,
  service,
}) => {
  await page.goto("/contacts");
  await expect(rows(page).first()).toBeVisible();

  await page.getByRole("button", { name: "New contact" }).click();
  const dialog = page.getByRole("dialog", { name: "New contact" });
  await expect(dialog.getByText("Create a contact to start tracking opportunities")).toBeVisible();
  const create = dialog.getByRole("button", { name: "Create" });
  await expect(dialog.getByLabel("First Name")).toBeVisible();
  await expect(create).toBeDisabled();
  await dialog.getByLabel("Phone").fill("5125550177");
  await expect(create, "the first name is required").toBeDisabled();
  await dialog.getByLabel("First Name").fill("Renata");
  await dialog.getByLabel("Last Name").fill("Okoye");
  await expect(create).toBeEnabled();
  const created = page.waitForResponse((r) => r.url().endsWith("/contacts") && r.request().method() === "POST");
  await create.click();
  const contactId = (await (await created).json()).id;
  await expect(page.getByText("Contact created.")).toBeVisible();
  await expect(dialog).toBeHidden();

  const stored = await api(service, "GET", `/contacts/${contactId}`);
  expect(stored).toMatchObject({ firstName: "Renata", lastName: "Okoye", phoneNumber: "+15125550177" });

  const row = rows(page).filter({ hasText: "Renata Okoye" });
  await expect(row, "the row is the new contact's").toHaveAttribute("data-row-id", contactId);
  await expect(rows(page).first(), "the newest contact comes first").toHaveAttribute("data-row-id", contactId);

  await row.click();
  await expect(page).toHaveURL(new RegExp(`detailId=${contactId}`));
  const panel = page.getByRole("complementary", { name: "Detail panel" });
  await expect(panel.getByRole("heading", { level: 3 }).first()).toHaveText("Renata Okoye");
  await expect(panel.getByText("No summary")).toBeVisible();
  await expect(panel.getByRole("region", { name: "Properties" }).getByLabel("Phone")).toHaveValue("(512) 555-0177");
  await expect(rows(page).first(), "the list stays beside the panel").toBeVisible();

  await panel.getByRole("button", { name: "Close" }).click();
  await expect(panel).toBeHidden();
  await expect(page).not.toHaveURL(/detailId/);
  await row.click();
  await page.getByRole("link", { name: "Open in full view" }).click();
  await expect(page).toHaveURL(new RegExp(`/contacts/${contactId}$`));
  await expect(page.getByRole("heading", { name: "Renata Okoye" })).toBeVisible();
  await expect(page.getByRole("navigation", { name: "Breadcrumb" })).toContainText("Contacts");
  await expect(page.getByText("No meetings")).toBeVisible();
  await expect(page.getByRole("region", { name: "Activity" }), "its creation is in its history").toContainText(
    /Dana Demo\s*made 2 changes/,
  );

  await page.goto("/contacts?detailObject=contact&detailId=ct_missing");
  await expect(page.getByRole("complementary", { name: "Detail panel" }).getByText("Contact not found")).toBeVisible();
});

test("properties edited inline on the contact page are there after a reload", async ({ page, service }) => {
  const { id } = await api(service, "POST", "/contacts", {});
  const fields = await fieldIds(service);
  await api(service, "POST", "/facets/values/batch", {
    targetObjectId: id,
    targetObjectType: "contact",
    values: [{ facetDefinitionId: fields.first_name, valueText: "Inés" }],
  });
  await page.goto(`/contacts/${id}`);
  const properties = page.getByRole("region", { name: "Properties" });
  await expect(page.getByRole("heading", { level: 1 })).toHaveText("Inés");

  const saved = () => page.waitForResponse((r) => r.url().endsWith("/facets/values/batch") && r.ok());
  let batch = saved();
  await properties.getByLabel("Last Name").fill("Ibarra");
  await properties.getByLabel("Last Name").press("Enter");
  await batch;
  batch = saved();
  await properties.getByLabel("Company").fill("Ibarra Ceramics");
  await properties.getByLabel("Email").click();
  await batch;
  await expect(page.getByRole("heading", { level: 1 })).toHaveText("Inés Ibarra");

  await page.reload();
  await expect(page.getByRole("heading", { level: 1 })).toHaveText("Inés Ibarra");
  await expect(properties.getByLabel("Last Name")).toHaveValue("Ibarra");
  await expect(properties.getByLabel("Company")).toHaveValue("Ibarra Ceramics");
  await expect(properties.getByText("Dana Demo").first(), "created by the signed-in member").toBeVisible();
});

test('the list filtered by "Type" is "Customer" counts what the filter leaves, and is saved as a view', async ({
  page,
  service,
}) => {
  const fields = await fieldIds(service);
  const customerFilter = [{ facetDefinitionId: fields.type, operator: "eq", value: "customer" }];
  const customers = (
    await api(service, "GET", `/contacts/count?facetFilters=${encodeURIComponent(JSON.stringify(customerFilter))}`)
  ).count;
  const total = await totalContacts(service);
  expect(customers).toBeGreaterThan(0);
  expect(customers).toBeLessThan(25);

  await page.goto("/contacts");
  await expect(rows(page).first()).toBeVisible();
  await page.getByRole("button", { name: "Filter", exact: true }).click();
  await page.getByRole("menuitem", { name: "Type" }).click();
  await page.getByRole("option", { name: /Customer/ }).click();
  await expect(page.getByRole("group", { name: "Type filter" })).toContainText("Customer");
  await expect(page).toHaveURL(/facetFilters=/);
  await expect(rows(page)).toHaveCount(customers);
  for (const label of await rows(page).allTextContents()) expect(label).not.toContain("Lead");
  await expect(paginatorText(page)).toHaveText(`Showing 1-${customers} of ${customers}`);

  await page.getByRole("button", { name: "Save", exact: true }).click();
  const naming = page.getByRole("dialog", { name: "Save as View" });
  await naming.getByLabel("View name").fill("Customers");
  await naming.getByRole("button", { name: "Save" }).click();
  await expect(page.getByText("View created")).toBeVisible();
  const views = page.getByRole("toolbar", { name: "Views" });
  await expect(views.getByRole("button", { name: "Customers" })).toBeVisible();
  await expect(page).toHaveURL(/viewId=/);

  await views.getByRole("button", { name: "All Contacts" }).click();
  await expect(page.getByRole("group", { name: / filter$/ })).toHaveCount(0);
  await expect(paginatorText(page)).toHaveText(`Showing 1-${Math.min(25, total)} of ${total}`);
  await expect(rows(page)).toHaveCount(Math.min(25, total));

  await page.reload();
  await page.getByRole("toolbar", { name: "Views" }).getByRole("button", { name: "Customers" }).click();
  await expect(page.getByRole("group", { name: "Type filter" })).toContainText("Customer");
  await expect(rows(page)).toHaveCount(customers);
});

test("pages of 25 go forwards and back by button and by arrow key", async ({ page, service }) => {
  const session = await api(service, "GET", "/auth/get-session");
  const total = await totalContacts(service);
  if (total < 60) {
    await service.request("POST", "/dev/seed-contacts", {
      body: { workspaceId: session.session.activeOrganizationId, count: 60 - total },
    });
  }
  const all = await totalContacts(service);
  expect(all).toBeGreaterThanOrEqual(60);
  const last = Math.min(all, 75);

  await page.goto("/contacts");
  const text = paginatorText(page);
  const previous = page.getByRole("button", { name: "Go to previous page" });
  const next = page.getByRole("button", { name: "Go to next page" });
  await expect(text).toHaveText(`Showing 1-25 of ${all}`);
  await expect(previous).toBeDisabled();
  const ids = () => rows(page).evaluateAll((trs) => trs.map((tr) => tr.dataset.rowId));
  const firstPage = await ids();
  expect(firstPage).toHaveLength(25);

  await next.click();
  await expect(text).toHaveText(`Showing 26-50 of ${all}`);
  await expect(page).toHaveURL(/page=1/);
  await expect(rows(page).first()).not.toHaveAttribute("data-row-id", firstPage[0]);
  const secondPage = await ids();
  expect(
    secondPage.filter((id) => firstPage.includes(id)),
    "no contact on two pages",
  ).toEqual([]);

  await page.keyboard.press("ArrowRight");
  await expect(text).toHaveText(`Showing 51-${last} of ${all}`);
  await expect(rows(page)).toHaveCount(last - 50);
  if (all <= 75) await expect(next).toBeDisabled();

  await page.keyboard.press("ArrowLeft");
  await expect(text).toHaveText(`Showing 26-50 of ${all}`);
  await expect(rows(page).first()).toHaveAttribute("data-row-id", secondPage[0]);
  await previous.click();
  await expect(text).toHaveText(`Showing 1-25 of ${all}`);
  await expect(previous).toBeDisabled();
  await expect(rows(page).first()).toHaveAttribute("data-row-id", firstPage[0]);
  expect(await ids()).toEqual(firstPage);
});

test("a summary is generated on the service and rendered as Markdown", async ({ page, service }) => {
  const avery = (await api(service, "GET", "/contacts?limit=200")).items.find((c) => c.firstName === "Avery");
  await page.goto(`/contacts/${avery.id}`);
  const summary = page.getByRole("region", { name: "Contact summary" });
  await expect(summary).toContainText(avery.aiSummary);

  await page.getByRole("button", { name: "Summary actions" }).click();
  await page.getByRole("menuitem", { name: "Regenerate" }).click();
  await expect(page.getByText("Summary generation queued")).toBeVisible();
  // Written by the service a moment later, and read again without a reload.
  await expect(summary.getByRole("strong").first()).toHaveText("Avery Collins", { timeout: 15_000 });
  await expect(summary.getByText("Recent messages")).toBeVisible();
  await expect(summary.getByRole("listitem").filter({ hasText: "Company: Collins Roofing" })).toBeVisible();
  await expect(summary).not.toContainText("**");

  await page.context().grantPermissions(["clipboard-read", "clipboard-write"]);
  await page.getByRole("button", { name: "Summary actions" }).click();
  await page.getByRole("menuitem", { name: "Copy" }).click();
  await expect(page.getByText("Copied to clipboard")).toBeVisible();
  expect(await page.evaluate(() => navigator.clipboard.readText())).toMatch(/^\*\*Avery Collins\*\*/);
});

test("when the service refuses the values, the new contact is removed again and the refusal is shown", async ({
  page,
  service,
}) => {
  const before = await totalContacts(service);
  const fields = await fieldIds(service);
  // The service refuses an option that the Type field does not have.
  await page.route("**/facets/values/batch", async (route) => {
    const body = route.request().postDataJSON();
    body.values.push({ facetDefinitionId: fields.type, valueText: "platinum" });
    await route.continue({ postData: JSON.stringify(body) });
  });
  await page.goto("/contacts");
  await expect(rows(page).first()).toBeVisible();
  await page.getByRole("button", { name: "New contact" }).click();
  const dialog = page.getByRole("dialog", { name: "New contact" });
  await dialog.getByLabel("First Name").fill("Halfway");
  const created = page.waitForResponse((r) => r.url().endsWith("/contacts") && r.request().method() === "POST");
  const removed = page.waitForResponse((r) => r.request().method() === "DELETE" && /\/contacts\/ct_/.test(r.url()));
  await dialog.getByRole("button", { name: "Create" }).click();
  const { id } = await (await created).json();
  expect((await removed).url()).toContain(`/contacts/${id}`);
  const batchError = page
    .getByRole("region", { name: /^Notifications alt\+T$/ })
    .getByRole("listitem")
    .filter({ hasText: /platinum|option/i });
  await expect(batchError).toBeVisible();
  await expect(dialog, "the dialog stays open with the user's input").toBeVisible();
  await expect(dialog.getByLabel("First Name")).toHaveValue("Halfway");

  expect((await service.request("GET", `/contacts/${id}`, { cookie: await ownerCookie(service) })).status).toBe(404);
  expect(await totalContacts(service)).toBe(before);
  // The open dialog hides the list behind it from the tree.
  await expect(page.getByRole("table", { includeHidden: true })).not.toContainText("Halfway");
});

test("the palette finds contacts by first name and opens New Contact", async ({ page }) => {
  await page.goto("/contacts");
  await expect(rows(page).first()).toBeVisible();
  await page.keyboard.press(`${mod}+k`);
  const palette = page.getByRole("dialog");
  await palette.getByPlaceholder("Type a command or search...").fill("Bian");
  await palette.getByRole("option", { name: "Bianca" }).click();
  await expect(page).toHaveURL(/\/contacts\/ct_/);
  await expect(page.getByRole("heading", { level: 1 })).toHaveText("Bianca Moreno");

  await page.keyboard.press(`${mod}+k`);
  await page.getByPlaceholder("Type a command or search...").fill("New Contact");
  await expect(page.getByRole("option", { name: "New Contact" })).toHaveAttribute("aria-selected", "true");
  await page.keyboard.press("Enter");
  const dialog = page.getByRole("dialog", { name: "New contact" });
  await dialog.getByLabel("First Name").fill("Paloma");
  await dialog.getByLabel("First Name").press(`${mod}+Enter`);
  await expect(page.getByText("Contact created.")).toBeVisible();
  await expect(page).toHaveURL(/\/contacts$/);
  await expect(rows(page).first()).toContainText("Paloma");
});
