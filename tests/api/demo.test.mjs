import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startService } from "../support/service.mjs";

// The demo workspace tells one story: its conversations are written from their
// contacts' records, and every record and activity carries the moment it tells of,
// all of it before the demo was seeded.
const DAY = 24 * 3600 * 1000;
let svc, owner, ws, seededAfter;
const rows = new Map(); // table -> rows of the snapshot
before(async () => {
  seededAfter = Date.now();
  svc = await startService({ apiPort: 14341, appPort: 14241 });
  owner = await svc.signIn("demo@example.com");
  ws = (await call("GET", "/auth/get-session")).body.session.activeOrganizationId;
  let tableIndex = 0,
    rowOffset = 0;
  for (;;) {
    const page = (await call("GET", `/sync/snapshot?limit=1000&tableIndex=${tableIndex}&rowOffset=${rowOffset}`)).body;
    for (const e of page.entries) {
      if (!rows.has(e.table)) rows.set(e.table, []);
      rows.get(e.table).push(e.data);
    }
    ({ nextTableIndex: tableIndex, nextRowOffset: rowOffset } = page);
    if (!page.hasMore) break;
  }
});
after(() => svc?.stop());

const call = async (method, path, body) => {
  const res = await svc.request(method, path, { cookie: owner, body });
  assert.ok(res.status < 300, `${method} ${path}: ${res.status} ${JSON.stringify(res.body)}`);
  return res;
};
const table = (name) => rows.get(name) ?? [];
const ms = (iso) => new Date(iso).getTime();

async function conversationsWithMessages() {
  const out = [];
  for (const inbox of (await call("GET", "/inboxes")).body) {
    for (const conversation of (await call("GET", `/inboxes/${inbox.id}/conversations?limit=200`)).body) {
      const messages = (await call("GET", `/conversations/${conversation.id}/messages`)).body;
      out.push({ inbox, conversation, messages });
    }
  }
  return out;
}

// Everything a reader sees of a message: its words and who it is from and to.
function wordsOf(message) {
  if (message.callMessage) return message.callMessage.transcript.map((line) => line.text).join("\n");
  if (message.smsMessage) return message.smsMessage.messageBody;
  return `${message.emailMessage.subject}\n${message.emailMessage.textBody}`;
}

test("each conversation speaks only of its own contact, from the contact's own number or address", async () => {
  const contacts = table("contact");
  const threads = await conversationsWithMessages();
  assert.ok(threads.length >= 30, `${threads.length} conversations`);
  for (const { inbox, conversation, messages } of threads) {
    const own = contacts.find((c) => c.id === conversation.contactId);
    assert.ok(own, `the contact of ${conversation.id}`);
    const ownNames = new Set([own.firstName, own.lastName].filter(Boolean));
    // Another person of the book named in the thread is the fault (a member or the agent is not).
    const strangers = contacts.flatMap((c) => [c.firstName, c.lastName]).filter((name) => name && !ownNames.has(name));
    const where = `${inbox.name} / ${own.firstName} ${own.lastName}`;
    for (const message of messages) {
      const words = wordsOf(message);
      for (const name of strangers)
        assert.doesNotMatch(words, new RegExp(`\\b${name}\\b`), `${where} names ${name}:\n${words}`);
      for (const greeting of words.matchAll(/^(?:Hi|Hello|Dear|Good morning) ([A-Z][a-z]+)\b/gm))
        assert.ok(ownNames.has(greeting[1]), `${where} greets ${greeting[1]}`);
      const inbound = message.role === "contact";
      if (message.smsMessage)
        assert.equal(message.smsMessage[inbound ? "fromNumber" : "toNumber"], own.phoneNumber, where);
      if (message.callMessage) assert.equal(message.callMessage.fromNumber, own.phoneNumber, where);
      if (message.emailMessage) {
        const e = message.emailMessage;
        assert.deepEqual(inbound ? [e.fromAddress] : e.toAddresses, [own.email], where);
      }
    }
  }
});

test("no record or activity is stamped at seeding time or after its story", () => {
  // Dates that lie ahead by nature: reminders, expiries, the next check.
  const ahead = new Set(["remindAt", "expiresAt", "nextCheckAt", "dueDate", "startTime", "endTime"]);
  const late = [];
  for (const [name, list] of rows)
    for (const row of list)
      for (const [key, value] of Object.entries(row))
        if (key.endsWith("At") && !ahead.has(key) && typeof value === "string" && ms(value) >= seededAfter)
          late.push(`${name}.${key} = ${value}`);
  assert.deepEqual(late.slice(0, 20), [], `${late.length} stamps at or after seeding`);

  // Each message's activity happened when the message did, and the record was written then too.
  const byId = new Map(
    ["channelSmsMessage", "channelEmailMessage", "channelCallMessage"].flatMap((t) => table(t).map((r) => [r.id, r])),
  );
  const messageAt = new Map(
    table("conversationMessage").map((m) => [
      m.channelSmsMessageId ?? m.channelEmailMessageId ?? m.channelCallMessageId,
      m.messageAt,
    ]),
  );
  let checked = 0;
  for (const activity of table("auditActivity")) {
    const id =
      activity.callMessageId ??
      activity.emailMessageId ??
      activity.metadata?.smsMessageId ??
      activity.metadata?.emailMessageId;
    if (!id || !byId.has(id)) continue;
    checked++;
    assert.equal(activity.occurredAt, byId.get(id).createdAt, `${activity.action} of ${id}`);
    if (messageAt.has(id)) assert.equal(activity.occurredAt, messageAt.get(id), `${activity.action} of ${id}`);
  }
  assert.ok(checked >= 40, `${checked} message activities`);
  // Nothing happens to a contact before it was added.
  const added = new Map(table("contact").map((c) => [c.id, c.createdAt]));
  const activities = new Map(table("auditActivity").map((a) => [a.id, a]));
  const contactLinks = table("auditActivityEntity").filter((l) => l.entityType === "contact");
  assert.ok(contactLinks.length >= 100, `${contactLinks.length} activities of contacts`);
  for (const link of contactLinks) {
    const activity = activities.get(link.auditActivityId);
    assert.ok(activity.occurredAt >= added.get(link.entityId), `${activity.action} on ${link.entityId}`);
  }
  // A row was last written no earlier than anything it tells of: a contact's last interaction,
  // a conversation's last message, a task's completion.
  const early = [];
  for (const [name, list] of rows)
    for (const row of list)
      for (const [key, value] of Object.entries(row))
        if (key.endsWith("At") && !ahead.has(key) && typeof value === "string" && row.updatedAt < value)
          early.push(`${name} ${row.id} updated ${row.updatedAt}, ${key} ${value}`);
  assert.deepEqual(early.slice(0, 20), [], `${early.length} rows written before their story`);
});

test("contacts were added over the months before their first conversation", () => {
  const contacts = table("contact");
  const first = new Map();
  for (const c of table("conversation"))
    if (!first.has(c.contactId) || c.createdAt < first.get(c.contactId)) first.set(c.contactId, c.createdAt);
  assert.ok(first.size >= 25, `${first.size} contacts in conversation`);
  for (const [id, at] of first) {
    const contact = contacts.find((c) => c.id === id);
    assert.ok(
      contact.createdAt <= at,
      `${contact.firstName} ${contact.lastName} added ${contact.createdAt}, wrote ${at}`,
    );
  }
  const added = contacts.map((c) => ms(c.createdAt));
  const days = new Set(added.map((t) => Math.floor(t / DAY)));
  assert.ok(Math.max(...added) - Math.min(...added) > 120 * DAY, "over some months");
  assert.ok(days.size >= contacts.length * 0.8, `${days.size} days of ${contacts.length} contacts`);
});

test("a simulated e-mail from a known contact greets and addresses them as the book holds them", async () => {
  const simulate = async (kind) =>
    (await svc.request("POST", "/dev/simulate", { body: { kind, workspaceId: ws, outcome: "respond" } })).body;
  const started = Date.now();
  const first = await simulate("inbound_email");
  const fields = (await call("GET", "/facets?targetObjectType=contact")).body;
  const field = (key) => fields.find((d) => d.key === key).id;
  await call("POST", "/facets/values/batch", {
    targetObjectType: "contact",
    targetObjectId: first.contactId,
    values: [
      { facetDefinitionId: field("first_name"), valueText: "Renata" },
      { facetDefinitionId: field("email"), valueText: "renata@example.org" },
    ],
  });
  // The simulator's new callers come round again; the sixth after this one is the same person.
  let again;
  for (let i = 0; i < 6; i++) again = await simulate(i < 5 ? "inbound_sms" : "inbound_email");
  assert.equal(again.contactId, first.contactId, "the same contact wrote again");
  const messages = (await call("GET", `/conversations/${again.conversationId}/messages`)).body;
  const [mail, reply] = messages.map((m) => m.emailMessage);
  assert.equal(mail.fromAddress, "renata@example.org");
  assert.match(mail.textBody, /\nRenata$/);
  assert.match(reply.textBody, /^Hello Renata,/);
  assert.deepEqual(reply.toAddresses, ["renata@example.org"]);
  for (const m of messages) assert.ok(ms(m.messageAt) >= started - 60_000 && ms(m.messageAt) <= Date.now());
  const told = (await call("GET", "/notifications?limit=50")).body;
  const items = Array.isArray(told) ? told : told.items;
  assert.ok(
    items.some((n) => n.relatedEntityId === again.conversationId && /^New e-mail from Renata /.test(n.title)),
    JSON.stringify(items.slice(0, 3)),
  );
});
