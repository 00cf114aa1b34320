import { expect, signInWithCookie, test } from "./fixtures.mjs";

// An inbox's conversations against the real service: a simulated call in the list and its
// recording playing, an SMS reply in the timeline and in the local mirror, and a reply to a
// blocked number that keeps its draft.

test.describe.configure({ mode: "serial" });
test.setTimeout(120_000);

async function as(service, email) {
  const cookie = await service.signIn(email);
  const call = async (method, path, body) => {
    const res = await service.request(method, path, { cookie, body });
    expect(res.status, `${method} ${path}: ${JSON.stringify(res.body)}`).toBe(200);
    return res.body;
  };
  const session = await call("GET", "/auth/get-session");
  return { call, workspaceId: session.session.activeOrganizationId };
}

async function supportInbox(call) {
  const inboxes = await call("GET", "/inboxes");
  const inbox = inboxes.find((candidate) => candidate.name === "Support");
  expect(inbox, "the demo's Support inbox").toBeTruthy();
  return inbox;
}

const escapeRegExp = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
const contactLabel = (contact) =>
  [contact.firstName, contact.lastName].filter(Boolean).join(" ") || contact.email || contact.phoneNumber;
/** Rows of the conversation list named by their contact. */
const rowsOf = (list, label) => list.getByRole("link", { name: new RegExp(escapeRegExp(label)) });

const storeReady = (page) =>
  page.waitForFunction(() => globalThis.__TESSARIND_STORE__?.timings?.firstSync !== undefined, null, {
    timeout: 120_000,
  });
const mirror = (page, sql, params = []) =>
  page.evaluate(([s, p]) => globalThis.__TESSARIND_STORE__.query(s, p), [sql, params]);

test.beforeEach(async ({ context, service }) => {
  await signInWithCookie(context, service, "demo@example.com");
});

test("a simulated call appears in the inbox's list and its recording plays", async ({ page, service }) => {
  const { call, workspaceId } = await as(service, "demo@example.com");
  const inbox = await supportInbox(call);
  await page.goto(`/inboxes/${inbox.id}/conversations`);
  await expect(page.getByText("Select a conversation")).toBeVisible();
  await expect(page.getByRole("navigation", { name: "Breadcrumb" })).toContainText("Support");

  const simulated = await call("POST", "/dev/simulate", { kind: "inbound_call", workspaceId, inboxId: inbox.id });
  // The cached list does not hold the new call yet: following its notification reads the list
  // again instead of saying the conversation is not there.
  await page
    .getByRole("navigation")
    .getByRole("button", { name: /^Notifications/ })
    .click();
  const popover = page.getByRole("dialog", { name: "Notifications" });
  await popover
    .getByRole("link", { name: /New call from/ })
    .first()
    .click();
  await expect(page).toHaveURL(new RegExp(`/conversations/${simulated.conversationId}$`));
  await expect(page.getByText("Conversation not found")).toBeHidden();
  const caller = contactLabel(await call("GET", `/contacts/${simulated.contactId}`));
  const list = page.getByRole("list", { name: "Conversations" });
  await expect(rowsOf(list, caller).first()).toHaveAttribute("aria-current", "page");

  const timeline = page.getByRole("list", { name: "Timeline" });
  await expect(timeline.getByRole("button", { name: "Play recording" })).toBeVisible();
  // An <audio> element has no role; the media state checked here lives only on it.
  const audio = timeline.getByRole("group", { name: "Call recording" }).locator("audio");
  await expect
    .poll(() => audio.evaluate((element) => element.readyState), { message: "metadata read ahead" })
    .toBeGreaterThanOrEqual(1);
  await timeline.getByRole("button", { name: "Play recording" }).click();
  await expect.poll(() => audio.evaluate((element) => element.currentTime), { timeout: 15_000 }).toBeGreaterThan(0);
  await expect(timeline.getByRole("button", { name: "Pause recording" })).toBeVisible();

  await timeline.getByRole("button", { name: "Show transcript" }).click();
  await expect(timeline.getByRole("list", { name: "Transcript" }).getByText("Tessarind").first()).toBeVisible();

  // Leaving the conversation stops the sound.
  await page.getByRole("link", { name: "Support" }).first().click();
  await expect(page.getByText("Select a conversation")).toBeVisible();
  expect(await page.evaluate(() => [...document.querySelectorAll("audio")].some((a) => !a.paused))).toBe(false);
});

test("an SMS reply joins the timeline and reaches the local mirror", async ({ page, service }) => {
  const { call, workspaceId } = await as(service, "demo@example.com");
  const inbox = await supportInbox(call);
  const simulated = await call("POST", "/dev/simulate", { kind: "inbound_sms", workspaceId, inboxId: inbox.id });
  await page.goto(`/inboxes/${inbox.id}/conversations/${simulated.conversationId}`);
  await storeReady(page);

  const text = `See you Thursday ${Date.now()}`;
  const field = page.getByPlaceholder("Type a message...");
  await expect(page.getByRole("radio", { name: "SMS" })).toHaveAttribute("aria-checked", "true");
  await field.fill(text);
  await field.press("Enter");
  await expect(field).toHaveValue("");
  await expect(page.getByRole("list", { name: "Timeline" }).getByText(text)).toBeVisible();

  await expect
    .poll(
      () =>
        mirror(page, `SELECT "conversationId" FROM channel_sms_messages WHERE "messageBody" = $1`, [text]).then(
          (rows) => rows.map((row) => row.conversationId),
        ),
      { timeout: 15_000 },
    )
    .toEqual([simulated.conversationId]);
});

test("a reply to a blocked number says why and keeps the draft", async ({ page, service }) => {
  const { call, workspaceId } = await as(service, "demo@example.com");
  const inbox = await supportInbox(call);
  const simulated = await call("POST", "/dev/simulate", { kind: "inbound_sms", workspaceId, inboxId: inbox.id });
  const contact = await call("GET", `/contacts/${simulated.contactId}`);
  const definitions = await call("GET", "/facets?targetObjectType=contact");
  const phoneField = definitions.find((definition) => definition.key === "phone");
  const phone = contact.facetValues.find((value) => value.facetDefinitionId === phoneField.id)?.valueText;
  expect(phone, "the caller's number").toBeTruthy();
  const blocked = await call("POST", "/channels/suppressions", {
    channelType: "phone",
    identifier: phone,
    reason: "manual",
  });

  try {
    await page.goto(`/inboxes/${inbox.id}/conversations/${simulated.conversationId}`);
    const field = page.getByPlaceholder("Type a message...");
    await field.fill("One more thing");
    await page.getByRole("button", { name: "Send" }).click();
    await expect(page.getByText("This contact's phone number is on the block list")).toBeVisible();
    await expect(field).toHaveValue("One more thing");
    await expect(field).toBeEnabled();

    // The draft also survives a trip to another conversation and back.
    const list = page.getByRole("list", { name: "Conversations" });
    const label = contactLabel(contact);
    await list.getByRole("link").filter({ hasNotText: label }).first().click();
    await expect(field).toHaveValue("");
    await rowsOf(list, label).first().click();
    await expect(page).toHaveURL(new RegExp(`/conversations/${simulated.conversationId}$`));
    await expect(field).toHaveValue("One more thing");
  } finally {
    await call("DELETE", `/channels/suppressions/${blocked.id}`);
  }
});

test("an open inbox's list shows new calls and new last messages as they happen", async ({ page, service }) => {
  const { call, workspaceId } = await as(service, "demo@example.com");
  const inbox = await supportInbox(call);
  const auths = [];
  page.on("request", (request) => {
    if (new URL(request.url()).pathname === "/realtime/channel-auth") auths.push(request);
  });
  await page.goto(`/inboxes/${inbox.id}/conversations`);
  const list = page.getByRole("list", { name: "Conversations" });
  await expect(list.getByRole("link").first()).toBeVisible();
  await storeReady(page);
  await expect(page.getByRole("status", { name: "Sync" })).toHaveText("Up to date", { timeout: 30_000 });
  await expect.poll(() => auths.length, { timeout: 30_000 }).toBe(1);
  // Give the channel its subscription before the call comes in.
  await page.waitForTimeout(500);
  // The list must change in place: a reload or a trip away and back would lose this mark.
  await page.evaluate(() => (globalThis.__listStayedOpen = true));

  const simulated = await call("POST", "/dev/simulate", { kind: "inbound_call", workspaceId, inboxId: inbox.id });
  const caller = contactLabel(await call("GET", `/contacts/${simulated.contactId}`));
  // Well within the minute the list's answer stays fresh for: only the change can bring it. The
  // call began a little while ago, so it takes its place by then; the caller may have called before.
  const callerRows = rowsOf(list, caller);
  await expect
    .poll(() => callerRows.evaluateAll((links) => links.map((link) => link.getAttribute("href"))), { timeout: 5_000 })
    .toContainEqual(expect.stringMatching(new RegExp(`/conversations/${simulated.conversationId}$`)));

  // A reply written elsewhere brings an older conversation to the top with its text.
  const listed = await call("GET", `/inboxes/${inbox.id}/conversations`);
  const older = listed.find((item) => item.id !== simulated.conversationId && item.contact?.phoneNumber);
  const text = `Back at you ${Date.now()}`;
  await call("POST", `/inboxes/${inbox.id}/conversations/${older.id}/reply`, { channelType: "sms", message: text });
  const newest = list.getByRole("link").first();
  await expect(newest).toHaveAccessibleName(new RegExp(escapeRegExp(text)), { timeout: 5_000 });
  await expect(newest).toHaveAttribute("href", new RegExp(`/conversations/${older.id}$`));
  expect(await page.evaluate(() => globalThis.__listStayedOpen)).toBe(true);
});

test("a large inbox's list reads on as the user scrolls to its end", async ({ page, service }) => {
  const { call, workspaceId } = await as(service, "demo@example.com");
  const inbox = await call("POST", "/inboxes", { iconColor: "teal", iconName: "inbox", prompt: "Busy line" });
  const seeded = await service.request("POST", "/dev/seed-conversations", {
    body: { workspaceId, inboxId: inbox.id, conversations: 90, messages: 90 },
  });
  expect(seeded.status).toBe(200);
  const pages = [];
  page.on("request", (request) => {
    if (new URL(request.url()).pathname === `/inboxes/${inbox.id}/conversations`) pages.push(request);
  });
  await page.goto(`/inboxes/${inbox.id}/conversations`);
  const list = page.getByRole("list", { name: "Conversations" });
  // The newest first; the oldest is several pages down and not drawn yet.
  await expect(list.getByRole("link", { name: /Load Caller 89\b/ })).toBeVisible();
  await expect(list.getByRole("link", { name: /Load Caller 0\b/ })).toHaveCount(0);
  expect(await list.getByRole("listitem").count()).toBeLessThan(40);

  await list.hover();
  await expect(async () => {
    await page.mouse.wheel(0, 4000);
    await expect(list.getByRole("link", { name: /Load Caller 0\b/ })).toBeVisible({ timeout: 1_000 });
  }).toPass({ timeout: 30_000 });
  expect(pages.length).toBeGreaterThan(2);
  // Only the rows in view are drawn, however far the list has been read.
  expect(await list.getByRole("listitem").count()).toBeLessThan(40);
  await list.getByRole("link", { name: /Load Caller 0\b/ }).click();
  await expect(page.getByRole("heading", { name: "Load Caller 0", level: 1 })).toBeVisible();
});
