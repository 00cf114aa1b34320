import { expect, signInWithCookie, test } from "./fixtures.mjs";

// West of Greenwich, where reading a stored day as a local instant would show the day before.
test.use({ timezoneId: "America/Los_Angeles" });

test.beforeEach(async ({ context, service }) => {
  await signInWithCookie(context, service, "demo@example.com");
});

test("an entry is added with an expiry day, edited in place and deleted", async ({ page }) => {
  await page.goto("/settings/knowledge-base");
  await expect(page.getByRole("form", { name: "Opening hours" })).toBeVisible();
  await expect(page.getByRole("form", { name: "Spring open house" })).toHaveClass(/opacity-60/);

  await page.getByRole("button", { name: "Add Entry" }).click();
  const draft = page.getByRole("form", { name: "New knowledge entry" });
  await draft.getByLabel("Topic").fill("Wheelchair access");
  await draft.getByLabel("Content").fill("The side entrance has a ramp and the lift reaches every floor.");
  await draft.getByLabel("Expiry date", { exact: true }).click();
  await page.getByRole("button", { name: /\b28th\b/ }).click();
  const day = (await draft.getByLabel("Expiry date", { exact: true }).textContent()).trim();
  expect(day).toMatch(/^[A-Z][a-z]{2} 28, \d{4}$/);
  await draft.getByRole("button", { name: "Save changes" }).click();
  await expect(page.getByText("Knowledge entry created")).toBeVisible();
  await expect(draft).toBeHidden();

  const entry = page.getByRole("form", { name: "Wheelchair access" });
  await expect(entry.getByLabel("Expiry date", { exact: true })).toHaveText(day);
  await expect(entry).toContainText(/Updated .* by Dana Demo/);
  await entry.getByLabel("Content").fill("The side entrance on Lavaca Street has a ramp.");
  await entry.getByRole("button", { name: "Save changes" }).click();
  await expect(page.getByText("Changes saved")).toBeVisible();

  await page.reload();
  const reloaded = page.getByRole("form", { name: "Wheelchair access" });
  await expect(reloaded.getByLabel("Content")).toHaveValue("The side entrance on Lavaca Street has a ramp.");
  await expect(reloaded.getByLabel("Expiry date", { exact: true })).toHaveText(day);

  await page.getByLabel("Search entries...").fill("LAVACA");
  await expect(page.getByRole("form")).toHaveCount(2); // the edited entry and the demo's parking entry

  await reloaded.getByRole("button", { name: "Delete entry" }).click();
  const confirm = page.getByRole("alertdialog", { name: "Delete knowledge entry" });
  await expect(confirm).toContainText(
    "Are you sure you want to delete Wheelchair access? This action cannot be undone.",
  );
  await confirm.getByRole("button", { name: "Delete" }).click();
  await expect(page.getByText("Knowledge entry deleted")).toBeVisible();
  await expect(page.getByRole("form", { name: "Wheelchair access" })).toHaveCount(0);
});
