import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startService } from "../support/service.mjs";

// The demo workspace's contacts filtered through GET /contacts and /contacts/count.
let svc, cookie, defs, total;
before(async () => {
  svc = await startService({ apiPort: 14352, appPort: 14252 });
  cookie = await svc.signIn("demo@example.com");
  const list = (await svc.request("GET", "/facets?targetObjectType=contact", { cookie })).body;
  defs = Object.fromEntries(list.map((d) => [d.key, d.id]));
  total = (await svc.request("GET", "/contacts/count", { cookie })).body.count;
});
after(() => svc?.stop());

const query = (filters, extra = "") => `?facetFilters=${encodeURIComponent(JSON.stringify(filters))}${extra}`;
const list = (filters, extra) => svc.request("GET", `/contacts${query(filters, extra)}&limit=200`, { cookie });
const count = (filters, extra) => svc.request("GET", `/contacts/count${query(filters, extra)}`, { cookie });
const firstNames = (res) => res.body.items.map((c) => c.firstName).sort();

test("filters by columns and stored values, with and/or, and counts the same rows", async () => {
  const avery = { facetDefinitionId: defs.first_name, operator: "eq", value: "Avery" };
  const acme = { facetDefinitionId: defs.company, operator: "like", value: "%o%" };
  const cases = [
    { filters: [avery], names: ["Avery"] },
    { filters: [{ ...avery, operator: "in", value: ["Avery", "Bianca"] }], names: ["Avery", "Bianca"] },
    { filters: [{ facetDefinitionId: defs.email, operator: "like", value: "collins" }], names: ["Avery"] },
    { filters: [avery, { ...avery, value: "Bianca" }], logic: "or", names: ["Avery", "Bianca"] },
    { filters: [avery, { ...avery, value: "Bianca" }], logic: "and", names: [] },
  ];
  for (const c of cases) {
    const extra = c.logic ? `&facetFilterLogic=${c.logic}` : "";
    const res = await list(c.filters, extra);
    assert.equal(res.status, 200, JSON.stringify(res.body));
    assert.deepEqual(firstNames(res), c.names, JSON.stringify(c));
    assert.equal((await count(c.filters, extra)).body.count, c.names.length);
  }
  const company = await list([acme]);
  assert.ok(company.body.items.length > 0 && company.body.items.length < total);
  for (const contact of company.body.items) {
    const value = contact.facetValues.find((v) => v.facetDefinitionId === defs.company)?.valueText ?? "";
    assert.match(value, /o/i, "every listed contact holds a matching value");
  }
  assert.equal((await svc.request("GET", "/contacts/count", { cookie })).body.count, total);
});

test("pages by cursor forwards and back", async () => {
  const page = (params) => svc.request("GET", `/contacts?limit=3${params}`, { cookie });
  const first = await page("");
  assert.equal(first.body.items.length, 3);
  assert.equal(first.body.pageInfo.hasPreviousPage, false);
  assert.equal(first.body.pageInfo.hasNextPage, true);
  const second = await page(`&after=${encodeURIComponent(first.body.pageInfo.after)}`);
  assert.equal(second.body.pageInfo.hasPreviousPage, true);
  const ids = (res) => res.body.items.map((c) => c.id);
  assert.equal(new Set([...ids(first), ...ids(second)]).size, 6);
  const back = await page(`&before=${encodeURIComponent(second.body.pageInfo.before)}`);
  assert.deepEqual(ids(back), ids(first));
  for (const c of first.body.items) {
    const detail = await svc.request("GET", `/contacts/${c.id}`, { cookie });
    assert.deepEqual(c.facetValues, detail.body.facetValues, "a list item carries the same values as the contact");
  }
});

test("refuses bad filters with a 4xx and a message, and treats values as data", async () => {
  const bad = [
    [[{ facetDefinitionId: "fd_nope", operator: "eq", value: "x" }], /Unknown filter field/],
    [[{ facetDefinitionId: defs.first_name, operator: "gt", value: "x" }], /First Name.*operator/],
    [[{ facetDefinitionId: defs.date_of_birth, operator: "eq", value: "soon" }], /date/],
    [[{ facetDefinitionId: defs.outstanding_balance, operator: "gt", value: "1; DROP TABLE contacts" }], /number/],
    [[{ facetDefinitionId: defs.insurance_verified, operator: "eq", value: { $ne: 1 } }], /single value|true or false/],
    [[{ facetDefinitionId: defs.first_name, operator: "in", value: "Avery" }], /list/],
    [[{ facetDefinitionId: defs.first_name, operator: "regex", value: ".*" }], /operator/],
    [[{ facetDefinitionId: defs.first_name, operator: "eq", value: "x", column: "workspaceId" }], /column/],
  ];
  for (const [filters, message] of bad) {
    for (const res of [await list(filters), await count(filters)]) {
      assert.equal(res.status, 400, JSON.stringify(filters));
      assert.match(res.body.message, message, JSON.stringify(filters));
    }
  }
  for (const raw of ["not json", "[1,", "42"]) {
    const res = await svc.request("GET", `/contacts?facetFilters=${encodeURIComponent(raw)}`, { cookie });
    assert.equal(res.status, 400, raw);
  }
  for (const params of ["&facetFilterLogic=xor", "&after=nonsense", "&limit=0", "&limit=abc"]) {
    const res = await svc.request("GET", `/contacts?${params}`, { cookie });
    assert.equal(res.status, 400, params);
  }
  for (const value of ["x' OR '1'='1", "%' OR 1=1 --", '"); DROP TABLE contacts; --']) {
    const res = await list([{ facetDefinitionId: defs.first_name, operator: "like", value }]);
    assert.equal(res.status, 200);
    assert.equal(res.body.items.length, 0, value);
  }
  assert.equal((await svc.request("GET", "/contacts/count", { cookie })).body.count, total, "nothing was harmed");
});
