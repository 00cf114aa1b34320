import { choose, contactNamed, expect, mod, OWNER, ownerApi as api, test } from "./fixtures.mjs";

// The opportunities list as a board and a table, the New opportunity dialog, the detail panel
// and page, against the real service with the demo workspace. The service is shared by the
// files of a worker: what a test adds, it removes again.

test.use({ signedInAs: OWNER });

/** The Default pipeline's "In progress" stages, in board order. */
async function openStages(service) {
  const stages = await api(service, "GET", "/opportunities/stages?pipelineId=_null");
  return stages.filter((s) => !s.isClosed).sort((a, b) => Number(a.order) - Number(b.order));
}

test("an opportunity made for a contact is dragged to the next stage on the board, stays there after a reload, and is found in its panel, its page and the filtered table", async ({
  page,
  service,
}) => {
  const [from, to] = await openStages(service);
  expect(to, "the Default pipeline has two stages in progress").toBeTruthy();
  const contactId = await contactNamed(service, "Zebulon", "Quist");
  let opportunityId;
  try {
    await page.goto("/opportunities?view=board");
    await expect(page.getByRole("region", { name: from.name, exact: true })).toBeVisible();

    await page.getByRole("button", { name: "New opportunity" }).click();
    const dialog = page.getByRole("dialog", { name: "New opportunity" });
    await expect(dialog.getByText("Create a new opportunity to track through your sales pipeline.")).toBeVisible();
    await expect(dialog.getByRole("combobox", { name: "Pipeline" })).toHaveText(/Default/);
    await dialog.getByRole("textbox", { name: /^Name/ }).fill("Quist kitchen remodel");
    await dialog.getByRole("button", { name: "Create" }).click();
    await expect(dialog.getByText("Stage is required")).toBeVisible();
    await choose(dialog, "Stage", from.name);
    await dialog.getByRole("combobox", { name: "Contact" }).click();
    await page.getByRole("textbox", { name: "Search contacts" }).fill("Zebulon");
    await page.getByRole("option", { name: "Zebulon Quist" }).click();
    const created = page.waitForResponse((r) => r.url().endsWith("/opportunities") && r.request().method() === "POST");
    await dialog.getByRole("button", { name: "Create" }).click();
    opportunityId = (await (await created).json()).id;
    await expect(page.getByText("Opportunity created.")).toBeVisible();
    await expect(dialog).toBeHidden();
    expect(await api(service, "GET", `/opportunities/${opportunityId}`)).toMatchObject({
      contactId,
      opportunityStageId: from.id,
      name: "Quist kitchen remodel",
    });

    // The card names the deal and its contact, so the board can be read without opening it.
    const card = page.getByRole("button", { name: /Quist kitchen remodel/ });
    await expect(
      page.getByRole("region", { name: from.name, exact: true }).getByRole("button", { name: /Quist kitchen/ }),
    ).toContainText("Zebulon Quist");

    // Keyboard dragging: pick up, one column to the right, drop.
    const moved = page.waitForResponse(
      (r) => r.url().endsWith(`/opportunities/${opportunityId}`) && r.request().method() === "PATCH",
    );
    await card.focus();
    await page.keyboard.press("Space");
    await expect(card, "picked up").toHaveAttribute("aria-pressed", "true");
    await page.keyboard.press("ArrowRight");
    const target = page.getByRole("region", { name: to.name, exact: true });
    await expect(target.getByRole("button", { name: /Quist kitchen remodel/ }), "shown where it hovers").toBeVisible();
    await page.keyboard.press("Space");
    expect((await moved).ok()).toBe(true);
    expect((await api(service, "GET", `/opportunities/${opportunityId}`)).opportunityStageId).toBe(to.id);

    await page.reload();
    await expect(target.getByRole("button", { name: /Quist kitchen remodel/ })).toBeVisible();
    await expect(
      page.getByRole("region", { name: from.name, exact: true }).getByRole("button", { name: /Quist kitchen/ }),
    ).toHaveCount(0);

    // The panel and the full page, with the move in the activity.
    await target.getByText("Quist kitchen remodel").click();
    await expect(page).toHaveURL(new RegExp(`detailId=${opportunityId}`));
    const panel = page.getByRole("complementary", { name: "Detail panel" });
    await expect(panel.getByText("Quist kitchen remodel").first()).toBeVisible();
    await expect(panel.getByText("No summary")).toBeVisible();
    // Creation, naming and the move fall in one minute and fold into one group until opened.
    const activity = panel.getByRole("region", { name: "Activity" });
    await activity.getByRole("button", { name: /made \d+ changes/ }).click();
    await expect(activity).toContainText(`moved from ${from.name} to ${to.name}`);
    await panel.getByRole("link", { name: "Open in full view" }).click();
    await expect(page).toHaveURL(new RegExp(`/opportunities/${opportunityId}$`));
    await expect(page.getByRole("heading", { name: "Quist kitchen remodel" })).toBeVisible();
    const details = page.getByRole("complementary", { name: "Opportunity details" });
    await expect(details).toContainText(to.name);
    await expect(details.getByRole("link", { name: "Zebulon Quist" })).toBeVisible();

    // The table, filtered by name, under the Pipeline filter that is always there.
    await page.getByRole("navigation", { name: "Breadcrumb" }).getByRole("link", { name: "Opportunities" }).click();
    await expect(page).toHaveURL(/\/opportunities$/);
    await page.getByRole("button", { name: "Display" }).click();
    await page.getByRole("tab", { name: "Board" }).click();
    await page.keyboard.press("Escape");
    await expect(page).toHaveURL(/view=board/);
    await expect(page.getByRole("region", { name: to.name, exact: true })).toBeVisible();
    await page.getByRole("button", { name: "Display" }).click();
    await page.getByRole("tab", { name: "Table" }).click();
    await page.keyboard.press("Escape");
    await expect(page).toHaveURL(/view=table/);
    await expect(page.getByRole("button", { name: "Value of Pipeline" })).toHaveText("Default");
    await expect(page.getByRole("button", { name: "Remove Pipeline filter" })).toHaveCount(0);
    await page.getByRole("button", { name: "Filter", exact: true }).click();
    await page.getByRole("menuitem", { name: "Name" }).click();
    await page.getByPlaceholder("Enter name...").fill("Quist kitchen remodel");
    await page.getByPlaceholder("Enter name...").press("Enter");
    await expect(page).toHaveURL(/facetFilters=/);
    const body = page
      .getByRole("table")
      .getByRole("row")
      .filter({ hasNot: page.getByRole("columnheader") });
    await expect(body).toHaveCount(1);
    await expect(body.first()).toContainText("Quist kitchen remodel");
    await expect(body.first()).toContainText(to.name);
  } finally {
    if (opportunityId) await api(service, "DELETE", `/opportunities/${opportunityId}`);
    await api(service, "DELETE", `/contacts/${contactId}`);
  }
});

test("a card dropped back in its own column, cancelled or dropped outside the board sends nothing", async ({
  page,
  service,
}) => {
  const [from, to] = await openStages(service);
  const { id } = await api(service, "POST", "/opportunities", { contactId: null, opportunityStageId: from.id });
  try {
    await page.goto("/opportunities?view=board");
    const card = page.getByRole("button", { name: new RegExp(`Untitled Opportunity.*${id}`) });
    await expect(card).toBeVisible();
    let patches = 0;
    page.on("request", (r) => {
      if (r.method() === "PATCH" && r.url().includes("/opportunities/")) patches += 1;
    });
    const home = page.getByRole("region", { name: from.name, exact: true });
    await card.focus();
    await page.keyboard.press("Space");
    await expect(card).toHaveAttribute("aria-pressed", "true");
    await page.keyboard.press("Space");
    await expect(card, "dropped where it was").not.toHaveAttribute("aria-pressed", "true");

    await card.focus();
    await page.keyboard.press("Space");
    await expect(card).toHaveAttribute("aria-pressed", "true");
    await page.keyboard.press("ArrowRight");
    await expect(home.getByRole("button", { name: new RegExp(id) }), "it left for the next column").toHaveCount(0);
    await page.keyboard.press("Escape");
    await expect(home.getByRole("button", { name: new RegExp(id) }), "and came back on Escape").toBeVisible();

    // With the mouse: over the next column the card moves there; let go above the board, it comes back.
    const box = await card.boundingBox();
    const next = await page.getByRole("region", { name: to.name, exact: true }).boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width / 2 + 3, box.y + box.height / 2, { steps: 3 });
    await expect(card, "3 px is not yet a drag").not.toHaveAttribute("aria-pressed", "true");
    await page.mouse.move(next.x + next.width / 2, next.y + 80, { steps: 12 });
    await expect(home.getByRole("button", { name: new RegExp(id) })).toHaveCount(0);
    const heading = await page.getByRole("heading", { name: "Opportunities", level: 1 }).boundingBox();
    await page.mouse.move(heading.x + heading.width / 2, heading.y + heading.height / 2, { steps: 12 });
    await page.mouse.up();
    await expect(home.getByRole("button", { name: new RegExp(id) }), "dropped outside, it is back").toBeVisible();
    // A stage change would have been sent at the drop; read the board again to be sure none went.
    await page.reload();
    await expect(
      page.getByRole("region", { name: from.name, exact: true }).getByRole("button", { name: new RegExp(id) }),
    ).toBeVisible();
    expect(patches).toBe(0);
  } finally {
    await api(service, "DELETE", `/opportunities/${id}`);
  }
});

test("the Pipeline filter picks the board's stages, is kept by a saved view, and is Default again with all opportunities", async ({
  page,
  service,
}) => {
  const pipelines = await api(service, "GET", "/opportunities/pipelines");
  const sales = pipelines.find((p) => p.name === "Sales");
  expect(sales, "the demo has a Sales pipeline").toBeTruthy();
  const salesStages = await api(service, "GET", `/opportunities/stages?pipelineId=${sales.id}`);
  const [defaultStage] = await openStages(service);
  expect(salesStages.some((s) => s.name === defaultStage.name)).toBe(false);
  let viewId;
  try {
    await page.goto("/opportunities?view=board");
    const board = page.getByRole("region", { name: "Opportunities board" });
    await expect(board.getByRole("region", { name: defaultStage.name, exact: true })).toBeVisible();

    const pipelineValue = page.getByRole("button", { name: "Value of Pipeline" });
    await pipelineValue.click();
    await page.getByRole("option", { name: "Sales" }).click();
    await page.keyboard.press("Escape");
    await expect(pipelineValue).toHaveText("Sales");
    await expect(page).toHaveURL(/_builtin_pipeline/);
    for (const stage of salesStages) {
      await expect(board.getByRole("region", { name: stage.name, exact: true })).toBeVisible();
    }
    await expect(board.getByRole("region", { name: defaultStage.name, exact: true })).toHaveCount(0);

    await page.getByRole("button", { name: "Save", exact: true }).click();
    const naming = page.getByRole("dialog", { name: "Save as View" });
    const created = page.waitForResponse((r) => r.url().endsWith("/views") && r.request().method() === "POST");
    await naming.getByLabel("View name").fill("Sales board");
    await naming.getByRole("button", { name: "Save" }).click();
    viewId = (await (await created).json()).id;
    await expect(page.getByText("View created")).toBeVisible();

    const views = page.getByRole("toolbar", { name: "Views" });
    await views.getByRole("button", { name: "All Opportunities" }).click();
    await expect(pipelineValue).toHaveText("Default");
    await expect(board.getByRole("region", { name: defaultStage.name, exact: true })).toBeVisible();

    await views.getByRole("button", { name: "Sales board" }).click();
    await expect(pipelineValue).toHaveText("Sales");
    await expect(board.getByRole("region", { name: salesStages[0].name, exact: true })).toBeVisible();
  } finally {
    if (viewId) await api(service, "DELETE", `/views/${viewId}`);
  }
});

test("New Opportunity from the palette creates with Mod+Enter and shows the list; a missing opportunity says so in the panel", async ({
  page,
  service,
}) => {
  const [stage] = await openStages(service);
  let opportunityId;
  try {
    await page.goto("/contacts");
    await expect(page.getByRole("heading", { name: "Contacts" })).toBeVisible();
    await page.keyboard.press(`${mod}+k`);
    await page.getByPlaceholder("Type a command or search...").fill("New Opportunity");
    await expect(page.getByRole("option", { name: "New Opportunity" })).toHaveAttribute("aria-selected", "true");
    await page.keyboard.press("Enter");
    const dialog = page.getByRole("dialog", { name: "New opportunity" });
    await choose(dialog, "Stage", stage.name);
    const name = dialog.getByRole("textbox", { name: /^Name/ });
    await name.fill("Palette-made plan");
    const created = page.waitForResponse((r) => r.url().endsWith("/opportunities") && r.request().method() === "POST");
    await name.press(`${mod}+Enter`);
    opportunityId = (await (await created).json()).id;
    await expect(page.getByText("Opportunity created.")).toBeVisible();
    await expect(page).toHaveURL(/\/opportunities$/);
    await expect(page.getByRole("row", { name: /Palette-made plan/ })).toBeVisible();
  } finally {
    if (opportunityId) await api(service, "DELETE", `/opportunities/${opportunityId}`);
  }

  await page.goto("/opportunities?detailObject=opportunity&detailId=opp_missing");
  await expect(
    page.getByRole("complementary", { name: "Detail panel" }).getByText("Opportunity not found"),
  ).toBeVisible();
});
