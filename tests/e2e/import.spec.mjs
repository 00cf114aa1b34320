import { fileURLToPath } from "node:url";
import { expect, signInWithCookie, test } from "./fixtures.mjs";

// The contact import against the real service and the demo workspace: the sample file with its
// awkward rows goes through the five steps, and an unfinished import is taken up again from the
// history.

/** The sample contact list the demo ships, with its awkward rows. */
const SAMPLE = fileURLToPath(new URL("../../assets/samples/contacts-sample.csv", import.meta.url));

const sessions = new WeakMap();
async function api(service, method, path, body) {
  if (!sessions.has(service)) sessions.set(service, await service.signIn("demo@example.com"));
  const res = await service.request(method, path, { cookie: sessions.get(service), body });
  expect(res.status, `${method} ${path}: ${JSON.stringify(res.body)}`).toBe(200);
  return res.body;
}
const emailFilter = (fieldId, email) =>
  encodeURIComponent(JSON.stringify([{ facetDefinitionId: fieldId, operator: "eq", value: email }]));

const steps = (page) => page.getByRole("list", { name: "Import steps" }).getByRole("listitem");
const mapPicker = (page, header) => page.getByRole("combobox", { name: `Field for ${header}`, exact: true });

/** Picks the sample through the drop zone's file chooser; answers the new import's id. */
async function upload(page) {
  const chooser = page.waitForEvent("filechooser");
  await page.getByRole("button", { name: "Drop your CSV file here, or click to browse" }).click();
  await (await chooser).setFiles(SAMPLE);
  await expect(page.getByText("CSV uploaded successfully").first()).toBeVisible();
  await expect(page.getByRole("heading", { level: 2, name: "Map columns" })).toBeVisible();
  await expect(page).toHaveURL(/importId=/);
  return new URL(page.url()).searchParams.get("importId");
}

test.beforeEach(async ({ context, service }) => {
  await signInWithCookie(context, service, "demo@example.com");
});

test("the sample file is mapped with a new field, its bad e-mail reviewed, its duplicate updated, and its contacts listed", async ({
  page,
  service,
}) => {
  test.setTimeout(120_000);
  const fields = await api(service, "GET", "/facets?targetObjectType=contact");
  const emailField = fields.find((field) => field.key === "email");

  await page.goto("/contacts");
  await page.getByRole("link", { name: "Import" }).click();
  await expect(page).toHaveURL(/\/contacts\/import$/);
  await expect(
    page.getByRole("navigation", { name: "Breadcrumb" }).getByRole("link", { name: "Contacts" }),
  ).toBeVisible();
  await expect(page.getByRole("heading", { level: 2, name: "Upload CSV file" })).toBeVisible();
  await expect(steps(page).first()).toHaveAttribute("aria-current", "step");

  const importId = await upload(page);
  await expect(steps(page).nth(0)).toContainText("(done)");
  await expect(steps(page).nth(1)).toHaveAttribute("aria-current", "step");
  const { columns } = await api(service, "GET", `/imports/${importId}`);
  const emailColumn = columns.find((column) => column.suggestedFacetDefinitionId === emailField.id);
  expect(emailColumn, "the e-mail column is recognised").toBeTruthy();

  // Suggested columns keep their field; the first other column gets a new one, the rest are skipped.
  const unknown = columns.filter((column) => !column.suggestedFacetDefinitionId);
  expect(unknown.length, "the sample has a column no field matches").toBeGreaterThan(0);
  await expect(mapPicker(page, emailColumn.columnHeader)).toHaveText("Email");
  const [newFieldColumn, ...skipped] = unknown;
  const newLabel = `Imported ${newFieldColumn.columnHeader}`.slice(0, 40);
  await mapPicker(page, newFieldColumn.columnHeader).click();
  await page.getByRole("option", { name: "+ Create new field" }).click();
  const dialog = page.getByRole("dialog", { name: "New Field" });
  await dialog.getByLabel("Name", { exact: true }).fill(newLabel);
  await dialog.getByLabel("Type", { exact: true }).click();
  await page.getByPlaceholder("Search field types...").fill("text");
  await page.getByRole("option", { name: "Text", exact: true }).click();
  await dialog.getByRole("button", { name: "Create" }).click();
  await expect(page.getByText("Field created.")).toBeVisible();
  await expect(dialog).toBeHidden();
  await expect(mapPicker(page, newFieldColumn.columnHeader), "the new field goes to its column").toHaveText(newLabel);
  for (const column of skipped) {
    await mapPicker(page, column.columnHeader).click();
    await page.getByRole("option", { name: "Skip this column" }).click();
  }
  // A field one column has is not offered to another.
  await mapPicker(page, newFieldColumn.columnHeader).click();
  await expect(page.getByRole("option", { name: "Email", exact: true })).toHaveAttribute("aria-disabled", "true");
  await page.keyboard.press("Escape");

  await page.getByRole("button", { name: "Review values" }).click();
  await expect(page.getByRole("heading", { level: 2, name: "Review values" })).toBeVisible();
  const stored = await api(service, "GET", `/imports/${importId}`);
  expect(stored.import.status).toBe("pending_review");
  const byId = new Map(stored.columns.map((column) => [column.id, column]));
  expect(byId.get(newFieldColumn.id)).toMatchObject({ status: "mapped" });
  for (const column of skipped)
    expect(byId.get(column.id)).toMatchObject({ status: "skipped", facetDefinitionId: null });

  // The bad e-mail, with what is wrong with it.
  const { values } = await api(service, "GET", `/imports/${importId}/columns/${emailColumn.id}/values`);
  const bad = values.find((value) => value.status === "failed");
  expect(bad, "the sample holds a bad e-mail address").toBeTruthy();
  await page
    .getByRole("region", { name: "Columns" })
    .getByRole("button", { name: new RegExp(`^${emailColumn.columnHeader} → Email`) })
    .click();
  const pane = page.getByRole("region", { name: `Values of ${emailColumn.columnHeader}` });
  await expect(pane.getByText(`${values.length} unique values`)).toBeVisible();
  const badRow = pane.getByRole("listitem").filter({ hasText: bad.rawValue });
  await expect(badRow).toContainText(bad.errorMessage);

  // The duplicate: an address the workspace already has.
  let duplicate = null;
  let fresh = null;
  // Addresses written as the service stores them, so that a filter on the stored address finds them.
  const plain = values.filter(
    (v) => v.status !== "failed" && v.rawValue && v.rawValue === v.rawValue.trim().toLowerCase(),
  );
  for (const value of plain) {
    const { count } = await api(
      service,
      "GET",
      `/contacts/count?facetFilters=${emailFilter(emailField.id, value.rawValue)}`,
    );
    if (count === 1) duplicate = value.rawValue;
    else if (count === 0) fresh ??= value.rawValue;
  }
  expect(duplicate, "the sample repeats a demo contact's address").toBeTruthy();
  const [before] = (await api(service, "GET", `/contacts?facetFilters=${emailFilter(emailField.id, duplicate)}`)).items;

  await page.getByRole("button", { name: "Continue" }).click();
  await expect(page.getByRole("heading", { level: 2, name: "Confirm import" })).toBeVisible();
  const total = stored.import.totalRows;
  await expect(page.getByText(`Review the summary and start importing ${total} rows.`)).toBeVisible();
  await expect(page.getByRole("radio", { name: "Skip duplicate rows" })).toBeChecked();
  await page.getByRole("radio", { name: "Update existing records" }).check();
  await page.getByRole("button", { name: `Import ${total} rows` }).click();
  await expect(page.getByText("Import processing started")).toBeVisible();

  await expect(page.getByRole("heading", { level: 2, name: "Import complete" })).toBeVisible({ timeout: 60_000 });
  await expect(page.getByRole("progressbar", { name: "Import progress" })).toHaveAttribute("aria-valuenow", "100");
  await expect(page.getByText(`${total} of ${total} rows processed (100%)`)).toBeVisible();
  await expect(page.getByRole("button", { name: "Cancel import" })).toBeHidden();
  const done = (await api(service, "GET", `/imports/${importId}`)).import;
  expect(done).toMatchObject({ status: "completed", processedRows: total });
  expect(done.succeededRows).toBeGreaterThan(0);

  // The duplicate was updated in place, not made again.
  const after = (await api(service, "GET", `/contacts?facetFilters=${emailFilter(emailField.id, duplicate)}`)).items;
  expect(after.map((contact) => contact.id)).toEqual([before.id]);
  expect(new Date(after[0].updatedAt).getTime()).toBeGreaterThan(new Date(before.updatedAt).getTime());

  await page.getByRole("button", { name: "Go to contacts" }).click();
  await expect(page).toHaveURL(/\/contacts$/);
  // A contact the file made is in the list under its address.
  expect(fresh, "the sample has new addresses").toBeTruthy();
  await page.goto(`/contacts?facetFilters=${emailFilter(emailField.id, fresh)}`);
  await expect(page.locator("tbody tr[data-row-id]")).toHaveCount(1);
  // And the updated duplicate is there under its address.
  await page.goto(`/contacts?facetFilters=${emailFilter(emailField.id, duplicate)}`);
  await expect(page.locator("tbody tr[data-row-id]")).toHaveCount(1);
  await expect(page.locator(`tbody tr[data-row-id="${before.id}"]`)).toBeVisible();

  // The finished import is in the history, with no menu.
  await page.goto("/settings/import-history");
  const row = page.getByRole("row").filter({ has: page.getByRole("cell", { name: done.fileName, exact: true }) });
  await expect(row.first()).toContainText("Completed");
  await expect(row.first().getByRole("button")).toHaveCount(0);
});

test("an import left at the mapping is resumed from the history at its step, and another is cancelled there", async ({
  page,
  service,
}) => {
  await page.goto("/contacts/import");
  const resumed = await upload(page);
  await page.goto("/contacts/import");
  const cancelled = await upload(page);

  await page.goto("/settings/import-history");
  await expect(page.getByRole("heading", { name: "Import history" })).toBeVisible();
  const { fileName } = (await api(service, "GET", `/imports/${cancelled}`)).import;
  // Newest first: the second upload heads the list.
  const rows = page.getByRole("row").filter({ has: page.getByRole("cell", { name: fileName, exact: true }) });
  await expect(rows.nth(0)).toContainText("Mapping");
  await expect(rows.nth(0)).toContainText("Contacts");

  await rows
    .nth(0)
    .getByRole("button", { name: `Open actions for ${fileName}` })
    .click();
  await expect(page.getByRole("menuitem")).toHaveText(["Resume import", "Cancel import"]);
  await page.getByRole("menuitem", { name: "Cancel import" }).click();
  await expect(page.getByText("Import cancelled")).toBeVisible();
  await expect(rows.nth(0)).toContainText("Cancelled");
  expect((await api(service, "GET", `/imports/${cancelled}`)).import.status).toBe("cancelled");

  await rows
    .nth(1)
    .getByRole("button", { name: `Open actions for ${fileName}` })
    .click();
  await page.getByRole("menuitem", { name: "Resume import" }).click();
  await expect(page).toHaveURL(new RegExp(`/contacts/import\\?importId=${resumed}$`));
  await expect(page.getByRole("heading", { level: 2, name: "Map columns" })).toBeVisible();
  await expect(steps(page).nth(1)).toHaveAttribute("aria-current", "step");
});
