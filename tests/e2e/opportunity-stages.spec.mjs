import { expect, signInWithCookie, test } from "./fixtures.mjs";

// The pipeline made here is deleted at the end, its stages with it, so other files sharing
// the service see the demo's pipelines unchanged.

const PIPELINE = "Renewals (stage settings test)";

const stageList = (page, group) => page.getByRole("list", { name: group, exact: true });
const stageNames = (page, group) => stageList(page, group).getByRole("listitem");

async function addStage(page, group, name) {
  await page.getByRole("button", { name: `Add stage to ${group}` }).click();
  await page.getByRole("textbox", { name: "Name", exact: true }).fill(name);
  await page.getByRole("textbox", { name: "Name", exact: true }).press("Enter");
  await expect(stageList(page, group).getByRole("listitem").filter({ hasText: name })).toHaveCount(1);
}

/** Picks the stage up by its handle, moves it with the arrow keys and drops it. */
async function dragWithKeys(page, name, keys) {
  const handle = page.getByRole("button", { name: `Reorder ${name}`, exact: true });
  await handle.focus();
  await page.keyboard.press("Space");
  await expect(handle).toHaveAttribute("aria-pressed", "true");
  // Each step moves by the measured rows; give the lists a frame to follow.
  for (const key of [...keys, "Space"]) {
    await page.waitForTimeout(150);
    await page.keyboard.press(key);
  }
}

test.describe("Opportunity stages", () => {
  test("a new pipeline's stages are added, reordered across the two groups with the keyboard, and keep their order after a reload", async ({
    page,
    context,
    service,
  }) => {
    await signInWithCookie(context, service, "demo@example.com");
    await page.goto("/settings/opportunity-stages");
    await expect(page.getByRole("heading", { name: "Opportunity stages" })).toBeVisible();
    await expect(page.getByRole("button", { name: "Pipeline: Default" })).toBeVisible();
    await expect(stageNames(page, "In progress").first()).toBeVisible();

    await page.getByRole("button", { name: "Pipeline: Default" }).click();
    await page.getByRole("menuitem", { name: "New pipeline" }).click();
    const dialog = page.getByRole("dialog", { name: "New pipeline" });
    await dialog.getByLabel("Pipeline name").press("Enter");
    await expect(dialog.getByRole("alert")).toHaveText("Pipeline name is required.");
    await dialog.getByLabel("Pipeline name").fill(PIPELINE);
    await dialog.getByLabel("Pipeline name").press("Enter");
    await expect(dialog).toBeHidden();
    await expect(page.getByRole("button", { name: `Pipeline: ${PIPELINE}` })).toBeVisible();
    await expect(page.getByText("No stages in this group.")).toHaveCount(2);

    for (const name of ["Prospect", "Demo", "Negotiation"]) await addStage(page, "In progress", name);
    await addStage(page, "Done", "Signed");
    await expect(stageNames(page, "In progress")).toHaveText(["Prospect", "Demo", "Negotiation"]);
    await expect(stageNames(page, "Done")).toHaveText(["Signed"]);

    // The key rule: the same name again in this pipeline is refused.
    await page.getByRole("button", { name: "Add stage to Done" }).click();
    await page.getByRole("textbox", { name: "Name", exact: true }).fill(" demo ");
    await page.getByRole("textbox", { name: "Name", exact: true }).press("Control+Enter");
    await expect(page.getByRole("alert").filter({ hasText: "A stage with this key already exists." })).toBeVisible();
    await page.getByRole("textbox", { name: "Name", exact: true }).press("Escape");
    await expect(page.getByRole("textbox", { name: "Name", exact: true })).toHaveCount(0);

    // Negotiation goes down into Done, Prospect to the end of In progress, and Signed up
    // past Negotiation into In progress.
    await dragWithKeys(page, "Negotiation", ["ArrowDown"]);
    await expect(stageNames(page, "In progress")).toHaveText(["Prospect", "Demo"]);
    await expect(stageNames(page, "Done")).toHaveText(["Negotiation", "Signed"]);
    await dragWithKeys(page, "Prospect", ["ArrowDown"]);
    await expect(stageNames(page, "In progress")).toHaveText(["Demo", "Prospect"]);
    await dragWithKeys(page, "Signed", ["ArrowUp", "ArrowUp"]);
    await expect(stageNames(page, "In progress")).toHaveText(["Demo", "Prospect", "Signed"]);
    await expect(stageNames(page, "Done")).toHaveText(["Negotiation"]);

    await page.reload();
    await page.getByRole("button", { name: "Pipeline: Default" }).click();
    await page.getByRole("menuitemradio", { name: PIPELINE }).click();
    await expect(stageNames(page, "In progress")).toHaveText(["Demo", "Prospect", "Signed"]);
    await expect(stageNames(page, "Done")).toHaveText(["Negotiation"]);

    const cookie = await service.signIn("demo@example.com");
    const pipelines = await service.request("GET", "/opportunities/pipelines", { cookie });
    const pipeline = pipelines.body.find((p) => p.name === PIPELINE);
    const stages = await service.request("GET", `/opportunities/stages?pipelineId=${pipeline.id}`, { cookie });
    const flags = (name) => {
      const stage = stages.body.find((s) => s.name === name);
      return [stage.isClosed, stage.isWon];
    };
    expect([flags("Negotiation"), flags("Signed")]).toEqual([
      [true, false],
      [false, false],
    ]);

    await page.getByRole("button", { name: "Manage pipeline" }).click();
    await page.getByRole("menuitem", { name: "Delete" }).click();
    await expect(page.getByText("Pipeline deleted.")).toBeVisible();
    await expect(page.getByRole("button", { name: "Pipeline: Default" })).toBeVisible();
    const after = await service.request("GET", "/opportunities/pipelines", { cookie });
    expect(after.body.map((p) => p.name)).not.toContain(PIPELINE);
  });

  test("a pipeline whose stage holds an opportunity is not deleted, and the screen says why", async ({
    page,
    context,
    service,
  }) => {
    const cookie = await service.signIn("demo@example.com");
    const call = async (method, path, body) => {
      const res = await service.request(method, path, { cookie, body });
      expect(res.status, `${method} ${path}: ${JSON.stringify(res.body)}`).toBe(200);
      return res.body;
    };
    const pipeline = await call("POST", "/opportunities/pipelines", { name: "Held pipeline (stage settings test)" });
    const stage = await call("POST", "/opportunities/stages", {
      iconColor: "blue",
      iconName: "half_circle",
      isClosed: false,
      isWon: false,
      key: "held",
      name: "Held",
      opportunityPipelineId: pipeline.id,
    });
    const opportunity = await call("POST", "/opportunities", { contactId: null, opportunityStageId: stage.id });
    try {
      await signInWithCookie(context, service, "demo@example.com");
      await page.goto("/settings/opportunity-stages");
      await page.getByRole("button", { name: "Pipeline: Default" }).click();
      await page.getByRole("menuitemradio", { name: pipeline.name }).click();
      await expect(stageNames(page, "In progress")).toHaveText(["Held"]);

      await page.getByRole("button", { name: "Manage pipeline" }).click();
      await page.getByRole("menuitem", { name: "Delete" }).click();
      await expect(page.getByText("This pipeline's stages still hold opportunities.")).toBeVisible();
      await expect(page.getByRole("button", { name: `Pipeline: ${pipeline.name}` })).toBeVisible();
      await expect(stageNames(page, "In progress")).toHaveText(["Held"]);
    } finally {
      await call("DELETE", `/opportunities/${opportunity.id}`);
      await call("DELETE", `/opportunities/pipelines/${pipeline.id}`);
    }
  });
});
