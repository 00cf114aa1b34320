import { choose, expect, signInWithCookie, test } from "./fixtures.mjs";

// An outbound campaign from goal to replies against the real service and its campaign runner:
// created from a template with an e-mail sender, aimed with manual filters, published until the
// runner reaches a contact and the contact answers, then paused, archived and restored. Another
// member of the workspace may look but not change it.

test.describe.configure({ mode: "serial" });
test.setTimeout(150_000);

const RECALL_PROMPT =
  "Contact customers affected by the recent recall to inform them and schedule a service appointment";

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

const sections = (page) => page.getByRole("navigation", { name: "Outbound sections" });
const figure = (page, label) => page.getByRole("group", { name: label });

let outboundId;

test("a campaign runs from a template to a reply, then is paused, archived and restored", async ({
  page,
  context,
  service,
}) => {
  const owner = await as(service, "demo@example.com");
  await signInWithCookie(context, service, "demo@example.com");

  // ---- from a template to a new outbound with an e-mail sender ----
  await page.goto("/outbound");
  await expect(page.getByRole("heading", { name: "Start with a template" })).toBeVisible();
  await page.getByRole("link", { name: /Recall notices/ }).click();
  await expect(page.getByRole("heading", { name: "Create new outbound" })).toBeVisible();
  await expect(page.getByRole("textbox", { name: "Outreach goal" })).toHaveValue(RECALL_PROMPT);

  const channels = page.getByRole("region", { name: "Channels" });
  await expect(channels.getByText("No channels configured")).toBeVisible();
  await channels.getByRole("button", { name: "Add", exact: true }).click();
  const dialog = page.getByRole("dialog", { name: "Add Channel" });
  await choose(dialog, "Channel Type", "Email");
  await choose(dialog, "Domain", "demo-workspace.example");
  await dialog.getByLabel("Address").fill("recalls+team");
  await expect(dialog.getByText("Invalid email prefix")).toBeVisible();
  await dialog.getByLabel("Address").fill("recalls");
  await dialog.getByLabel("Name").fill("Recalls");
  await dialog.getByRole("button", { name: "Add Channel" }).click();
  await expect(dialog).toBeHidden();
  await expect(channels).toContainText("recalls@demo-workspace.example");

  await page.getByRole("button", { name: "Create outbound" }).click();
  await expect(page.getByText("Outbound created.")).toBeVisible();
  await expect(page).toHaveURL(/\/outbound\/[^/]+\/settings$/);
  outboundId = page.url().match(/\/outbound\/([^/]+)\/settings$/)[1];
  await expect(page.getByText("Draft", { exact: true })).toBeVisible();
  const settingsChannels = page.getByRole("region", { name: "Channels" });
  await expect(settingsChannels).toContainText("Recalls <recalls@demo-workspace.example>");

  // ---- aim it by hand: the match count follows the filters ----
  await page.getByRole("button", { name: "Edit filters manually" }).click();
  const filters = page.getByRole("group", { name: "Contact filters" });
  await expect(filters).toBeVisible();
  // The goal may already have aimed it ("customers"): start from no filters.
  const removers = filters.getByRole("button", { name: /^Remove .* filter$/ });
  for (let left = await removers.count(); left > 0; left--) {
    await removers.first().click();
    await expect(removers).toHaveCount(left - 1);
  }
  await expect(page.getByText("No matching contacts")).toBeVisible();
  await filters.getByRole("button", { name: "Add filter" }).click();
  await page.getByRole("menuitem", { name: "Type" }).click();
  await page.getByRole("option", { name: /Customer/ }).click();
  await page.keyboard.press("Escape");
  const customers = await owner.call(
    "GET",
    `/contacts/count?facetFilters=${encodeURIComponent(JSON.stringify((await owner.call("GET", `/outbounds/${outboundId}`)).contactFilters.filters))}`,
  );
  expect(customers.count).toBeGreaterThan(0);
  await expect(page.getByText(`${customers.count} contact${customers.count === 1 ? "" : "s"} matching`)).toBeVisible();

  // ---- publish: the runner reaches a contact, and the contact answers ----
  await page.getByRole("button", { name: "Publish", exact: true }).click();
  const confirm = page.getByRole("alertdialog", { name: "Publish Outbound" });
  await confirm.getByRole("button", { name: "Publish" }).click();
  await expect(page.getByText("Outbound published.")).toBeVisible();
  await expect(page.getByText("Live", { exact: true })).toBeVisible();
  await expect(page.getByText("Unpublish to make changes")).toBeVisible();
  await expect(page.getByRole("textbox", { name: "Name" })).toBeDisabled();

  await expect
    .poll(async () => (await owner.call("GET", `/outbounds/${outboundId}/stats`)).contacted, { timeout: 60_000 })
    .toBeGreaterThan(0);
  await owner.call("POST", "/dev/simulate", {
    kind: "outbound_reply",
    workspaceId: owner.workspaceId,
    outboundId,
  });

  await sections(page).getByRole("link", { name: "Overview" }).click();
  await expect(page).toHaveURL(new RegExp(`/outbound/${outboundId}/overview$`));
  await expect(figure(page, "Responded")).toHaveText(/^Responded\s*1$/);
  await expect(figure(page, "Contacted")).not.toHaveText(/^Contacted\s*0$/);
  await expect(page.getByRole("img", { name: /^[1-9]\d* contacts? reached on/ }).first()).toBeAttached();
  await expect(page.getByRole("list", { name: "Recipients by status" }).getByRole("listitem").first()).toBeVisible();

  await sections(page).getByRole("link", { name: "Conversations" }).click();
  const list = page.getByRole("list", { name: "Conversations" });
  await expect(list.getByRole("link").first()).toBeVisible();
  await list.getByRole("link").first().click();
  await expect(page.getByText(/recall/i).first()).toBeVisible();

  // ---- pause, archive, restore ----
  await page.getByRole("button", { name: "Unpublish", exact: true }).click();
  await page
    .getByRole("alertdialog", { name: "Unpublish Outbound" })
    .getByRole("button", { name: "Unpublish" })
    .click();
  await expect(page.getByText("Outbound unpublished.")).toBeVisible();
  await expect(page.getByText("Draft", { exact: true })).toBeVisible();

  await sections(page).getByRole("link", { name: "Settings" }).click();
  await page.getByRole("button", { name: "Archive", exact: true }).click();
  await page.getByRole("alertdialog", { name: "Archive Outbound" }).getByRole("button", { name: "Archive" }).click();
  await expect(page.getByText("Outbound archived.")).toBeVisible();
  await expect(page.getByText("Archived", { exact: true })).toBeVisible();
  await expect(page.getByText("Unarchive to make changes")).toBeVisible();
  await expect(page.getByRole("button", { name: "Unpublish", exact: true })).toBeDisabled();

  await page.getByRole("button", { name: "Unarchive", exact: true }).click();
  await expect(page.getByText("Outbound unarchived.")).toBeVisible();
  await expect(page.getByText("Draft", { exact: true })).toBeVisible();
  await expect(page.getByRole("textbox", { name: "Name" })).toBeEnabled();
});

test("another member sees the draft but may not change it", async ({ page, context, service }) => {
  expect(outboundId, "the outbound of the test before").toBeTruthy();
  await signInWithCookie(context, service, "member@example.com");
  await page.goto(`/outbound/${outboundId}/settings`);
  await expect(page.getByText("Only the creator can edit this outbound")).toBeVisible();
  await expect(page.getByRole("textbox", { name: "Name" })).toBeDisabled();
  await expect(page.getByRole("button", { name: "Edit filters manually" })).toBeHidden();
});
