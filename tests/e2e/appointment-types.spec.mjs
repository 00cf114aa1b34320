import { choose, expect, signInWithCookie, test } from "./fixtures.mjs";

test.beforeEach(async ({ context, service }) => {
  await signInWithCookie(context, service, "demo@example.com");
});

test("a new type is set up, saved, reopened and walked through in the booking preview", async ({ page }) => {
  await page.goto("/settings/appointment-types");
  await expect(page.getByText("Initial consultation")).toBeVisible();

  await page.getByRole("button", { name: "New Appointment Type" }).click();
  const create = page.getByRole("dialog", { name: "Add a new appointment type" });
  await create.getByRole("button", { name: "Continue" }).click();
  await expect(create.getByText("Title is required.")).toBeVisible();
  await create.getByLabel("Title").fill("Bike fitting");
  await create.getByLabel("Duration (minutes)").fill("45");
  await create.getByRole("button", { name: "Continue" }).click();
  await expect(page.getByText("Appointment type created.")).toBeVisible();
  await expect(page).toHaveURL(/\/settings\/appointment-types\/apty/);
  await expect(page.getByRole("heading", { name: "Bike fitting" })).toBeVisible();
  await expect(page.getByRole("textbox", { name: "Booking link" })).toHaveValue(
    /\/book\/demo-workspace\/bike-fitting$/,
  );

  // A new type shows the default week, which the first save writes.
  await page.getByRole("tab", { name: "Advisors" }).click();
  await expect(page).toHaveURL(/tab=advisors/);
  await page.getByLabel("Search team members...").fill("milo");
  await page.getByRole("button", { name: /Milo Member/ }).click();
  await expect(page.getByRole("list", { name: "Advisors" })).toContainText("Milo Member");

  await page.getByRole("tab", { name: "Availability" }).click();
  await page.getByRole("button", { name: "Add Monday time range" }).click();
  await expect(page.getByRole("combobox", { name: "Monday start time 2" })).toHaveText("5:00 PM");
  await expect(page.getByRole("combobox", { name: "Monday end time 2" })).toHaveText("6:00 PM");
  // An overlapping range is refused at save with the reason.
  await choose(page, "Monday start time 2", "4:00 PM");
  await page.getByRole("button", { name: "Save" }).click();
  await expect(
    page.getByRole("alert").filter({ hasText: "Monday: the ranges 09:00–17:00 and 16:00–18:00 overlap." }),
  ).toBeVisible();
  await choose(page, "Monday start time 2", "5:00 PM");
  await choose(page, "Time-slot intervals", "15 min");

  await page.getByRole("tab", { name: "Questions" }).click();
  await page.getByRole("button", { name: "Add", exact: true }).click();
  const question = page.getByRole("dialog", { name: "Add question" });
  await question.getByLabel("Name").fill("Bike model");
  await question.getByRole("switch", { name: "Required" }).click();
  await question.getByRole("button", { name: "Add", exact: true }).click();
  await expect(page.getByRole("list", { name: "Questions" })).toContainText("Bike model");
  await expect(page.getByRole("list", { name: "Questions" })).toContainText("Required");

  await page.getByRole("button", { name: "Save" }).click();
  await expect(page.getByText("Appointment type updated.")).toBeVisible();
  await expect(page.getByRole("button", { name: "Save" })).toBeDisabled();

  await page.reload();
  await page.getByRole("tab", { name: "Questions" }).click();
  await expect(page.getByRole("list", { name: "Questions" })).toContainText("Bike model");
  await page.getByRole("tab", { name: "Advisors" }).click();
  await expect(page.getByRole("list", { name: "Advisors" })).toContainText("Milo Member");
  await page.getByRole("tab", { name: "Availability" }).click();
  await expect(page.getByRole("combobox", { name: "Monday end time 2" })).toHaveText("6:00 PM");
  await expect(page.getByRole("combobox", { name: "Time-slot intervals" })).toHaveText("15 min");
  await expect(page.getByRole("button", { name: "Save" })).toBeDisabled();

  await page.getByRole("button", { name: "Preview" }).click();
  const preview = page.getByRole("dialog", { name: "Booking Preview" });
  await expect(preview.getByRole("complementary", { name: "Booking summary" })).toContainText("45 min");
  const times = preview.getByRole("list", { name: "Available times" });
  await expect(times.getByRole("button").first()).toBeVisible();
  await preview.getByRole("button", { name: "24h" }).click();
  await expect(times.getByRole("button").first()).toHaveText(/^\d{2}:\d{2}$/);
  await times.getByRole("button").first().click();
  await expect(preview.getByRole("button", { name: "Continue" })).toBeDisabled();
  await preview.getByLabel("Bike model").fill("Trek Domane");
  await preview.getByRole("button", { name: "Continue" }).click();
  await expect(preview.getByText("This meeting is scheduled")).toBeVisible();
  await expect(preview.getByText("This is a preview. No actual booking was created.")).toBeVisible();
  await expect(preview).toContainText("Trek Domane");
  await expect(preview).toContainText("Demo Workspace");
  await preview.getByRole("button", { name: "Cancel" }).click();
  await expect(preview).toBeHidden();

  // Closing resets the walk: it opens on the first step again.
  await page.getByRole("button", { name: "Preview" }).click();
  await expect(page.getByRole("list", { name: "Available times" })).toBeVisible();
});

test("a partial save names what was saved, and archiving shows in the list", async ({ page }) => {
  await page.goto("/settings/appointment-types");
  await page.getByRole("row", { name: /Follow-up session/ }).click();
  await page.getByRole("tab", { name: "Availability" }).click();
  await page.getByRole("button", { name: "Add Tuesday time range" }).click();
  await page.route("**/appointments/availability/rules/**", (route) =>
    route.request().method() === "PUT"
      ? route.fulfill({ status: 500, contentType: "application/json", body: '{"message":"boom"}' })
      : route.continue(),
  );
  await page.getByRole("button", { name: "Save" }).click();
  await expect(page.getByText("Partially saved (details). Please retry to finish saving.")).toBeVisible();
  // The notice stands over the header's buttons and stays while the pointer rests on it.
  await page.getByRole("button", { name: "Close toast" }).click();

  await page.getByRole("button", { name: "More actions" }).click();
  await page.getByRole("menuitem", { name: "Archive" }).click();
  await expect(page.getByText("Appointment type archived.")).toBeVisible();
  await page.goto("/settings/appointment-types");
  await page.getByLabel("Search types").fill("follow");
  await expect(page.getByRole("row", { name: /Follow-up session/ })).toContainText("Archived");
});
