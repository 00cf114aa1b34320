import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startService } from "../support/service.mjs";

let svc, demo, operator;
before(async () => {
  svc = await startService({ apiPort: 14382, appPort: 14282 });
  demo = await svc.signIn("demo@example.com");
  operator = await svc.signIn("operator@example.com");
  const created = await svc.request("POST", "/auth/organization/create", {
    cookie: operator,
    body: { name: "Operator Lab", slug: "operator-lab-kb" },
  });
  await svc.request("POST", "/auth/organization/set-active", {
    cookie: operator,
    body: { organizationId: created.body.id },
  });
});
after(() => svc?.stop());

const post = (body, cookie = demo) => svc.request("POST", "/knowledge-base", { cookie, body });
const list = (query = "", cookie = demo) => svc.request("GET", `/knowledge-base${query}`, { cookie });

test("entries are checked and trimmed, and their expiry is a calendar day", async () => {
  const refused = [
    [{ title: "   ", content: "Text" }, "A knowledge entry needs a topic"],
    [{ title: "Topic", content: " \n " }, "A knowledge entry needs content"],
    [{ title: "Topic" }, "Missing field: content"],
    [{ title: "Topic", content: "Text", expiresAt: "2026-02-30" }, "expiresAt must be a date (YYYY-MM-DD) or null"],
    [{ title: "Topic", content: "Text", expiresAt: "next week" }, "expiresAt must be a date (YYYY-MM-DD) or null"],
    [{ title: "Topic", content: "Text", status: "expired" }, null],
  ];
  for (const [body, message] of refused) {
    const res = await post(body);
    assert.equal(res.status, 400, JSON.stringify(body));
    if (message) assert.equal(res.body.message, message);
  }

  const made = await post({
    title: "  Parking  ",
    content: " Free parking behind the clinic. ",
    expiresAt: "2099-03-04",
  });
  assert.equal(made.status, 200);
  assert.equal(made.body.title, "Parking");
  assert.equal(made.body.content, "Free parking behind the clinic.");
  assert.equal(made.body.expiresAt, "2099-03-04T00:00:00.000Z");
  assert.equal(made.body.status, "active");
  assert.ok(made.body.createdByWorkspaceUserId);

  const past = await post({ title: "Winter sale", content: "Twenty percent off", expiresAt: "2020-01-31" });
  assert.equal(past.body.status, "expired", "an entry whose day is over is expired from the start");

  const cleared = await svc.request("PATCH", `/knowledge-base/${past.body.id}`, {
    cookie: demo,
    body: { title: "Winter sale", content: "Twenty percent off", expiresAt: null },
  });
  assert.equal(cleared.status, 200);
  assert.equal(cleared.body.expiresAt, null);
  assert.equal(cleared.body.status, "active", "clearing the expiry makes it apply again");
  const blank = await svc.request("PATCH", `/knowledge-base/${past.body.id}`, { cookie: demo, body: { title: " " } });
  assert.equal(blank.status, 400);
});

test("the list hides expired entries unless asked and searches topic and content ignoring case", async () => {
  await post({ title: "Holiday hours", content: "Closed on public HOLIDAYS." });
  await post({ title: "Old promotion", content: "Ten percent off", expiresAt: "2021-05-01" });
  await post({ title: "Wildcards", content: "100% satisfaction or your money back" });

  const titles = async (query) => (await list(query)).body.map((e) => e.title);
  assert.ok(!(await titles("")).includes("Old promotion"));
  assert.ok((await titles("?includeExpired=true")).includes("Old promotion"));
  const expired = (await list("?status=expired")).body;
  assert.ok(expired.some((e) => e.title === "Old promotion"));
  assert.ok(expired.every((e) => e.status === "expired"));
  assert.deepEqual(await titles("?includeExpired=true&search=holidays"), ["Holiday hours"]);
  assert.deepEqual(await titles("?search=%25"), ["Wildcards"], "% is a character, not a wildcard");
  assert.deepEqual(await titles("?search=' OR 1=1 --"), []);
  const all = (await list("?includeExpired=true")).body;
  const created = all.map((e) => Date.parse(e.createdAt));
  assert.deepEqual(
    created,
    [...created].sort((a, b) => b - a),
    "newest first",
  );
  assert.equal((await list("?status=gone")).status, 400);
});

test("entries belong to their workspace and deleting one removes it", async () => {
  const made = await post({ title: "Directions", content: "Second floor, room 204." });
  const id = made.body.id;
  const theirs = [
    await svc.request("PATCH", `/knowledge-base/${id}`, { cookie: operator, body: { title: "Taken" } }),
    await svc.request("DELETE", `/knowledge-base/${id}`, { cookie: operator }),
  ];
  for (const res of theirs) assert.equal(res.status, 404);
  assert.ok(!(await list("", operator)).body.some((e) => e.id === id));

  assert.equal((await svc.request("DELETE", `/knowledge-base/${id}`, { cookie: demo })).status, 200);
  assert.equal((await svc.request("DELETE", `/knowledge-base/${id}`, { cookie: demo })).status, 404);
  assert.ok(!(await list("?includeExpired=true")).body.some((e) => e.id === id));
});
