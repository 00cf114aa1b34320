import { expect, test } from "./fixtures.mjs";

// Fields made here carry names of their own, so other files sharing the service see
// only the demo's fields change.

const sessions = new WeakMap();
async function ownerCookie(service) {
  if (!sessions.has(service)) sessions.set(service, await service.signIn("demo@example.com"));
  return sessions.get(service);
}

async function signIn(context, service) {
  const [name, ...value] = (await ownerCookie(service)).split("=");
  const { hostname } = new URL(service.apiUrl);
  await context.addCookies([
    { name, value: value.join("="), domain: hostname, path: "/", httpOnly: true, sameSite: "Lax" },
  ]);
}

async function storedField(service, key) {
  const res = await service.request("GET", "/facets?targetObjectType=contact&includeArchived=true", {
    cookie: await ownerCookie(service),
  });
  expect(res.status).toBe(200);
  return res.body.find((definition) => definition.key === key);
}

/** The data model table's row of the field labelled `label`. */
const fieldRow = (page, label) => page.getByRole("row").filter({ has: page.getByText(label, { exact: true }) });

test.describe("Data model", () => {
  test("a select field with three options: created, relabelled, recoloured, reordered, archived and unarchived", async ({
    page,
    context,
    service,
  }) => {
    await signIn(context, service);
    await page.goto("/settings/data-model");
    await expect(fieldRow(page, "First Name")).toContainText("System only");

    await page.getByRole("button", { name: "New Field" }).click();
    const create = page.getByRole("dialog", { name: "New Field" });
    await create.getByLabel("Name", { exact: true }).fill("Lead temperature");
    await create.getByLabel("Type", { exact: true }).click();
    await page.getByPlaceholder("Search field types...").fill("single");
    await page.getByRole("option", { name: "Single Select" }).click();
    for (const label of ["Hot", "Warm", "Cold"]) {
      await create.getByRole("button", { name: "Add option" }).click();
      await create.getByLabel("Option name").fill(label);
      await create.getByLabel("Option name").press("Enter");
    }
    await create.getByRole("button", { name: "Create" }).click();
    await expect(page.getByText("Field created.")).toBeVisible();
    await expect(create).toBeHidden();
    const row = fieldRow(page, "Lead temperature");
    await expect(row).toContainText("Single Select");
    await expect(row).toContainText("Anyone");

    await row.getByRole("button", { name: "Open actions for Lead temperature" }).click();
    await page.getByRole("menuitem", { name: "Edit" }).click();
    const edit = page.getByRole("dialog", { name: "Edit Field" });
    await expect(edit.getByLabel("Type", { exact: true })).toBeDisabled();

    await edit.getByRole("button", { name: "Actions for Hot" }).click();
    await expect(page.getByRole("menuitem", { name: "Remove" })).toHaveAttribute("data-disabled", "");
    await page.getByRole("menuitem", { name: "Edit" }).click();
    await edit.getByLabel("Option name").fill("Boiling");
    await edit.getByLabel("Pick color for Hot").click();
    await page.getByRole("radio", { name: "Purple" }).click();
    await edit.getByRole("button", { name: "Save option" }).click();

    // Cold moves to the top with the keyboard.
    const handle = edit.getByRole("button", { name: "Reorder Cold" });
    await handle.focus();
    await page.keyboard.press("Space");
    await expect(handle).toHaveAttribute("aria-pressed", "true");
    // Each step moves by the measured rows; give the list a frame to follow.
    for (const key of ["ArrowUp", "ArrowUp", "Space"]) {
      await page.waitForTimeout(150);
      await page.keyboard.press(key);
    }
    await expect(edit.getByRole("list", { name: "Options" }).getByRole("listitem")).toHaveText([
      "Cold",
      "Boiling",
      "Warm",
    ]);

    await edit.getByRole("button", { name: "Save" }).click();
    await expect(page.getByText("Field updated.")).toBeVisible();
    const stored = await storedField(service, "lead_temperature");
    // A renamed option keeps its value, so records that hold "hot" still show it.
    expect(stored.configJson.options.map((o) => [o.label, o.color, o.value])).toEqual([
      ["Cold", "orange", "cold"],
      ["Boiling", "purple", "hot"],
      ["Warm", "red", "warm"],
    ]);

    await row.getByRole("button", { name: "Open actions for Lead temperature" }).click();
    await page.getByRole("menuitem", { name: "Archive" }).click();
    await expect(page.getByText("Field archived.")).toBeVisible();
    await expect(row).toContainText("Archived");
    await row.getByRole("button", { name: "Open actions for Lead temperature" }).click();
    await expect(page.getByRole("menuitem", { name: "Edit" })).toHaveAttribute("data-disabled", "");
    await page.getByRole("menuitem", { name: "Unarchive" }).click();
    await expect(page.getByText("Field unarchived.")).toBeVisible();
    await expect(row).not.toContainText("Archived");
    expect((await storedField(service, "lead_temperature")).status).toBe("active");
  });

  test("a name whose key is taken is refused with a suggested key; built-in fields cannot be archived", async ({
    page,
    context,
    service,
  }) => {
    const cookie = await ownerCookie(service);
    const made = await service.request("POST", "/facets", {
      cookie,
      body: { key: "referral_code", label: "Referral code", dataType: "text", targetObjectType: "contact" },
    });
    expect(made.status, JSON.stringify(made.body)).toBe(200);

    await signIn(context, service);
    await page.goto("/settings/data-model");
    await fieldRow(page, "First Name").getByRole("button", { name: "Open actions for First Name" }).click();
    await expect(page.getByRole("menuitem", { name: "Archive" })).toHaveAttribute("data-disabled", "");
    await expect(page.getByRole("menuitem", { name: "Edit" })).toHaveAttribute("data-disabled", "");
    await page.keyboard.press("Escape");

    // Mod+C opens the dialog away from fields.
    await page.locator("body").click();
    await page.keyboard.press("Control+c");
    const dialog = page.getByRole("dialog", { name: "New Field" });
    await dialog.getByLabel("Name", { exact: true }).fill("Referral Code!");
    await expect(dialog.getByRole("alert")).toHaveText(
      "A field with a similar name already exists. Try a different variation, for example referral_code_2.",
    );
    await expect(dialog.getByRole("button", { name: "Create" })).toBeDisabled();

    await dialog.getByLabel("Name", { exact: true }).fill("Referral code 2");
    await expect(dialog.getByRole("alert"), "no refusal once the name is free").toHaveCount(0);
    await dialog.getByLabel("Type", { exact: true }).click();
    await page.getByRole("option", { name: "Currency" }).click();
    await expect(dialog.getByRole("combobox", { name: "Currency", exact: true })).toHaveText("USD");
    await dialog.getByLabel("Name", { exact: true }).press("Control+Enter");
    await expect(page.getByText("Field created.")).toBeVisible();
    await expect(fieldRow(page, "Referral code 2")).toContainText("Currency");
  });
});
