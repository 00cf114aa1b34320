import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startService } from "../support/service.mjs";

// Opportunities, pipelines and stages: each workspace keeps to its own stages and
// contacts, keys stay unique per pipeline (the Default one too), a pipeline is never
// deleted from under its opportunities, and the list pages both ways inside a pipeline.
let svc, owner, operator, otherWs, nameField;
before(async () => {
  svc = await startService({ apiPort: 14386, appPort: 14286 });
  owner = await svc.signIn("demo@example.com");
  operator = await svc.signIn("operator@example.com");
  const created = await call(operator, "POST", "/auth/organization/create", { name: "Deal Lab", slug: "deal-lab" });
  assert.equal(created.status, 200);
  otherWs = created.body.id;
  await ok(operator, "POST", "/auth/organization/set-active", { organizationId: otherWs });
  nameField = (await ok(owner, "GET", "/facets?targetObjectType=opportunity")).find((d) => d.key === "name").id;
});
after(() => svc?.stop());

const call = (cookie, method, path, body) => svc.request(method, path, { cookie, body });
async function ok(cookie, method, path, body) {
  const res = await call(cookie, method, path, body);
  assert.ok(res.status < 300, `${method} ${path}: ${res.status} ${JSON.stringify(res.body)}`);
  return res.body;
}
const stagesOf = (cookie, pipelineId, archived = false) =>
  ok(cookie, "GET", `/opportunities/stages?pipelineId=${pipelineId}${archived ? "&includeArchived=true" : ""}`);
const newStage = (cookie, fields) =>
  call(cookie, "POST", "/opportunities/stages", {
    iconColor: "blue",
    iconName: "half_circle",
    isClosed: false,
    isWon: false,
    opportunityPipelineId: null,
    ...fields,
  });
async function opportunity(cookie, stageId, name, contactId = null) {
  const opp = await ok(cookie, "POST", "/opportunities", { contactId, opportunityStageId: stageId });
  if (name)
    await ok(cookie, "POST", "/facets/values/batch", {
      targetObjectType: "opportunity",
      targetObjectId: opp.id,
      values: [{ facetDefinitionId: nameField, valueText: name }],
    });
  return opp;
}

test("every workspace has the Default pipeline's system stages, which cannot be archived", async () => {
  for (const cookie of [owner, operator]) {
    const stages = await stagesOf(cookie, "_null");
    const system = Object.fromEntries(
      stages
        .filter((s) => s.createdBySystem)
        .map((s) => [s.key, [s.name, s.isClosed, s.isWon, s.opportunityPipelineId]]),
    );
    assert.deepEqual(system, {
      new: ["New", false, false, null],
      qualified: ["Qualified", false, false, null],
      proposal: ["Proposal", false, false, null],
      won: ["Won", true, true, null],
      lost: ["Lost", true, false, null],
    });
    assert.deepEqual(
      stages.map((s) => s.order),
      stages.map((s) => s.order).sort((a, b) => a - b),
      "listed by order",
    );
  }
  const won = (await stagesOf(owner, "_null")).find((s) => s.key === "won");
  const refused = await call(owner, "PATCH", `/opportunities/stages/${won.id}`, { status: "archived" });
  assert.equal(refused.status, 409);
  assert.equal(refused.body.message, "A stage provided by the system cannot be archived.");
  const renamed = await ok(owner, "PATCH", `/opportunities/stages/${won.id}`, { name: "Won ✓", iconColor: "teal" });
  assert.equal(renamed.name, "Won ✓", "a system stage is still edited");
  await ok(owner, "PATCH", `/opportunities/stages/${won.id}`, { name: "Won", iconColor: "green" });
});

test("an opportunity takes only a live, active stage and contact of its own workspace", async () => {
  const [mine, theirs] = [(await stagesOf(owner, "_null"))[0], (await stagesOf(operator, "_null"))[0]];
  const myContact = (await ok(owner, "GET", "/contacts?limit=1")).items[0];
  const theirContact = await ok(operator, "POST", "/contacts", {});
  const archived = (await newStage(owner, { key: "parked_for_test", name: "Parked" })).body;
  await ok(owner, "PATCH", `/opportunities/stages/${archived.id}`, { status: "archived" });
  const cases = [
    [{ contactId: null, opportunityStageId: theirs.id }, 400, "Stage not found."],
    [{ contactId: theirContact.id, opportunityStageId: mine.id }, 400, "Contact not found."],
    [{ contactId: null, opportunityStageId: "stg_nowhere" }, 400, "Stage not found."],
    [{ contactId: null, opportunityStageId: archived.id }, 409, "This stage is archived. Choose another stage."],
    [{ contactId: null }, 400, /opportunityStageId/],
    [{ contactId: null, opportunityStageId: mine.id, name: "Sneaky" }, 400, /Unknown field: name/],
  ];
  for (const [body, status, message] of cases) {
    const res = await call(owner, "POST", "/opportunities", body);
    assert.equal(res.status, status, JSON.stringify(body));
    if (message instanceof RegExp) assert.match(res.body.message, message);
    else assert.equal(res.body.message, message);
  }
  const created = await ok(owner, "POST", "/opportunities", { contactId: myContact.id, opportunityStageId: mine.id });
  assert.equal(created.contactId, myContact.id);
  assert.deepEqual(created.facetValues, []);
  // Moving it follows the same rules, and another workspace cannot reach it at all.
  assert.equal(
    (await call(owner, "PATCH", `/opportunities/${created.id}`, { opportunityStageId: theirs.id })).status,
    400,
  );
  assert.equal((await call(operator, "GET", `/opportunities/${created.id}`)).status, 404);
  assert.equal(
    (await call(operator, "PATCH", `/opportunities/${created.id}`, { opportunityStageId: theirs.id })).status,
    404,
  );
  assert.equal((await call(operator, "DELETE", `/opportunities/${created.id}`)).status, 404);
  assert.equal((await call(operator, "PATCH", `/opportunities/stages/${mine.id}`, { name: "Mine now" })).status, 404);
  await ok(owner, "DELETE", `/opportunities/${created.id}`);
  assert.equal((await call(owner, "GET", `/opportunities/${created.id}`)).status, 404);
});

test("stage keys are unique per pipeline, the Default one and archived stages included", async () => {
  const pipeline = await ok(owner, "POST", "/opportunities/pipelines", { name: "  Key rules  " });
  assert.equal(pipeline.name, "Key rules", "the name is trimmed");
  const taken = "A stage with this key already exists. Try a different name.";
  const steps = [
    [owner, { key: "follow_up", name: "Follow up" }, 200],
    [owner, { key: "follow_up", name: "Follow-up" }, 409],
    [owner, { key: "follow_up", name: "Follow up", opportunityPipelineId: pipeline.id }, 200],
    [owner, { key: "follow_up", name: "Follow up", opportunityPipelineId: pipeline.id, isClosed: true }, 409],
    [owner, { key: "new", name: "New" }, 409], // a system stage's key
    [operator, { key: "follow_up", name: "Follow up" }, 200], // another workspace has its own
    [owner, { key: "Follow up", name: "Follow up" }, 400],
    [owner, { key: "fresh", name: "   " }, 400],
    [owner, { key: "fresh", name: "Fresh", iconName: "star" }, 400],
    [owner, { key: "fresh", name: "Fresh", iconColor: "mauve" }, 400],
    [owner, { key: "fresh", name: "Fresh", opportunityPipelineId: "pipe_nowhere" }, 400],
  ];
  for (const [cookie, fields, status] of steps) {
    const res = await newStage(cookie, fields);
    assert.equal(res.status, status, JSON.stringify(fields));
    if (status === 409) assert.equal(res.body.message, taken);
  }
  const archived = (await stagesOf(owner, pipeline.id)).find((s) => s.key === "follow_up");
  await ok(owner, "PATCH", `/opportunities/stages/${archived.id}`, { status: "archived" });
  assert.deepEqual(await stagesOf(owner, pipeline.id), [], "archived stages are listed only when asked for");
  assert.equal((await stagesOf(owner, pipeline.id, true)).length, 1);
  const again = await newStage(owner, { key: "follow_up", name: "Follow up", opportunityPipelineId: pipeline.id });
  assert.equal(again.status, 409, "an archived stage keeps its key");
});

test("a new stage goes after the last of its group; orders are decimals and an open stage is never won", async () => {
  const pipeline = await ok(owner, "POST", "/opportunities/pipelines", { name: "Ordering" });
  const add = async (key, isClosed) =>
    (await newStage(owner, { key, name: key, isClosed, isWon: isClosed, opportunityPipelineId: pipeline.id })).body;
  const first = await add("first", false);
  const done = await add("done", true);
  assert.equal(first.order, 1000);
  assert.equal(done.order, 1000, "each group counts on its own");
  assert.equal(done.isWon, true);
  await ok(owner, "PATCH", `/opportunities/stages/${first.id}`, { order: "999900.25" });
  assert.equal((await add("second", false)).order, 999950.125, "halfway to the bound once 1,000 more would reach it");
  const cases = [
    [{ order: 100.0005 }, 200, 100.0005],
    [{ order: "12.000000000049" }, 200, 12],
    [{ order: "12345678901" }, 400],
    [{ order: "ten" }, 400],
    [{ order: null }, 400],
    [{ status: "deleted" }, 400],
    [{ key: "renamed" }, 400],
  ];
  for (const [body, status, order] of cases) {
    const res = await call(owner, "PATCH", `/opportunities/stages/${first.id}`, body);
    assert.equal(res.status, status, JSON.stringify(body));
    if (order !== undefined) assert.equal(res.body.order, order);
  }
  const reopened = await ok(owner, "PATCH", `/opportunities/stages/${done.id}`, { isClosed: false });
  assert.deepEqual([reopened.isClosed, reopened.isWon], [false, false]);
});

test("a pipeline whose stages hold opportunities is not deleted; an empty one goes at once with its stages", async () => {
  const pipeline = await ok(owner, "POST", "/opportunities/pipelines", { name: "Short lived" });
  const stage = (await newStage(owner, { key: "open", name: "Open", opportunityPipelineId: pipeline.id })).body;
  await newStage(owner, { key: "closed", name: "Closed", isClosed: true, opportunityPipelineId: pipeline.id });
  const opp = await opportunity(owner, stage.id, "Held deal");

  const refused = await call(owner, "DELETE", `/opportunities/pipelines/${pipeline.id}`);
  assert.equal(refused.status, 409);
  assert.equal(refused.body.message, "This pipeline's stages still hold opportunities. Move or delete them first.");
  assert.equal((await stagesOf(owner, pipeline.id)).length, 2, "its stages stay");
  assert.equal((await ok(owner, "GET", `/opportunities/${opp.id}`)).opportunityStageId, stage.id);

  const defaultStage = (await stagesOf(owner, "_null"))[0];
  await ok(owner, "PATCH", `/opportunities/${opp.id}`, { opportunityStageId: defaultStage.id });
  await ok(owner, "DELETE", `/opportunities/pipelines/${pipeline.id}`);
  assert.deepEqual(await stagesOf(owner, pipeline.id, true), []);
  assert.ok(!(await ok(owner, "GET", "/opportunities/pipelines")).some((p) => p.id === pipeline.id));
  assert.equal((await call(owner, "GET", `/opportunities/stages`)).body.filter((s) => s.id === stage.id).length, 0);
  assert.equal((await call(owner, "DELETE", `/opportunities/pipelines/${pipeline.id}`)).status, 404);
  assert.equal((await call(operator, "PATCH", `/opportunities/pipelines/${pipeline.id}`, { name: "x" })).status, 404);
  assert.equal(
    (await call(owner, "POST", "/opportunities/pipelines", { name: " " })).body.message,
    "Pipeline name is required.",
  );
});

test("the list pages both ways inside one pipeline with a filter, and counts the same", async () => {
  const pipeline = await ok(owner, "POST", "/opportunities/pipelines", { name: "Paging" });
  const [open, won] = [
    (await newStage(owner, { key: "talking", name: "Talking", opportunityPipelineId: pipeline.id })).body,
    (await newStage(owner, { key: "signed", name: "Signed", isClosed: true, opportunityPipelineId: pipeline.id })).body,
  ];
  const outside = (await stagesOf(owner, "_null"))[0];
  const names = [];
  for (let i = 0; i < 7; i++) {
    const name = `${i % 3 ? "Alpha" : "Beta"} ${i}`;
    await opportunity(owner, i % 2 ? open.id : won.id, name);
    if (i % 3) names.push(name);
  }
  await opportunity(owner, outside.id, "Alpha outside");
  const filters = encodeURIComponent(
    JSON.stringify([{ facetDefinitionId: nameField, operator: "like", value: "Alpha" }]),
  );
  const base = `/opportunities?pipelineId=${pipeline.id}&facetFilterLogic=and&facetFilters=${filters}&limit=2`;
  const nameOf = (o) => o.facetValues.find((v) => v.facetDefinitionId === nameField)?.valueText;

  const forward = [];
  let page = await ok(owner, "GET", base);
  assert.equal(page.pageInfo.hasPreviousPage, false);
  for (;;) {
    forward.push(...page.items.map(nameOf));
    if (!page.pageInfo.hasNextPage) break;
    page = await ok(owner, "GET", `${base}&after=${encodeURIComponent(page.pageInfo.after)}`);
    assert.equal(page.pageInfo.hasPreviousPage, true);
  }
  assert.deepEqual(forward, [...names].reverse(), "newest first, only this pipeline's matches");
  // From the last page back to the first through the before cursors.
  const pages = [page.items.map(nameOf)];
  while (page.pageInfo.hasPreviousPage) {
    page = await ok(owner, "GET", `${base}&before=${encodeURIComponent(page.pageInfo.before)}`);
    assert.equal(page.pageInfo.hasNextPage, true);
    pages.unshift(page.items.map(nameOf));
  }
  assert.deepEqual(pages.flat(), forward);

  const count = (query) => ok(owner, "GET", `/opportunities/count?${query}`).then((b) => b.count);
  assert.equal(await count(`pipelineId=${pipeline.id}&facetFilters=${filters}`), names.length);
  assert.equal(await count(`pipelineId=${pipeline.id}`), 7);
  // "or" widens the filters, never the pipeline.
  const either = encodeURIComponent(
    JSON.stringify([
      { facetDefinitionId: nameField, operator: "like", value: "Alpha" },
      { facetDefinitionId: nameField, operator: "like", value: "Beta" },
    ]),
  );
  assert.equal(await count(`pipelineId=${pipeline.id}&facetFilterLogic=or&facetFilters=${either}`), 7);
  const board = await ok(owner, "GET", `/opportunities?pipelineId=${pipeline.id}&limit=100`);
  assert.deepEqual(new Set(board.items.map((o) => o.opportunityStageId)), new Set([open.id, won.id]));
  const defaults = await ok(owner, "GET", `/opportunities?pipelineId=_null&limit=200`);
  assert.ok(defaults.items.some((o) => nameOf(o) === "Alpha outside"));
  assert.ok(!defaults.items.some((o) => [open.id, won.id].includes(o.opportunityStageId)));
  // A pipeline that is not this workspace's, or has no stages, holds nothing.
  const empty = await ok(owner, "POST", "/opportunities/pipelines", { name: "Empty" });
  for (const id of [empty.id, "pipe_nowhere"]) {
    assert.deepEqual((await ok(owner, "GET", `/opportunities?pipelineId=${id}`)).items, []);
    assert.equal(await count(`pipelineId=${id}`), 0);
  }
  assert.equal((await call(owner, "GET", `/opportunities?pipelineId=_null&facetFilters=nope`)).status, 400);
});

test("moving an opportunity to another stage is written to its timeline", async () => {
  const [from, to] = await stagesOf(owner, "_null");
  const contact = (await ok(owner, "GET", "/contacts?limit=1")).items[0];
  const opp = await opportunity(owner, from.id, "Timeline deal", contact.id);
  const moved = await ok(owner, "PATCH", `/opportunities/${opp.id}`, { opportunityStageId: to.id });
  assert.equal(moved.opportunityStageId, to.id);
  assert.equal(nameValue(moved), "Timeline deal", "the answer carries its values");
  await ok(owner, "PATCH", `/opportunities/${opp.id}`, { opportunityStageId: to.id }); // no move, no entry
  const feed = await ok(owner, "GET", `/activities?entityType=opportunity&entityId=${opp.id}`);
  const moves = feed.items.filter((a) => a.action === "stage_changed");
  assert.equal(moves.length, 1);
  assert.deepEqual(moves[0].metadata, { previousStage: { name: from.name }, newStage: { name: to.name } });
  const contactFeed = await ok(owner, "GET", `/activities?entityType=contact&entityId=${contact.id}`);
  assert.ok(
    contactFeed.items.some((a) => a.id === moves[0].id),
    "its contact's timeline shows it too",
  );
});

function nameValue(opp) {
  return opp.facetValues.find((v) => v.facetDefinitionId === nameField)?.valueText;
}

test("the demo runs a Sales pipeline and the Default one, with deals spread over their stages and their moves in the timelines", async () => {
  const pipelines = await ok(owner, "GET", "/opportunities/pipelines");
  const sales = pipelines.find((p) => p.name === "Sales");
  assert.ok(sales, JSON.stringify(pipelines.map((p) => p.name)));
  const fields = await ok(owner, "GET", "/facets?targetObjectType=opportunity");
  const valueField = fields.find((d) => d.key === "value").id;
  for (const [pipelineId, atLeast] of [
    [sales.id, 12],
    ["_null", 15],
  ]) {
    const stages = await stagesOf(owner, pipelineId);
    for (const stage of stages)
      assert.match(stage.iconName, /^(dashed|solid|quarter|half|three_quarter|check|cancel)_circle$/);
    const deals = (await ok(owner, "GET", `/opportunities?pipelineId=${pipelineId}&limit=200`)).items.filter(
      (o) => o.name && !/deal|Alpha|Beta/.test(o.name),
    );
    assert.ok(deals.length >= atLeast, `${deals.length} deals in ${pipelineId}`);
    const used = new Set(deals.map((o) => o.opportunityStageId));
    assert.ok(used.size >= stages.length - 1, `deals in ${used.size} of ${stages.length} stages`);
    assert.ok(
      stages.filter((s) => s.isClosed).every((s) => used.has(s.id)),
      "some deals are done, won or lost",
    );
    for (const deal of deals) {
      assert.ok(deal.contactId && deal.ownerWorkspaceUserId && deal.lastInteractionAt, deal.name);
      assert.ok(deal.facetValues.find((v) => v.facetDefinitionId === valueField)?.valueNumber > 0, deal.name);
    }
    assert.equal(new Set(deals.map((o) => o.ownerWorkspaceUserId)).size, 2, "both members own deals");
    // A deal that reached a closed stage went there step by step, each move at its own moment.
    const done = deals.find((o) => stages.find((s) => s.id === o.opportunityStageId)?.isClosed);
    const feed = (await ok(owner, "GET", `/activities?entityType=opportunity&entityId=${done.id}`)).items;
    const moves = feed.filter((a) => a.action === "stage_changed");
    assert.ok(moves.length >= 1, done.name);
    const times = moves.map((a) => a.occurredAt);
    assert.equal(new Set(times).size, times.length, `${done.name}: each step at its moment`);
    assert.ok(
      times.every((t) => t > done.createdAt && t <= done.updatedAt),
      done.name,
    );
  }
});
