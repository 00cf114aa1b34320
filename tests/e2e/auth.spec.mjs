import { expect, signInThroughScreens, signInWithCookie, test } from "./fixtures.mjs";

test.describe("signing in and out", () => {
  test("a deep address while signed out leads through sign-in and back to it", async ({ page, service }) => {
    await page.goto("/contacts");
    await expect(page).toHaveURL(/\/signin\?redirect=%2Fcontacts/);
    await expect(page.getByText("Welcome back")).toBeVisible();
    await signInThroughScreens(page, service, "demo@example.com");
    await expect(page).toHaveURL(/\/contacts$/);
    await expect(page.getByRole("heading", { name: "Contacts" })).toBeVisible();
    await expect(page.getByRole("navigation", { name: "Main" })).toBeVisible();
  });

  test("an address that is not an e-mail is refused before anything is sent", async ({ page }) => {
    await page.goto("/signin");
    await page.getByLabel("Email").fill("not-an-address");
    await expect(page.getByText("Please enter a valid email address")).toBeVisible();
    await page.getByRole("button", { name: "Continue" }).click();
    await expect(page.getByText("Check your email")).toHaveCount(0);
  });

  test("a wrong code says so and stays on the code screen", async ({ page, service }) => {
    await page.goto("/signin");
    await page.getByLabel("Email").fill("member@example.com");
    await page.getByRole("button", { name: "Continue" }).click();
    await expect(page.getByText("Check your email")).toBeVisible();
    const code = await service.latestCode("member@example.com");
    const wrong = code.slice(0, 5) + (code.endsWith("0") ? "1" : "0");
    await page.getByLabel("Verification code").click();
    await page.keyboard.type(wrong);
    await expect(page.getByText("Please check that you entered the correct code.")).toBeVisible();
    await expect(page.getByText("Check your email")).toBeVisible();
    await expect(page).toHaveURL(/\/signin/);
  });

  test("sign-out from the user menu lands on sign-in and the old address stays closed", async ({
    page,
    context,
    service,
  }) => {
    await signInWithCookie(context, service, "demo@example.com");
    await page.goto("/tasks");
    await expect(page.getByRole("heading", { name: "Tasks" })).toBeVisible();
    await page.getByRole("button", { name: "User menu" }).click();
    await page.getByRole("menuitem", { name: "Sign out" }).click();
    await expect(page).toHaveURL(/\/signin$/);
    await page.goto("/tasks");
    await expect(page).toHaveURL(/\/signin\?redirect=%2Ftasks/);
  });

  test("another session can be revoked from Security & access", async ({ page, context, service }) => {
    await signInWithCookie(context, service, "demo@example.com");
    const other = await service.signIn("demo@example.com");
    await page.goto("/settings/security");
    await expect(page.getByRole("heading", { name: "Security & access" })).toBeVisible();
    // Earlier tests may have left sessions of this user behind; every one but the current can go.
    const sessions = page.getByRole("row").filter({ has: page.getByRole("button", { name: "Session actions" }) });
    const current = sessions.filter({ hasText: "Current" });
    const others = sessions.filter({ hasNotText: "Current" });
    await expect(current.getByText("Current")).toBeVisible();
    await expect(others.first()).toBeVisible();
    await current.getByRole("button", { name: "Session actions" }).click();
    await expect(page.getByRole("menuitem", { name: "Sign out" })).toBeVisible();
    await expect(page.getByRole("menuitem", { name: "Revoke session" })).toHaveCount(0);
    await page.keyboard.press("Escape");

    const count = await others.count();
    for (let left = count; left > 0; left--) {
      await others.first().getByRole("button", { name: "Session actions" }).click();
      await page.getByRole("menuitem", { name: "Revoke session" }).click();
      await expect(others).toHaveCount(left - 1);
    }
    await expect(page.getByText("Session revoked.").first()).toBeVisible();
    const after = await service.request("GET", "/auth/get-session", { cookie: other });
    expect(after.body ?? null).toBeNull();
    await page.reload();
    await expect(current).toHaveCount(1);
    await expect(others).toHaveCount(0);
  });
});
