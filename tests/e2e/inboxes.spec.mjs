import { choose, expect, signInWithCookie, test } from "./fixtures.mjs";

// A number of its own for each inbox the tests create: the demo's main line is taken.
async function buyNumber(service, cookie) {
  const offers = await service.request("GET", "/channels/phone/numbers/available?country=US&limit=1", { cookie });
  const { phoneNumber } = offers.body[0];
  const bought = await service.request("POST", "/channels/phone/numbers/purchase", { cookie, body: { phoneNumber } });
  expect(bought.status).toBe(200);
  return bought.body;
}

const international = (e164) => `+1 ${e164.slice(2, 5)} ${e164.slice(5, 8)} ${e164.slice(8)}`;

test("an owner creates an inbox with a phone and an e-mail channel, then runs it from its settings", async ({
  page,
  context,
  service,
}) => {
  const cookie = await service.signIn("demo@example.com");
  await signInWithCookie(context, service, "demo@example.com");
  const number = await buyNumber(service, cookie);

  // ---- create ----
  await page.goto("/inboxes/new");
  await expect(page.getByRole("heading", { name: "Create new inbox" })).toBeVisible();
  await page.getByRole("button", { name: "Create inbox" }).click();
  await expect(page.getByText("Please describe the purpose of this inbox")).toBeVisible();
  await page.getByRole("textbox", { name: "Inbox purpose" }).fill("Wholesale orders from partner clinics. Be brief.");
  await page.getByRole("button", { name: "Inbox icon" }).click();
  await page.getByRole("radio", { name: "Teal" }).click();
  await page.getByRole("radio", { name: "Rocket" }).click();
  await page.keyboard.press("Escape");

  const channels = page.getByRole("region", { name: "Channels" });
  await expect(channels.getByText("No channels configured")).toBeVisible();
  await channels.getByRole("button", { name: "Add", exact: true }).click();
  let dialog = page.getByRole("dialog", { name: "Add Receiving Channel" });
  await dialog.getByRole("button", { name: "Add Channel" }).click();
  await expect(dialog.getByText("Phone number is required")).toBeVisible();
  // The reminders number and the front desk's line are not offered.
  await dialog.getByRole("combobox", { name: "Phone Number", exact: true }).click();
  await expect(page.getByRole("option")).toHaveText([`${international(number.phoneNumber)} (${number.friendlyName})`]);
  await page.getByRole("option").click();
  await choose(dialog, "Channel Preference", "SMS only");
  await dialog.getByRole("button", { name: "Add Channel" }).click();
  await expect(dialog).toBeHidden();

  await channels.getByRole("button", { name: "Add", exact: true }).click();
  dialog = page.getByRole("dialog", { name: "Add Receiving Channel" });
  await choose(dialog, "Channel Type", "Email");
  await choose(dialog, "Domain", "demo-workspace.example");
  // The front desk already receives on hello@.
  await dialog.getByLabel("Address").fill("hello");
  await expect(dialog.getByText("This email address is already used by another inbox")).toBeVisible();
  await dialog.getByLabel("Address").fill("wholesale");
  await dialog.getByLabel("Name").fill("Wholesale");
  await dialog.getByRole("button", { name: "Add Channel" }).click();
  await expect(channels.getByRole("group")).toHaveCount(2);
  await expect(channels).toContainText("SMS only");
  await expect(channels).toContainText("wholesale@demo-workspace.example");

  await page.getByRole("button", { name: "Create inbox" }).click();
  await expect(page.getByText("Inbox created.")).toBeVisible();
  await expect(page).toHaveURL(/\/inboxes\/[^/]+\/settings$/);
  const sidebarEntry = page.getByRole("navigation", { name: "Main" }).getByRole("link", { name: "Wholesale orders" });
  await expect(sidebarEntry).toBeVisible();
  await expect(sidebarEntry.getByRole("img", { name: "Teal rocket", exact: true })).toBeVisible();
  const settingsChannels = page.getByRole("region", { name: "Channels" });
  await expect(settingsChannels.getByRole("group")).toHaveCount(2);

  // ---- settings and business hours ----
  await page.getByPlaceholder("Name", { exact: true }).fill("Wholesale");
  await expect(page.getByRole("button", { name: "Discard" })).toBeVisible();
  await page.getByLabel("Availability").click();
  await expect(page.getByRole("group", { name: "Weekly schedule" })).toBeVisible();
  await expect(page.getByText("Times shown in your workspace timezone")).toBeVisible();
  await choose(page, "Assignment strategy", "First available");
  await page.getByRole("button", { name: "Save" }).click();
  await expect(page.getByText("Settings saved.")).toBeVisible();
  await expect(page.getByRole("button", { name: "Discard" })).toBeHidden();

  await page.reload();
  await expect(page.getByPlaceholder("Name", { exact: true })).toHaveValue("Wholesale");
  await expect(page.getByRole("combobox", { name: "Assignment strategy" })).toHaveText("First available");
  await expect(page.getByLabel("Availability")).toHaveAttribute("data-state", "checked");
  const inboxId = page.url().split("/").at(-2);
  const saved = await service.request("GET", `/inboxes/${inboxId}`, { cookie });
  expect(saved.body.businessHours.schedule).toEqual(
    [1, 2, 3, 4, 5].map((day) => ({ day, start: "09:00", end: "17:00" })),
  );

  // Below 100 % the agent needs somewhere to forward calls.
  await page.getByRole("slider", { name: "Traffic" }).focus();
  await page.keyboard.press("ArrowLeft");
  await expect(page.getByRole("status", { name: "Traffic" })).toHaveText("95%");
  await expect(page.getByText("5% routed to humans")).toBeVisible();
  await expect(page.getByRole("button", { name: "Save" })).toBeDisabled();
  await page.getByRole("button", { name: "Discard" }).click();
  await expect(page.getByRole("status", { name: "Traffic" })).toHaveText("100%");

  // ---- members ----
  const members = page.getByRole("region", { name: "Members" });
  await members.getByRole("button", { name: "Add", exact: true }).click();
  dialog = page.getByRole("dialog", { name: "Add Member" });
  await dialog.getByRole("button", { name: "Member", exact: true }).click();
  await page.getByRole("option", { name: /Milo Member/ }).click();
  await choose(dialog, "Role", "Admin");
  await dialog.getByRole("button", { name: "Add member" }).click();
  await expect(page.getByText("Member added.")).toBeVisible();
  const milo = members.getByRole("group", { name: "Milo Member", exact: true });
  await expect(milo).toContainText("Admin");

  // ---- archive a channel and take it back within the grace period ----
  const phoneRow = settingsChannels.getByRole("group", { name: international(number.phoneNumber), exact: true });
  await phoneRow.getByRole("button", { name: "Channel menu" }).click();
  await page.getByRole("menuitem", { name: "Archive" }).click();
  await page.getByRole("alertdialog", { name: "Archive Channel" }).getByRole("button", { name: "Archive" }).click();
  await expect(phoneRow.getByText("Archiving")).toBeVisible();
  await page.getByRole("button", { name: "Save" }).click();
  await expect(page.getByText("Settings saved.")).toBeVisible();
  await expect
    .poll(
      async () =>
        (await service.request("GET", `/inboxes/${inboxId}/receivers`, { cookie })).body.find((r) => r.type === "phone")
          .status,
    )
    .toBe("archiving");
  await expect(phoneRow.getByText("Archiving")).toBeVisible();
  await phoneRow.getByRole("button", { name: "Channel menu" }).click();
  await expect(page.getByRole("menuitem", { name: "Edit" })).toHaveCount(0);
  await page.getByRole("menuitem", { name: "Unarchive" }).click();
  await expect(phoneRow.getByText("Archiving")).toBeHidden();
  await page.getByRole("button", { name: "Save" }).click();
  await expect(page.getByText("Settings saved.").first()).toBeVisible();
  await expect
    .poll(
      async () =>
        (await service.request("GET", `/inboxes/${inboxId}/receivers`, { cookie })).body.find((r) => r.type === "phone")
          .status,
    )
    .toBe("active");

  // ---- archive and unarchive the inbox ----
  await page.getByRole("region", { name: "Danger zone" }).getByRole("button", { name: "Archive" }).click();
  await page.getByRole("alertdialog", { name: "Archive Inbox" }).getByRole("button", { name: "Archive" }).click();
  await expect(page.getByText("Inbox archived.")).toBeVisible();
  await expect(page).not.toHaveURL(/\/inboxes\//);
  await expect(page.getByRole("navigation", { name: "Main" }).getByRole("link", { name: "Wholesale" })).toHaveCount(0);
  await page.goto(`/inboxes/${inboxId}/settings`);
  await page.getByRole("button", { name: "Unarchive" }).click();
  await expect(page.getByText("Inbox unarchived.")).toBeVisible();
  await expect(page.getByRole("navigation", { name: "Main" }).getByRole("link", { name: "Wholesale" })).toBeVisible();
});

test("a non-member and a plain member see an inbox read-only; an admin edits it but cannot archive it", async ({
  browser,
  service,
}) => {
  const owner = await service.signIn("demo@example.com");
  const made = await service.request("POST", "/inboxes", { cookie: owner, body: { prompt: "Private escalations" } });
  const context = await browser.newContext({ baseURL: service.appUrl });
  await signInWithCookie(context, service, "member@example.com");
  const page = await context.newPage();
  await page.goto(`/inboxes/${made.body.id}/settings`);
  await expect(page.getByText("You don't have permission to edit this inbox.")).toBeVisible();
  await expect(page.getByPlaceholder("Name", { exact: true })).toBeDisabled();
  await expect(page.getByRole("textbox", { name: "Agent instructions" })).toBeDisabled();
  await expect(page.getByRole("button", { name: "Save" })).toBeDisabled();
  await expect(
    page.getByRole("region", { name: "Members" }).getByRole("button", { name: "Add", exact: true }),
  ).toHaveCount(0);
  await expect(page.getByRole("region", { name: "Danger zone" })).toHaveCount(0);

  // In the demo, Milo is a plain member of Support and an admin of Sales.
  const inboxes = (await service.request("GET", "/inboxes", { cookie: owner })).body;
  const idOf = (name) => inboxes.find((i) => i.name === name).id;
  await page.goto(`/inboxes/${idOf("Support")}/settings`);
  await expect(page.getByText("You don't have permission to edit this inbox.")).toBeVisible();
  await expect(page.getByRole("textbox", { name: "Agent instructions" })).toBeDisabled();

  await page.goto(`/inboxes/${idOf("Sales")}/settings`);
  await expect(page.getByPlaceholder("Name", { exact: true })).toBeEnabled();
  await expect(page.getByText("You don't have permission to edit this inbox.")).toHaveCount(0);
  await expect(
    page.getByRole("region", { name: "Members" }).getByRole("button", { name: "Add", exact: true }),
  ).toBeVisible();
  await expect(page.getByRole("region", { name: "Danger zone" })).toHaveCount(0);
  await page.getByPlaceholder("Name", { exact: true }).fill("Sales team");
  await page.getByRole("button", { name: "Save" }).click();
  await expect(page.getByText("Settings saved.")).toBeVisible();
  await context.close();
});

test("a channel refused during creation keeps the new inbox, and the retry adds only what is missing", async ({
  page,
  context,
  service,
}) => {
  const cookie = await service.signIn("demo@example.com");
  await signInWithCookie(context, service, "demo@example.com");
  const number = await buyNumber(service, cookie);
  const inboxCount = async () => (await service.request("GET", "/inboxes", { cookie })).body.length;
  const before = await inboxCount();

  await page.goto("/inboxes/new");
  await page.getByRole("textbox", { name: "Inbox purpose" }).fill("Returns and refunds");
  const channels = page.getByRole("region", { name: "Channels" });
  const addChannel = async (fill) => {
    await channels.getByRole("button", { name: "Add", exact: true }).click();
    const dialog = page.getByRole("dialog", { name: "Add Receiving Channel" });
    await fill(dialog);
    await dialog.getByRole("button", { name: "Add Channel" }).click();
    await expect(dialog).toBeHidden();
  };
  await addChannel(async (d) => {
    await d.getByRole("combobox", { name: "Phone Number", exact: true }).click();
    await page.getByRole("option", { name: international(number.phoneNumber) }).click();
  });
  const email = async (prefix) =>
    addChannel(async (d) => {
      await choose(d, "Channel Type", "Email");
      await choose(d, "Domain", "demo-workspace.example");
      await d.getByLabel("Address").fill(prefix);
    });
  await email("returns");

  // Someone else takes the address while the page is open.
  const domain = (await service.request("GET", "/channels/email/domains", { cookie })).body[0];
  const other = await service.request("POST", "/inboxes", { cookie, body: { prompt: "Someone else's" } });
  const taken = await service.request("POST", `/inboxes/${other.body.id}/receivers`, {
    cookie,
    body: { type: "email", channelEmailDomainId: domain.id, emailAddress: "returns@demo-workspace.example" },
  });
  expect(taken.status).toBe(200);

  await page.getByRole("button", { name: "Create inbox" }).click();
  await expect(page.getByText("Failed to create inbox. Please try again.")).toBeVisible();
  await expect(page).toHaveURL(/\/inboxes\/new$/);
  expect(await inboxCount()).toBe(before + 2);
  await expect(
    page.getByRole("navigation", { name: "Main" }).getByRole("link", { name: "Returns and refunds" }),
  ).toBeVisible();

  // The phone went through: it can no longer be removed, and is not sent again.
  const rows = channels.getByRole("group");
  await expect(rows.nth(0).getByRole("button", { name: "Remove channel" })).toHaveCount(0);
  await rows.nth(1).getByRole("button", { name: "Remove channel" }).click();
  await email("refunds");
  await page.getByRole("button", { name: "Create inbox" }).click();
  await expect(page.getByText("Inbox created.")).toBeVisible();
  await expect(page).toHaveURL(/\/inboxes\/[^/]+\/settings$/);
  expect(await inboxCount()).toBe(before + 2);
  const inboxId = page.url().split("/").at(-2);
  const receivers = (await service.request("GET", `/inboxes/${inboxId}/receivers`, { cookie })).body;
  expect(receivers.map((r) => r.channelPhoneNumberId ?? r.emailAddress)).toEqual([
    number.id,
    "refunds@demo-workspace.example",
  ]);
});
