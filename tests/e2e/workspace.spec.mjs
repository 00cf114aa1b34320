import { choose, expect, test } from "./fixtures.mjs";

// Every test here brings its own people, so the shared demo accounts keep
// their roles and preferences for the other browser tests.

// One session per person and service: sign-in codes are rate-limited per address.
const sessions = new WeakMap();
async function cookieOf(service, email) {
  if (!sessions.has(service)) sessions.set(service, new Map());
  const known = sessions.get(service);
  if (!known.has(email)) known.set(email, await service.signIn(email));
  return known.get(email);
}

async function signInWithCookie(context, service, email) {
  const [name, ...value] = (await cookieOf(service, email)).split("=");
  const { hostname } = new URL(service.apiUrl);
  await context.addCookies([
    { name, value: value.join("="), domain: hostname, path: "/", httpOnly: true, sameSite: "Lax" },
  ]);
}

async function owner(service) {
  return cookieOf(service, "demo@example.com");
}

async function addMember(service, { email, name, role = "member" }) {
  const cookie = await owner(service);
  const res = await service.request("POST", "/workspace/users", { cookie, body: { email, name, role } });
  expect(res.status, JSON.stringify(res.body)).toBe(200);
  return res.body;
}

async function memberIdOf(service, email) {
  const cookie = await owner(service);
  const res = await service.request("GET", "/auth/organization/get-full-organization", { cookie });
  return { organizationId: res.body.id, memberId: res.body.members.find((m) => m.user.email === email)?.id };
}

/** A person who owns a workspace of his own, made through the API. */
async function ownerOfNewWorkspace(service, { email, name, workspace }) {
  await addMember(service, { email, name });
  const { organizationId, memberId } = await memberIdOf(service, email);
  await service.request("POST", "/auth/organization/remove-member", {
    cookie: await owner(service),
    body: { memberIdOrEmail: memberId, organizationId },
  });
  const cookie = await cookieOf(service, email);
  const created = await service.request("POST", "/auth/organization/create", {
    cookie,
    body: { name: workspace, slug: `${workspace.toLowerCase().replace(/\W+/g, "-")}-${Date.now()}` },
  });
  expect(created.status, JSON.stringify(created.body)).toBe(200);
  await service.request("POST", "/auth/organization/set-active", { cookie, body: { organizationId: created.body.id } });
  return created.body;
}

function memberRow(page, email) {
  return page.getByRole("row").filter({ has: page.getByText(email, { exact: true }) });
}
/** The cell of the member's role, when it reads `role`. */
const roleCell = (row, role) => row.getByRole("cell", { name: role, exact: true });
/** The switch above the sidebar names the open workspace. */
const switcher = (page) =>
  page.getByRole("navigation", { name: "Main" }).getByRole("button", { name: /^Switch workspace/ });
const openWorkspace = async (page) =>
  (await switcher(page).getAttribute("aria-label")).replace(/^Switch workspace: /, "");

// A workspace switch reloads the page once the store open in it belongs to the other
// workspace; a navigation started before that reload would be aborted by it.
const storeWorkspace = (page) =>
  page.evaluate(() => globalThis.__TESSARIND_STORE__?.workspaceId ?? null).catch(() => "reloading");
async function settleSwitch(page, was) {
  await expect.poll(() => storeWorkspace(page), { timeout: 30_000 }).not.toBe(was);
  await expect.poll(() => storeWorkspace(page), { timeout: 30_000 }).not.toBe("reloading");
}

test.describe("workspaces", () => {
  test("a user without a workspace lands on the new-workspace page and creates one", async ({
    page,
    context,
    service,
  }) => {
    const email = "nora.newcomer@example.com";
    await addMember(service, { email, name: "Nora Newcomer" });
    const { organizationId, memberId } = await memberIdOf(service, email);
    const removed = await service.request("POST", "/auth/organization/remove-member", {
      cookie: await owner(service),
      body: { memberIdOrEmail: memberId, organizationId },
    });
    expect(removed.status).toBe(200);

    await signInWithCookie(context, service, email);
    await page.goto("/");
    await expect(page).toHaveURL(/\/new-workspace/);
    await expect(page.getByText("Create workspace", { exact: true }).first()).toBeVisible();
    await expect(page.getByText("Change your mind?")).toHaveCount(0);

    const name = page.getByLabel("Name");
    await name.fill("ab");
    await page.getByRole("button", { name: "Create workspace" }).click();
    await expect(page.getByText("Name must be at least 3 characters")).toBeVisible();
    await expect(page).toHaveURL(/\/new-workspace/);

    await name.fill("Nora's Bakery");
    await page.getByRole("button", { name: "Create workspace" }).click();
    await expect(page).toHaveURL(/\/up-next\/me$/);
    // Alone in one workspace, the sidebar names it without a switch.
    await expect(
      page.getByRole("navigation", { name: "Main" }).getByText("Nora's Bakery", { exact: true }),
    ).toBeVisible();

    // Having a workspace now, an ordinary user may not open the page again.
    await page.goto("/new-workspace");
    await expect(page.getByText(/Cannot create workspace, please contact .+\./)).toBeVisible();
  });

  test("a platform administrator creates a second workspace and switches between them", async ({
    page,
    context,
    service,
  }) => {
    // Three workspace stores are opened from scratch, each after a reload.
    test.slow();
    await signInWithCookie(context, service, "operator@example.com");
    const cookie = await cookieOf(service, "operator@example.com");
    const before = await service.request("GET", "/auth/organization/list", { cookie });
    if (before.body.length === 0) {
      await page.goto("/new-workspace");
      await page.getByLabel("Name").fill("Operator Desk");
      await page.getByRole("button", { name: "Create workspace" }).click();
      await expect(page).toHaveURL(/\/up-next\/me$/);
    }
    await page.goto("/up-next/me");
    const first = await openWorkspace(page);

    // The first workspace gets an address of its own, to tell the two apart later.
    await page.goto("/settings/workspace");
    const location = page.getByLabel("Location");
    await location.fill("1 First Street");
    await location.press("Enter");
    await expect(page.getByText("Preferences updated.")).toBeVisible();

    await page.goto("/up-next/me");
    await page.getByRole("button", { name: "Switch workspace" }).click();
    await page.getByRole("button", { name: "Create workspace" }).click();
    await expect(page).toHaveURL(/\/new-workspace\?b=true/);
    await expect(page.getByText("Change your mind?")).toBeVisible();
    await page.getByLabel("Name").fill("Second Branch");
    let was = await storeWorkspace(page);
    await page.getByRole("button", { name: "Create workspace" }).click();
    await expect(page).toHaveURL(/\/up-next\/me$/);
    await expect(switcher(page)).toHaveAccessibleName("Switch workspace: Second Branch");
    await settleSwitch(page, was);

    await page.goto("/settings/workspace");
    await expect(page.getByLabel("Workspace name")).toHaveValue("Second Branch");
    await expect(page.getByLabel("Location")).toHaveValue("");

    // Switching resets every cached answer: the settings page shows the other workspace at once.
    await page.goto("/up-next/me");
    await page.getByRole("button", { name: "Switch workspace" }).click();
    await page.getByPlaceholder("Search workspaces...").fill("zzz");
    await expect(page.getByText("No workspaces found.")).toBeVisible();
    await page.getByPlaceholder("Search workspaces...").fill(first.slice(0, 4).toUpperCase());
    was = await storeWorkspace(page);
    await page.getByRole("option", { name: first }).click();
    await expect(switcher(page)).toHaveAccessibleName(`Switch workspace: ${first}`);
    await settleSwitch(page, was);
    await page.goto("/settings/workspace");
    await expect(page.getByLabel("Workspace name")).toHaveValue(first);
    await expect(page.getByLabel("Location")).toHaveValue("1 First Street");

    await page.getByRole("link", { name: "Back to app" }).click();
    await page.getByRole("button", { name: "Switch workspace" }).click();
    was = await storeWorkspace(page);
    await page.getByRole("option", { name: "Second Branch" }).click();
    await expect(switcher(page)).toHaveAccessibleName("Switch workspace: Second Branch");
    await settleSwitch(page, was);
    await page.goto("/settings/workspace");
    await expect(page.getByLabel("Location")).toHaveValue("");
  });
});

test.describe("members and roles", () => {
  test("an owner changes a member's role and removes a member, who then loses access", async ({
    page,
    context,
    service,
  }) => {
    const riley = "riley.roles@example.com";
    await addMember(service, { email: riley, name: "Riley Roles" });
    const rileyCookie = await cookieOf(service, riley);
    const beforeRemoval = await service.request("GET", "/workspace/users", { cookie: rileyCookie });
    expect(beforeRemoval.status).toBe(200);

    await signInWithCookie(context, service, "demo@example.com");
    await page.goto("/settings/members");
    await expect(page.getByRole("heading", { name: "Members" })).toBeVisible();

    await page.getByPlaceholder("Search by name or email").fill("RILEY");
    await expect(page.getByRole("row"), "the header and the one match").toHaveCount(2);
    const row = memberRow(page, riley);
    await expect(roleCell(row, "Member")).toBeVisible();

    await row.getByRole("button", { name: "Actions for Riley Roles" }).click();
    await page.getByRole("menuitem", { name: "Change role" }).click();
    await expect(page.getByRole("menuitem", { name: "Member", exact: true })).toHaveAttribute("data-disabled", "");
    await page.getByRole("menuitem", { name: "Admin", exact: true }).click();
    await expect(page.getByText("Role changed to admin.")).toBeVisible();
    await expect(roleCell(row, "Admin")).toBeVisible();
    await expect(roleCell(row, "Member")).toHaveCount(0);

    // The owner's own row offers nothing.
    await page.getByPlaceholder("Search by name or email").fill("demo@example.com");
    const own = memberRow(page, "demo@example.com");
    await expect(own.getByText("You")).toBeVisible();
    await own.getByRole("button", { name: /Actions for/ }).click();
    await expect(page.getByRole("menuitem", { name: "Remove member" })).toHaveAttribute("data-disabled", "");
    await page.keyboard.press("Escape");

    await page.getByPlaceholder("Search by name or email").fill("riley");
    await row.getByRole("button", { name: "Actions for Riley Roles" }).click();
    await page.getByRole("menuitem", { name: "Remove member" }).click();
    await expect(page.getByText("Member removed.")).toBeVisible();
    await expect(memberRow(page, riley)).toHaveCount(0);

    const afterRemoval = await service.request("GET", "/workspace/users", { cookie: rileyCookie });
    expect(afterRemoval.status).toBe(403);
    const list = await service.request("GET", "/auth/organization/list", { cookie: rileyCookie });
    expect(list.body).toEqual([]);
  });

  test("an owner adds a member through the dialog, which checks its fields", async ({ page, context, service }) => {
    await signInWithCookie(context, service, "demo@example.com");
    await page.goto("/settings/members");
    await page.getByRole("button", { name: "New Member" }).click();
    const dialog = page.getByRole("dialog", { name: "Add a team member" });
    await dialog.getByLabel("Email address").fill("not-an-address");
    await dialog.getByRole("button", { name: "Add member" }).click();
    await expect(dialog.getByText("Enter a valid email address")).toBeVisible();
    await expect(dialog.getByText("Name is required")).toBeVisible();

    await dialog.getByLabel("Email address").fill("ada.added@example.com");
    await dialog.getByLabel("Name").fill("Ada Added");
    await choose(dialog, "Role", "Admin");
    await dialog.getByLabel("Name").press("Control+Enter");
    await expect(page.getByText("ada.added@example.com has been added to the workspace.")).toBeVisible();
    await expect(dialog).toHaveCount(0);
    await expect(roleCell(memberRow(page, "ada.added@example.com"), "Admin")).toBeVisible();

    // Adding the same person again is refused with the service's message, and the dialog stays.
    await page.getByRole("button", { name: "New Member" }).click();
    await dialog.getByLabel("Email address").fill("ada.added@example.com");
    await dialog.getByLabel("Name").fill("Ada Again");
    await dialog.getByRole("button", { name: "Add member" }).click();
    await expect(page.getByText(/already a member/)).toBeVisible();
    await expect(dialog).toBeVisible();
  });

  test("a plain member sees no Administration group and cannot change roles through the API", async ({
    page,
    context,
    service,
  }) => {
    const milo = "member@example.com";
    await signInWithCookie(context, service, milo);
    await page.goto("/settings/profile");
    await expect(page.getByRole("heading", { name: "Profile", level: 1 })).toBeVisible();
    await expect(page.getByText("Administration")).toHaveCount(0);
    await page.goto("/settings/members");
    await expect(page).toHaveURL(/\/settings\/profile$/);

    const cookie = await cookieOf(service, milo);
    const { organizationId, memberId } = await memberIdOf(service, "demo@example.com");
    const own = await memberIdOf(service, milo);
    for (const [path, body] of [
      ["/auth/organization/update-member-role", { memberId: own.memberId, organizationId, role: "admin" }],
      ["/auth/organization/update-member-role", { memberId, organizationId, role: "member" }],
      ["/auth/organization/remove-member", { memberIdOrEmail: memberId, organizationId }],
      ["/workspace/users", { email: "sneaky@example.com", name: "Sneaky", role: "admin" }],
    ]) {
      const res = await service.request("POST", path, { cookie, body });
      expect(res.status, `${path} ${JSON.stringify(res.body)}`).toBe(403);
    }
    const defaults = await service.request("PATCH", "/workspace/preferences/defaults", {
      cookie,
      body: { data: { timezone: "Asia/Tokyo" } },
    });
    expect(defaults.status).toBe(403);
  });
});

test.describe("preferences", () => {
  test("choosing DD MMM YYYY changes the user's dates but not the workspace's format", async ({
    page,
    context,
    service,
  }) => {
    const hana = "hana.dates@example.com";
    await addMember(service, { email: hana, name: "Hana Dates", role: "admin" });
    const ownerCookie = await owner(service);
    const before = await service.request("GET", "/workspace/preferences/defaults", { cookie: ownerCookie });

    await signInWithCookie(context, service, hana);
    await page.goto("/settings/profile");
    await choose(page, "Date format", "DD MMM YYYY");
    await expect(page.getByText("Preferences updated.")).toBeVisible();
    await expect(page.getByRole("combobox", { name: "Date format" })).toHaveAccessibleDescription(
      / e\.g\. \d{2} [A-Z][a-z]{2} \d{4}$/,
    );

    await page.goto("/settings/members");
    const added = memberRow(page, hana).getByRole("cell").nth(3);
    await expect(added).toHaveText(/^\d{2} [A-Z][a-z]{2} \d{4}$/);

    await page.goto("/settings/workspace");
    const workspaceFormat = before.body.data?.dateFormat ?? "MM/DD/YYYY";
    await expect(page.getByRole("combobox", { name: "Date format" })).toHaveText(workspaceFormat);
    const after = await service.request("GET", "/workspace/preferences/defaults", { cookie: ownerCookie });
    expect(after.body.data?.dateFormat ?? "MM/DD/YYYY").toBe(workspaceFormat);
    const ownerPreferences = await service.request("GET", "/workspace/preferences", { cookie: ownerCookie });
    expect(ownerPreferences.body.dateFormat ?? "MM/DD/YYYY").toBe(workspaceFormat);
  });

  test("the home view set to contacts opens the contacts list at launch", async ({ page, context, service }) => {
    const email = "hugo.home@example.com";
    await addMember(service, { email, name: "Hugo Home" });
    await signInWithCookie(context, service, email);
    await page.goto("/settings/profile");
    await expect(page.getByText(/^\d+\.\d+\.\d+ \([0-9a-f]{7}\)$/)).toBeVisible();
    const name = page.getByLabel("Name");
    await expect(name).toHaveValue("Hugo Home");
    await name.fill("  Hugo Homer ");
    await name.press("Enter");
    await expect(page.getByText("Profile updated.")).toBeVisible();
    await page.reload();
    await expect(page.getByLabel("Name")).toHaveValue("Hugo Homer");
    await expect(page.getByRole("img", { name: "Profile picture" })).toHaveText("HH");

    await choose(page, "Default home view", "Contacts");
    await expect(page.getByText("Preferences updated.")).toBeVisible();
    await page.goto("/");
    await expect(page).toHaveURL(/\/contacts$/);

    await page.goto("/settings/profile");
    await choose(page, "Default home view", "Analytics");
    await expect(page.getByText("Preferences updated.").first()).toBeVisible();
    await page.goto("/");
    await expect(page).toHaveURL(/\/up-next\/me$/);
  });

  test("the theme system follows the operating system's dark mode without a reload", async ({
    page,
    context,
    service,
  }) => {
    await signInWithCookie(context, service, "member@example.com");
    await page.emulateMedia({ colorScheme: "light" });
    await page.goto("/settings/profile");
    await choose(page, "Interface theme", "System");
    await expect(page.getByText("Theme changed to system")).toBeVisible();
    const html = page.locator("html");
    await expect(html).toHaveClass(/\blight\b/);
    const navigations = [];
    page.on("framenavigated", (frame) => frame === page.mainFrame() && navigations.push(frame.url()));
    await page.emulateMedia({ colorScheme: "dark" });
    await expect(html).toHaveClass(/\bdark\b/);
    await page.emulateMedia({ colorScheme: "light" });
    await expect(html).toHaveClass(/\blight\b/);
    expect(navigations).toEqual([]);
  });

  test("the workspace page saves a pasted two-line address as one line and keeps business hours", async ({
    page,
    context,
    service,
  }) => {
    const email = "wes.workspace@example.com";
    await ownerOfNewWorkspace(service, { email, name: "Wes Workspace", workspace: "Harbour Dental" });
    await signInWithCookie(context, service, email);
    await page.goto("/settings/workspace");
    const location = page.getByLabel("Location");
    await location.fill("12 Harbour Road\nSuite 4");
    await location.blur();
    await expect(page.getByText("Preferences updated.")).toBeVisible();
    await expect(location).toHaveValue("12 Harbour Road Suite 4");

    await page.getByLabel("Timezone").click();
    await page.getByPlaceholder("Search timezones...").fill("kolkata");
    await expect(page.getByRole("listbox", { name: "Timezones" }).getByRole("option")).toHaveCount(1);
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("Enter");
    await expect(
      page.getByRole("region", { name: "Business hours" }).getByText(/^GMT\+05:30 .* — Kolkata/),
    ).toBeVisible();

    await page.getByRole("switch", { name: "Saturday" }).click();
    await expect(page.getByLabel("Saturday start time 1")).toBeVisible();
    await page.reload();
    await expect(page.getByLabel("Location")).toHaveValue("12 Harbour Road Suite 4");
    await expect(page.getByRole("switch", { name: "Saturday" })).toHaveAttribute("aria-checked", "true");
    await expect(page.getByRole("switch", { name: "Sunday" })).toHaveAttribute("aria-checked", "false");
  });
});
