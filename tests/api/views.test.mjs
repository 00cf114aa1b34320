import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startService } from "../support/service.mjs";

// The owner and a member of the demo workspace: who sees, changes and copies which view.
let svc, owner, member;
before(async () => {
  svc = await startService({ apiPort: 14351, appPort: 14251 });
  owner = await svc.signIn("demo@example.com");
  member = await svc.signIn("member@example.com");
});
after(() => svc?.stop());

const display = { layout: "table", columns: [{ id: "_id" }, { id: "_createdAt" }] };
const call = (cookie, method, path, body) => svc.request(method, path, { cookie, body });
const create = (cookie, body) =>
  call(cookie, "POST", "/views", {
    name: "Gold leads",
    targetObjectType: "contact",
    filterLogic: "and",
    filtersJson: [{ facetDefinitionId: "fd_x", operator: "eq", value: "gold" }],
    displayJson: display,
    ...body,
  });
const names = async (cookie, type = "contact") =>
  (await call(cookie, "GET", `/views?targetObjectType=${type}`)).body.map((v) => v.name);

test("a new view is private to its owner until shared; only the owner changes or deletes it", async () => {
  const made = await create(owner, { name: "  Owner's view  " });
  assert.equal(made.status, 200);
  const view = made.body;
  assert.equal(view.name, "Owner's view");
  assert.equal(view.visibility, "private");
  assert.deepEqual(view.displayJson, display);
  assert.ok(view.createdByWorkspaceUserId);

  assert.ok((await names(owner)).includes("Owner's view"));
  assert.ok(!(await names(member)).includes("Owner's view"), "another user's private view is not listed");
  assert.ok(!(await names(owner, "opportunity")).includes("Owner's view"), "views are listed per record type");
  for (const [method, path, body] of [
    ["PATCH", `/views/${view.id}`, { name: "Mine now" }],
    ["DELETE", `/views/${view.id}`],
    ["POST", `/views/${view.id}/duplicate`],
  ])
    assert.equal((await call(member, method, path, body)).status, 404, `${method} ${path} of a private view`);

  const shared = await call(owner, "PATCH", `/views/${view.id}`, { visibility: "workspace" });
  assert.equal(shared.status, 200);
  assert.ok((await names(member)).includes("Owner's view"));

  const rename = await call(member, "PATCH", `/views/${view.id}`, { name: "Mine now" });
  assert.equal(rename.status, 403);
  assert.match(rename.body.message, /owner/);
  assert.equal((await call(member, "PATCH", `/views/${view.id}`, { visibility: "private" })).status, 403);
  assert.equal((await call(member, "DELETE", `/views/${view.id}`)).status, 403);

  const copy = await call(member, "POST", `/views/${view.id}/duplicate`);
  assert.equal(copy.status, 200);
  assert.equal(copy.body.name, "Owner's view (copy)");
  assert.equal(copy.body.visibility, "private");
  assert.notEqual(copy.body.createdByWorkspaceUserId, view.createdByWorkspaceUserId, "the copy is the member's");
  assert.deepEqual(copy.body.filtersJson, view.filtersJson);
  assert.equal((await call(member, "PATCH", `/views/${copy.body.id}`, { name: "Member's copy" })).status, 200);
  assert.ok(!(await names(owner)).includes("Member's copy"));

  const saved = await call(owner, "PATCH", `/views/${view.id}`, {
    displayJson: {
      layout: "table",
      columns: [{ id: "_createdAt" }, { id: "_id" }],
      sortBy: "_id",
      sortDirection: "asc",
    },
    filterLogic: "or",
    filtersJson: [],
  });
  assert.equal(saved.status, 200);
  assert.equal(saved.body.filterLogic, "or");
  assert.deepEqual(saved.body.filtersJson, []);
  assert.equal(saved.body.displayJson.sortDirection, "asc");

  assert.equal((await call(owner, "DELETE", `/views/${view.id}`)).status, 200);
  assert.ok(!(await names(member)).includes("Owner's view"));
  assert.equal((await call(owner, "PATCH", `/views/${view.id}`, { name: "Back" })).status, 404);
});

test("refuses views it could not show again", async () => {
  const cases = [
    [{ name: "   " }, /name/],
    [{ name: "x".repeat(201) }, /too long/],
    [{ targetObjectType: "inbox" }, /targetObjectType/],
    [{ filterLogic: "xor" }, /filterLogic/],
    [{ filtersJson: {} }, /list/],
    [{ filtersJson: [{ facetDefinitionId: "a", operator: "between", value: 1 }] }, /operator/],
    [{ filtersJson: [{ facetDefinitionId: "a", operator: "eq", value: 1, sql: "drop" }] }, /sql/],
    [{ filtersJson: Array.from({ length: 51 }, () => ({ facetDefinitionId: "a", operator: "eq" })) }, /50/],
    [{ displayJson: { layout: "grid", columns: [] } }, /layout/],
    [{ displayJson: { layout: "table", columns: ["_id"] } }, /column/],
    [{ icon: "star" }, /icon/],
  ];
  for (const [body, message] of cases) {
    const res = await create(owner, body);
    assert.equal(res.status, 400, JSON.stringify(body));
    assert.match(res.body.message, message, JSON.stringify(body));
  }
  const view = (await create(owner, { name: "Partial" })).body;
  const partial = await call(owner, "PATCH", `/views/${view.id}`, { filterLogic: "or" });
  assert.equal(partial.status, 400, "display, logic and filters change together");
  assert.equal((await call(owner, "PATCH", `/views/${view.id}`, {})).status, 400);
});
