import { expect, mod, signInWithCookie, test } from "./fixtures.mjs";

const OPERATOR = "operator@example.com";

/** The operator works in a workspace of his own; the console lives inside the signed-in layout. */
async function operatorWithWorkspace(service) {
  const cookie = await service.signIn(OPERATOR);
  const workspaces = await service.request("GET", "/auth/organization/list", { cookie });
  if (workspaces.body.length > 0) return;
  const created = await service.request("POST", "/auth/organization/create", {
    cookie,
    body: { name: "Operator Desk", slug: `operator-desk-${Date.now()}` },
  });
  expect(created.status).toBe(200);
}

async function countOf(service, list) {
  const cookie = await service.signIn(OPERATOR);
  return (await service.request("GET", `/admin/${list}/count`, { cookie })).body.count;
}

const showing = (page) => page.getByText(/^(Showing \d+-\d+ of \d+|No results)$/);

test.describe("administration console", () => {
  test("the operator pages through the accounts and the waiting list", async ({ page, context, service }) => {
    await operatorWithWorkspace(service);
    const users = await countOf(service, "users");
    const waiting = await countOf(service, "waitlist");
    expect(users).toBeGreaterThan(25);
    expect(users).toBeLessThanOrEqual(50);
    expect(waiting).toBeGreaterThan(25);
    expect(waiting).toBeLessThanOrEqual(50);

    await signInWithCookie(context, service, OPERATOR);
    await page.goto("/admin");
    await expect(page).toHaveURL(/\/admin\/users$/);
    const main = page.getByRole("navigation", { name: "Main" });
    await expect(main.getByText("Admin", { exact: true })).toBeVisible();
    const breadcrumb = page.getByRole("navigation", { name: "Breadcrumb" });
    await expect(breadcrumb.getByRole("link", { name: "Admin" })).toBeVisible();
    await expect(breadcrumb.getByRole("heading", { name: "Users" })).toBeVisible();
    for (const name of ["Name", "Email", "Role", "Workspaces", "Verified", "Last active", "Created"])
      await expect(page.getByRole("columnheader", { name, exact: true })).toBeVisible();
    await expect(showing(page)).toHaveText(`Showing 1-25 of ${users}`);
    await expect(page.getByRole("button", { name: "Go to previous page" })).toBeDisabled();

    // The newest accounts come first: one invited and never signed in, one in three workspaces.
    const diego = page.getByRole("row", { name: /Diego Herrera/ });
    await expect(diego.getByRole("cell", { name: "Never", exact: true })).toBeVisible();
    await expect(diego.getByRole("cell", { name: "No", exact: true })).toBeVisible();
    await expect(diego.getByText("USER", { exact: true })).toBeVisible();
    await expect(diego.getByText("Brightside Realty", { exact: true })).toBeVisible();
    const benjamin = page.getByRole("row", { name: /Benjamin Clarke/ });
    await expect(benjamin.getByText("Harbor Dental", { exact: true })).toBeVisible();
    await expect(benjamin.getByText("Brightside Realty", { exact: true })).toBeVisible();
    await expect(benjamin.getByText("Lumen Eye Care", { exact: true })).toHaveCount(0);
    await expect(benjamin.getByText("+1", { exact: true })).toBeVisible();
    await expect(benjamin.getByRole("cell", { name: "Yes", exact: true })).toBeVisible();
    await expect(benjamin.getByRole("cell", { name: /ago$/ })).toBeVisible();
    const operator = page.getByRole("row", { name: /Olivia Operator/ });
    await expect(operator.getByText("ADMIN", { exact: true })).toBeVisible();

    // Next by the button: the older accounts, the address keeps the place across a reload.
    await page.getByRole("button", { name: "Go to next page" }).click();
    await expect(page).toHaveURL(/[?&]page=1(&|$)/);
    await expect(page).toHaveURL(/[?&]after=/);
    await expect(showing(page)).toHaveText(`Showing 26-${users} of ${users}`);
    await expect(page.getByRole("row", { name: /Priya Raman/ }).getByText("+2", { exact: true })).toBeVisible();
    await expect(page.getByRole("button", { name: "Go to next page" })).toBeDisabled();
    await page.reload();
    await expect(showing(page)).toHaveText(`Showing 26-${users} of ${users}`);
    await expect(page.getByRole("row", { name: /Hannah Moreau/ })).toBeVisible();

    // The arrow keys page too, but not while the user types in a field.
    await page.locator("body").click({ position: { x: 5, y: 5 } });
    await page.keyboard.press("ArrowLeft");
    await expect(page).toHaveURL(/[?&]page=0(&|$)/);
    await expect(page).toHaveURL(/[?&]before=/);
    await expect(showing(page)).toHaveText(`Showing 1-25 of ${users}`);
    await expect(page.getByRole("row", { name: /Diego Herrera/ })).toBeVisible();
    await page.keyboard.press(`${mod}+k`);
    const paletteInput = page.getByPlaceholder("Type a command or search...");
    await expect(paletteInput).toBeFocused();
    await paletteInput.fill("Go to");
    await paletteInput.press("ArrowRight");
    await page.keyboard.press("Escape");
    await expect(paletteInput).toHaveCount(0);
    await expect(showing(page)).toHaveText(`Showing 1-25 of ${users}`);
    await page.keyboard.press("ArrowRight");
    await expect(showing(page)).toHaveText(`Showing 26-${users} of ${users}`);
    await page.getByRole("button", { name: "Go to previous page" }).click();
    await expect(showing(page)).toHaveText(`Showing 1-25 of ${users}`);
    await page.keyboard.press("ArrowLeft");
    await expect(page).toHaveURL(/[?&]page=0(&|$)/);

    // A larger page holds every account and starts again from the first page.
    await page.getByRole("button", { name: "Go to next page" }).click();
    await expect(showing(page)).toHaveText(`Showing 26-${users} of ${users}`);
    await page.getByRole("combobox", { name: "Rows per page" }).click();
    await page.getByRole("option", { name: "50", exact: true }).click();
    await expect(page).toHaveURL(/[?&]limit=50(&|$)/);
    await expect(page).not.toHaveURL(/after=|before=/);
    await expect(showing(page)).toHaveText(`Showing 1-${users} of ${users}`);
    await expect(page.getByRole("button", { name: "Go to next page" })).toBeDisabled();

    // The waiting list, from the sidebar.
    await main.getByRole("link", { name: "Waitlist" }).click();
    await expect(page).toHaveURL(/\/admin\/waitlist$/);
    await expect(breadcrumb.getByRole("heading", { name: "Waitlist" })).toBeVisible();
    for (const name of ["Name", "Email", "Company", "Created"])
      await expect(page.getByRole("columnheader", { name, exact: true })).toBeVisible();
    await expect(showing(page)).toHaveText(`Showing 1-25 of ${waiting}`);
    await expect(page.getByRole("row", { name: /Rosa Delgado/ }).getByText("Sunnyside Vet")).toBeVisible();
    await page.keyboard.press("ArrowRight");
    await expect(showing(page)).toHaveText(`Showing 26-${waiting} of ${waiting}`);
    await expect(page.getByRole("row", { name: /Pia Keller/ })).toBeVisible();
    await breadcrumb.getByRole("link", { name: "Admin" }).click();
    await expect(page).toHaveURL(/\/admin\/users$/);

    // The palette offers both lists to the operator.
    await page.keyboard.press(`${mod}+k`);
    await page.getByPlaceholder("Type a command or search...").fill("pending");
    await page.getByRole("option", { name: /Go to Waitlist/ }).click();
    await expect(page).toHaveURL(/\/admin\/waitlist$/);
    await page.keyboard.press(`${mod}+k`);
    await page.getByPlaceholder("Type a command or search...").fill("management");
    await page.keyboard.press("Enter");
    await expect(page).toHaveURL(/\/admin\/users$/);
  });

  test("a workspace owner finds no console, no Admin group and no palette actions", async ({
    page,
    context,
    service,
  }) => {
    await signInWithCookie(context, service, "demo@example.com");
    await page.goto("/admin/users");
    await expect(page).toHaveURL(/\/up-next\/me$/);
    const main = page.getByRole("navigation", { name: "Main" });
    await expect(main.getByRole("link", { name: "Contacts" })).toBeVisible();
    await expect(main.getByText("Admin", { exact: true })).toHaveCount(0);
    await expect(main.getByRole("link", { name: "Waitlist" })).toHaveCount(0);
    await page.keyboard.press(`${mod}+k`);
    const input = page.getByPlaceholder("Type a command or search...");
    await expect(page.getByRole("option", { name: /Open Settings/ })).toBeVisible();
    await expect(page.getByRole("option", { name: /Go to Users/ })).toHaveCount(0);
    await input.fill("waitlist");
    await expect(page.getByRole("option", { name: /Go to Waitlist/ })).toHaveCount(0);
    await input.fill("management");
    await expect(page.getByRole("option", { name: /Go to Users/ })).toHaveCount(0);
  });
});
