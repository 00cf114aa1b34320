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
  await popover.getByTestId("notification").filter({ hasText: "New call from" }).first().click();
  await expect(page).toHaveURL(new RegExp(`/conversations/${simulated.conversationId}$`));
  await expect(page.getByText("Conversation not found")).toBeHidden();
  const item = page.locator(`a[href$="/conversations/${simulated.conversationId}"]`);
  await expect(item).toHaveAttribute("aria-current", "page");

  const timeline = page.getByTestId("conversation-timeline");
  await expect(timeline.getByRole("button", { name: "Play recording" })).toBeVisible();
  const audio = timeline.getByTestId("call-recording");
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
  await expect(page.getByTestId("conversation-timeline").getByText(text)).toBeVisible();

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
    await list.locator('[data-testid="conversation-item"]:not([aria-current="page"])').first().click();
    await expect(field).toHaveValue("");
    await list.locator(`a[href$="/conversations/${simulated.conversationId}"]`).click();
    await expect(field).toHaveValue("One more thing");
  } finally {
    await call("DELETE", `/channels/suppressions/${blocked.id}`);
  }
});
