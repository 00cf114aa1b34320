import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startService } from "../support/service.mjs";

// Activities, notes and notifications as two members of the demo workspace and an outsider see them.
let svc, owner, member, outsider, fields, ownerWu, memberWu;
before(async () => {
  svc = await startService({ apiPort: 14344, appPort: 14244 });
  owner = await svc.signIn("demo@example.com");
  member = await svc.signIn("member@example.com");
  outsider = await svc.signIn("operator@example.com");
  const created = await call(outsider, "POST", "/auth/organization/create", {
    name: "Outsider Lab",
    slug: "outsider-lab-activity",
  });
  await call(outsider, "POST", "/auth/organization/set-active", { organizationId: created.body.id });
  fields = Object.fromEntries(
    (await call(owner, "GET", "/facets?targetObjectType=contact")).body.map((d) => [d.key, d]),
  );
  ownerWu = (await call(owner, "POST", "/contacts")).body.createdByWorkspaceUserId;
  memberWu = (await call(member, "POST", "/contacts")).body.createdByWorkspaceUserId;
});
after(() => svc?.stop());

const call = (cookie, method, path, body) => svc.request(method, path, { cookie, body });
const feed = async (cookie, type, id, actions = []) => {
  const query = actions.map((a) => `&actions=${encodeURIComponent(a)}`).join("");
  const res = await call(cookie, "GET", `/activities?entityType=${type}&entityId=${id}${query}`);
  assert.equal(res.status, 200);
  return res.body.items;
};
const newContact = async (cookie, firstName) => {
  const contact = (await call(cookie, "POST", "/contacts", {})).body;
  const batch = await call(cookie, "POST", "/facets/values/batch", {
    targetObjectId: contact.id,
    targetObjectType: "contact",
    values: [{ facetDefinitionId: fields.first_name.id, valueText: firstName }],
  });
  assert.equal(batch.status, 200);
  return contact.id;
};
const notifications = async (cookie) => (await call(cookie, "GET", "/notifications")).body.items;
const unread = async (cookie) => (await call(cookie, "GET", "/notifications/unread-count")).body.count;

test("the demo contacts carry a history of notes, field changes and messages", async () => {
  const contacts = (await call(owner, "GET", "/contacts?limit=100")).body.items;
  const actions = new Set();
  for (const c of contacts.slice(0, 40)) for (const a of await feed(owner, "contact", c.id)) actions.add(a.action);
  for (const action of ["note_added", "field_changed", "created"]) assert.ok(actions.has(action), action);
  assert.ok(
    [...actions].some((a) => /^(sms|email|call)_/.test(a)),
    "a message",
  );
  assert.ok((await unread(owner)) > 0, "the demo owner has unread notifications");
});

test("a contact's feed tells what happened to it, newest first, with names and the note's text", async () => {
  const id = await newContact(owner, "Imogen");
  const typeOption = fields.type.configJson.options[0];
  await call(owner, "PUT", `/facets/${fields.type.id}/values`, {
    targetObjectId: id,
    targetObjectType: "contact",
    valueText: typeOption.value,
  });
  const note = await call(owner, "POST", "/notes", {
    content: "  Prefers mornings  ",
    entityType: "contact",
    entityId: id,
  });
  assert.equal(note.status, 200);

  const items = await feed(owner, "contact", id);
  assert.deepEqual(
    items.map((a) => a.action),
    ["note_added", "field_changed", "field_changed", "created"],
  );
  assert.equal(items[0].note.content, "Prefers mornings", "the note is stored trimmed");
  assert.equal(items[0].actor.displayName.length > 0, true);
  assert.equal(items[0].entityName, "Imogen");
  const [change] = items[1].metadata.changes;
  assert.equal(change.fieldLabel, "Type");
  assert.equal(change.newDisplayValue, typeOption.label, "a select's change reads as its option's name");

  const filtered = await feed(owner, "contact", id, ["note_added", "created"]);
  assert.deepEqual(
    filtered.map((a) => a.action),
    ["note_added", "created"],
    "the repeated actions filter keeps only those",
  );
});

test("a note needs text and a live record of the caller's own workspace; a refused note writes nothing", async () => {
  const id = await newContact(owner, "Jasper");
  const foreign = (await call(outsider, "POST", "/contacts", {})).body.id;
  const cases = [
    [{ content: "   ", entityType: "contact", entityId: id }, 400],
    [{ content: "Hello", entityType: "contact", entityId: "ct_missing" }, 404],
    [{ content: "Hello", entityType: "contact", entityId: foreign }, 404],
    [{ content: "Hello", entityType: "workspaceUser", entityId: ownerWu }, 400],
    [{ content: "Hello", entityType: "contact", entityId: id, extra: 1 }, 400],
  ];
  for (const [body, status] of cases)
    assert.equal((await call(owner, "POST", "/notes", body)).status, status, JSON.stringify(body));
  assert.equal(
    (await feed(outsider, "contact", foreign)).some((a) => a.action === "note_added"),
    false,
  );
  assert.equal(
    (await feed(owner, "contact", id)).some((a) => a.action === "note_added"),
    false,
  );
  assert.deepEqual(await feed(outsider, "contact", id), [], "another workspace's feed reads as empty");
});

test("another member's assignment is told to the assignee, never one's own action, and only the recipient may touch it", async () => {
  const before = await unread(member);
  const id = await newContact(owner, "Kasimir");
  await call(owner, "PUT", `/facets/${fields.owner.id}/values`, {
    targetObjectId: id,
    targetObjectType: "contact",
    valueText: memberWu,
  });
  assert.equal(await unread(member), before + 1);
  const [latest] = await notifications(member);
  assert.equal(latest.type, "contact_assigned");
  assert.equal(latest.href, `/contacts/${id}`);
  assert.equal(latest.actorWorkspaceUserId, ownerWu);
  assert.equal(latest.read, false);

  // The member's own edit of the contact tells nobody, the member included.
  const ownerCount = await unread(owner);
  const memberCount = await unread(member);
  await call(member, "PUT", `/facets/${fields.last_name.id}/values`, {
    targetObjectId: id,
    targetObjectType: "contact",
    valueText: "Brandt",
  });
  assert.equal(await unread(owner), ownerCount);
  assert.equal(await unread(member), memberCount);

  // Someone else's notification reads as missing and stays as it was.
  for (const [method, path] of [
    ["PATCH", `/notifications/${latest.id}/read`],
    ["DELETE", `/notifications/${latest.id}`],
  ]) {
    assert.equal((await call(owner, method, path)).status, 404, `${method} ${path}`);
    assert.equal((await call(outsider, method, path)).status, 404, `${method} ${path} from another workspace`);
  }
  assert.equal(
    (await notifications(owner)).some((n) => n.id === latest.id),
    false,
  );
  assert.equal((await notifications(member)).find((n) => n.id === latest.id).read, false);

  assert.equal((await call(member, "PATCH", `/notifications/${latest.id}/read`)).status, 200);
  assert.equal(await unread(member), memberCount - 1);
  assert.equal((await call(member, "DELETE", `/notifications/${latest.id}`)).status, 200);
  assert.equal(
    (await notifications(member)).some((n) => n.id === latest.id),
    false,
  );
  assert.equal((await call(member, "DELETE", `/notifications/${latest.id}`)).status, 404, "deleted once");
});

test("mark all read clears the caller's count only; the read filter picks read or unread", async () => {
  await newContact(member, "Linnea").then((id) =>
    call(member, "PUT", `/facets/${fields.owner.id}/values`, {
      targetObjectId: id,
      targetObjectType: "contact",
      valueText: ownerWu,
    }),
  );
  const memberUnread = await unread(member);
  assert.ok((await unread(owner)) > 0, "the demo owner has unread notifications");
  assert.equal((await call(owner, "PATCH", "/notifications/read-all")).status, 200);
  assert.equal(await unread(owner), 0);
  assert.equal(await unread(member), memberUnread);
  assert.deepEqual((await call(owner, "GET", "/notifications?read=false")).body.items, []);
  assert.ok((await call(owner, "GET", "/notifications?read=true")).body.items.length > 0);
  assert.equal((await call(owner, "GET", "/notifications?read=maybe")).status, 400);
});

test("turning a kind off in one's preferences stops it; the master switch stops every kind", async () => {
  const count = await unread(member);
  const assign = async (firstName) => {
    const id = await newContact(owner, firstName);
    await call(owner, "PUT", `/facets/${fields.owner.id}/values`, {
      targetObjectId: id,
      targetObjectType: "contact",
      valueText: memberWu,
    });
  };
  assert.equal(
    (await call(member, "PATCH", "/workspace/preferences", { data: { notifyContactAssignedInApp: false } })).status,
    200,
  );
  await assign("Mira");
  assert.equal(await unread(member), count);
  await call(member, "PATCH", "/workspace/preferences", {
    data: { notifyContactAssignedInApp: true, inAppNotifications: false },
  });
  await assign("Nils");
  assert.equal(await unread(member), count);
  await call(member, "PATCH", "/workspace/preferences", { data: { inAppNotifications: true } });
  await assign("Otto");
  assert.equal(await unread(member), count + 1);
});
