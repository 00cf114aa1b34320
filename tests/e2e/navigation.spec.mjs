import { expect, mod, signInWithCookie, test } from "./fixtures.mjs";

test.describe("navigation shell", () => {
  test("the palette opens with mod+K and navigates", async ({ page, context, service }) => {
    await signInWithCookie(context, service, "demo@example.com");
    await page.goto("/tasks");
    await expect(page.getByRole("heading", { name: "Tasks" })).toBeVisible();
    await page.keyboard.press(`${mod}+k`);
    const input = page.getByPlaceholder("Type a command or search...");
    await expect(input).toBeFocused();
    await input.fill("opportun");
    await page.keyboard.press("Enter");
    await expect(page).toHaveURL(/\/opportunities$/);
    await expect(input).toHaveCount(0);

    // Nested page: chip, filtered children, Backspace back to the top.
    await page.keyboard.press(`${mod}+k`);
    await page.getByPlaceholder("Type a command or search...").fill("Open Settings");
    await page.keyboard.press("Enter");
    const nested = page.getByPlaceholder("Search open settings...");
    await expect(nested).toBeVisible();
    await nested.press("Backspace");
    await expect(page.getByPlaceholder("Type a command or search...")).toBeVisible();
    await page.keyboard.press("Escape");
  });

  test("mod+J toggles the theme, which survives a reload", async ({ page, context, service }) => {
    await signInWithCookie(context, service, "demo@example.com");
    await page.goto("/contacts");
    const html = page.locator("html");
    await expect(html).toHaveClass(/\bdark\b/);
    await page.locator("body").click();
    await page.keyboard.press(`${mod}+j`);
    await expect(html).toHaveClass(/\blight\b/);
    await expect(page.getByText("Theme changed to light")).toBeVisible();
    await page.reload();
    await expect(html).toHaveClass(/\blight\b/);
    expect(await page.evaluate(() => localStorage.getItem("theme"))).toBe('"light"');
  });

  test("shortcuts do not fire while typing in a field", async ({ page }) => {
    await page.goto("/signin");
    await page.getByLabel("Email").click();
    await page.keyboard.press(`${mod}+j`);
    await expect(page.locator("html")).toHaveClass(/\bdark\b/);
  });

  test("a member sees no Administration group and is sent away from members", async ({ page, context, service }) => {
    await signInWithCookie(context, service, "member@example.com");
    await page.goto("/settings/security");
    const nav = page.getByRole("navigation", { name: "Settings" });
    await expect(nav.getByRole("link", { name: "Security & access" })).toBeVisible();
    await expect(nav.getByText("Administration")).toHaveCount(0);
    await page.goto("/settings/members");
    await expect(page).toHaveURL(/\/settings(\/profile)?$/);
  });

  test("an owner sees the Administration group", async ({ page, context, service }) => {
    await signInWithCookie(context, service, "demo@example.com");
    await page.goto("/settings/members");
    await expect(page).toHaveURL(/\/settings\/members$/);
    await expect(
      page.getByRole("navigation", { name: "Settings" }).getByRole("link", { name: "Members" }),
    ).toBeVisible();
  });

  test("a non-operator is sent from the administration console to the home view", async ({
    page,
    context,
    service,
  }) => {
    await signInWithCookie(context, service, "demo@example.com");
    await page.goto("/admin/users");
    await expect(page).toHaveURL(/\/up-next\/me$/);
    await expect(page.getByRole("navigation", { name: "Main" }).getByText("Admin", { exact: true })).toHaveCount(0);
  });

  test("an operator without a workspace is offered to create one instead of being refused", async ({
    page,
    context,
    service,
  }) => {
    // The demo's second operator has no workspace (the first one makes his own in other stories).
    await signInWithCookie(context, service, "standby.operator@example.com");
    await page.goto("/admin/users");
    await expect(page).toHaveURL(/\/new-workspace\?b=false$/);
    await expect(page.getByText("Something went wrong")).toHaveCount(0);
  });

  test("the detail panel opens from the address and Escape closes it keeping other search", async ({
    page,
    context,
    service,
  }) => {
    await signInWithCookie(context, service, "demo@example.com");
    await page.goto("/schedules?view=month&detailId=apt_1&detailObject=appointment");
    // apt_1 is no appointment of the demo: the panel opens and says so.
    await expect(page.getByText("Appointment not found")).toBeVisible();
    await page.locator("body").click({ position: { x: 600, y: 300 } });
    await page.keyboard.press("Escape");
    await expect(page.getByText("Appointment not found")).toHaveCount(0);
    await expect(page).toHaveURL(/\/schedules\?view=month$/);
  });

  test("an unknown address shows the not-found view", async ({ page, context, service }) => {
    await signInWithCookie(context, service, "demo@example.com");
    await page.goto("/no/such/page");
    await expect(page.getByRole("heading", { name: "Not found" })).toBeVisible();
    await expect(page.getByText("Sorry, the page you are looking for does not exist.")).toBeVisible();
  });
});
