// What the service must never let through: a send to a blocked address in
// another spelling, a saved document that reads back empty, and a field edit
// made from an older copy that drops what others saved since.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { startService } from "../support/service.mjs";

let svc, owner, member, support, sales, fields, workspaceId;
before(async () => {
  svc = await startService({ apiPort: 14425, appPort: 14225 });
  owner = await svc.signIn("demo@example.com");
  member = await svc.signIn("member@example.com");
  const inboxes = (await call(owner, "GET", "/inboxes")).body;
  support = inboxes.find((i) => i.name === "Support");
  sales = inboxes.find((i) => i.name === "Sales");
  fields = (await call(owner, "GET", "/facets?targetObjectType=contact")).body;
  workspaceId = (await call(owner, "GET", "/auth/get-session")).body.session.activeOrganizationId;
});
after(() => svc?.stop());

const call = (cookie, method, path, body) => svc.request(method, path, { cookie, body });
const ok = async (cookie, method, path, body) => {
  const res = await call(cookie, method, path, body);
  assert.equal(res.status, 200, `${method} ${path}: ${JSON.stringify(res.body)}`);
  return res.body;
};
const simulate = (kind, inboxId) =>
  ok(undefined, "POST", "/dev/simulate", { kind, workspaceId, inboxId, outcome: "respond" });
const field = (key) => fields.find((d) => d.key === key);
const setText = (contactId, key, valueText) =>
  ok(owner, "POST", "/facets/values/batch", {
    targetObjectType: "contact",
    targetObjectId: contactId,
    values: [{ facetDefinitionId: field(key).id, valueText }],
  });
const reply = (inbox, sim, channelType) =>
  call(owner, "POST", `/inboxes/${inbox.id}/conversations/${sim.conversationId}/reply`, {
    channelType,
    message: "Hello",
  });
const messageCount = async (conversationId) =>
  (await ok(owner, "GET", `/conversations/${conversationId}/messages`)).length;

describe("the block list", () => {
  test("a reply to a blocked address is refused whichever spelling the contact's field holds", async () => {
    await ok(owner, "POST", "/channels/suppressions", { channelType: "phone", identifier: "+15125550142" });
    await ok(owner, "POST", "/channels/suppressions", { channelType: "email", identifier: "jane.doe@example.com" });
    const text = await simulate("inbound_sms", support.id);
    const mail = await simulate("inbound_email", sales.id);

    const cases = [
      // channel, field, spelling, the stored value, the answer
      ["sms", "phone", "(512) 555-0142", "+15125550142", 403],
      ["sms", "phone", "512.555.0142", "+15125550142", 403],
      ["sms", "phone", "5125550142", "+15125550142", 403],
      ["sms", "phone", "1 512 555 0142", "+15125550142", 403],
      ["sms", "phone", "+1 512 555 0142 ext. 9", "+15125550142", 403],
      ["sms", "phone", "00 1 512 555 0142", "+15125550142", 403],
      ["sms", "phone", "+1512555", "+1512555", 422], // still being typed: kept, never sent to
      ["email", "email", "jane.doe@example.com.", "jane.doe@example.com", 403],
      ["email", "email", "<jane.doe@example.com>", "jane.doe@example.com", 403],
      ["email", "email", "Jane Doe <jane.doe@Example.COM>", "jane.doe@example.com", 403],
      ["email", "email", "jane.doe@example.com\u00a0", "jane.doe@example.com", 403],
      ["email", "email", "JANE.DOE@EXAMPLE.COM", "JANE.DOE@example.com", 403],
      ["email", "email", "jane.doe@", "jane.doe@", 422],
    ];
    for (const [channelType, key, spelling, stored, status] of cases) {
      const sim = channelType === "sms" ? text : mail;
      const inbox = channelType === "sms" ? support : sales;
      const [value] = await setText(sim.contactId, key, spelling);
      assert.equal(value.valueText, stored, spelling);
      const before = await messageCount(sim.conversationId);
      const res = await reply(inbox, sim, channelType);
      assert.equal(res.status, status, `${spelling}: ${JSON.stringify(res.body)}`);
      assert.equal(res.body.code, status === 403 ? "CONTACT_BLOCKED" : "ADDRESS_UNUSABLE");
      assert.equal(await messageCount(sim.conversationId), before, `nothing sent to ${spelling}`);
    }
    await setText(text.contactId, "phone", "(512) 555");
    const unusable = await reply(support, text, "sms");
    assert.equal(unusable.status, 422);
    assert.match(unusable.body.message, /"\(512\) 555" is too short to be a phone number, so nothing was sent/);

    // Another spelling of an address the list holds is the same entry.
    const again = await call(owner, "POST", "/channels/suppressions", {
      channelType: "phone",
      identifier: "(512) 555-0142",
    });
    assert.equal(again.status, 409);
    // A number the list does not hold goes out, to its international form.
    await setText(text.contactId, "phone", "(512) 555-0143");
    const sent = await reply(support, text, "sms");
    assert.equal(sent.status, 200, JSON.stringify(sent.body));
    assert.equal(sent.body.smsMessage.toNumber, "+15125550143");
  });

  test("the simulated agent does not answer a blocked sender", async () => {
    // The asked rounds cycle through six callers; block them all in one spelling
    // each, the inbound side arrives in another.
    const senders = [
      ["+1 512-555-0147", "Jordan.Reyes@EXAMPLE.net"],
      ["(512) 555-0182", "priya.n@example.org."],
      ["5125550119", "<sam.whitfield@example.com>"],
      ["1 512 555 0163", "Lena <lena.okafor@example.net>"],
      ["512.555.0171", "tomas.lindqvist@example.com"],
      ["+15125550175", "aisha.bello@example.org"],
    ];
    for (const [phone, email] of senders) {
      await ok(owner, "POST", "/channels/suppressions", { channelType: "phone", identifier: phone });
      await ok(owner, "POST", "/channels/suppressions", { channelType: "email", identifier: email });
    }
    for (const [kind, inbox, replyKey] of [
      ["inbound_sms", support, "replySmsMessageId"],
      ["inbound_email", sales, "replyEmailMessageId"],
    ]) {
      const sim = await simulate(kind, inbox.id);
      assert.equal(sim[replyKey], undefined, `${kind} was answered`);
      assert.equal(await messageCount(sim.conversationId), 1);
    }
  });
});

// Lists nested `levels` deep around one text.
const nested = (levels) => {
  let v = "core";
  for (let i = 0; i < levels; i += 1) v = [v];
  return v;
};

describe("stored documents", () => {
  test("a document nested as deeply as a request may carry reads back as it was saved", async () => {
    const filters = (levels) => [{ facetDefinitionId: field("type").id, operator: "eq", value: nested(levels) }];
    const view = await ok(owner, "POST", "/views", {
      name: "Deep",
      targetObjectType: "contact",
      filtersJson: filters(31),
      displayJson: { layout: "table", columns: [] },
    });
    const listed = (await ok(owner, "GET", "/views?targetObjectType=contact")).find((v) => v.id === view.id);
    assert.deepEqual(listed.filtersJson, filters(31));
    // The body, the list and the filter take three levels of the limit's 64.
    const deepest = await ok(owner, "PATCH", `/views/${view.id}`, {
      filterLogic: "and",
      filtersJson: filters(61),
      displayJson: { layout: "table", columns: [] },
    });
    assert.deepEqual(deepest.filtersJson, filters(61));
    const tooDeep = await call(owner, "PATCH", `/views/${view.id}`, {
      filterLogic: "and",
      filtersJson: filters(62),
      displayJson: { layout: "table", columns: [] },
    });
    assert.equal(tooDeep.status, 400);
    assert.match(tooDeep.body.message, /nested too deeply \(at most 64 levels/);
    const kept = (await ok(owner, "GET", "/views?targetObjectType=contact")).find((v) => v.id === view.id);
    assert.deepEqual(kept.filtersJson, filters(61), "a refused change leaves the view as it was");

    await ok(member, "PATCH", "/workspace/preferences", { data: { homeView: "contacts" } });
    await ok(member, "PATCH", "/workspace/preferences", { data: { tableLayout: nested(32) } });
    const mine = await ok(member, "GET", "/workspace/preferences");
    assert.equal(mine.homeView, "contacts", "the rest of the document survives a deep key");
    assert.deepEqual(mine.tableLayout, nested(32));

    const limit = { globalContactLimitEnabled: true, globalContactLimit: 5, globalContactLimitFrequency: "week" };
    await ok(owner, "PATCH", "/workspace/preferences/defaults", { data: { ...limit, tableLayout: nested(40) } });
    try {
      const defaults = (await ok(owner, "GET", "/workspace/preferences/defaults")).data;
      assert.equal(defaults.globalContactLimitEnabled, true, "the contact limit is still in force");
      assert.deepEqual(defaults.tableLayout, nested(40));
    } finally {
      await ok(owner, "PATCH", "/workspace/preferences/defaults", {
        data: { globalContactLimitEnabled: false, tableLayout: null },
      });
    }
  });
});

describe("field edits", () => {
  test("an edit made from an older version of a field, or one dropping an option in use, is refused", async () => {
    const tier = await ok(owner, "POST", "/facets", {
      key: "tier_stale",
      label: "Tier",
      dataType: "single_select",
      targetObjectType: "contact",
      configJson: {
        options: [
          { label: "Alpha", value: "alpha" },
          { label: "Beta", value: "beta" },
        ],
      },
    });
    const options = (...pairs) => ({ options: pairs.map(([label, value]) => ({ label, value })) });
    const edit = (body) => call(owner, "PATCH", `/facets/${tier.id}`, body);

    // Editor A renames Alpha to Zeta and a contact takes it.
    const renamed = await ok(owner, "PATCH", `/facets/${tier.id}`, {
      syncVersion: tier.syncVersion,
      configJson: options(["Zeta", "zeta"], ["Beta", "beta"]),
    });
    const { contactId } = await simulate("inbound_sms", support.id);
    await ok(owner, "POST", "/facets/values/batch", {
      targetObjectType: "contact",
      targetObjectId: contactId,
      values: [{ facetDefinitionId: tier.id, valueText: "zeta" }],
    });

    // Editor B saves a reorder of the list as it was when the dialog opened.
    const stale = await edit({
      syncVersion: tier.syncVersion,
      configJson: options(["Beta", "beta"], ["Alpha", "alpha"]),
    });
    assert.equal(stale.status, 409);
    assert.equal(stale.body.code, "FIELD_CHANGED");
    assert.match(stale.body.message, /changed this field since you opened it/);

    // From the current version, dropping the held option still needs the explicit word.
    const dropping = { syncVersion: renamed.syncVersion, configJson: options(["Beta", "beta"], ["Alpha", "alpha"]) };
    const inUse = await edit(dropping);
    assert.equal(inUse.status, 409);
    assert.equal(inUse.body.code, "OPTION_IN_USE");
    assert.match(inUse.body.message, /"Zeta" \(1 record\)/);
    const current = (await ok(owner, "GET", "/facets?targetObjectType=contact")).find((d) => d.id === tier.id);
    assert.deepEqual(
      current.configJson.options.map((o) => o.value),
      ["zeta", "beta"],
      "neither refused edit changed the field",
    );
    assert.equal(current.syncVersion, renamed.syncVersion);

    const missing = await edit({ configJson: options(["Zeta", "zeta"], ["Beta", "beta"], ["Gamma", "gamma"]) });
    assert.equal(missing.status, 400, "options change only with the version they were made from");
    assert.equal((await edit({ label: "Tier level" })).status, 200, "a label alone needs no version");

    // Two reorders from one version: one wins, the other is told.
    const latest = (await ok(owner, "GET", "/facets?targetObjectType=contact")).find((d) => d.id === tier.id);
    const reorder = (pairs) => edit({ syncVersion: latest.syncVersion, configJson: options(...pairs) });
    const answers = await Promise.all([
      reorder([
        ["Beta", "beta"],
        ["Zeta", "zeta"],
      ]),
      reorder([
        ["Zeta", "zeta"],
        ["Beta", "beta"],
        ["Gamma", "gamma"],
      ]),
    ]);
    assert.deepEqual(answers.map((a) => a.status).sort(), [200, 409]);

    const explicit = await ok(owner, "PATCH", `/facets/${tier.id}`, {
      ...dropping,
      syncVersion: answers.find((a) => a.status === 200).body.syncVersion,
      removeOptionsInUse: true,
    });
    assert.deepEqual(
      explicit.configJson.options.map((o) => o.value),
      ["beta", "alpha"],
    );
  });

  test("a multi-select option held inside a list of values counts as in use", async () => {
    const tags = await ok(owner, "POST", "/facets", {
      key: "tags_in_use",
      label: "Tags",
      dataType: "multi_select",
      targetObjectType: "contact",
      configJson: {
        options: [
          { label: "Red", value: "red" },
          { label: "Blue", value: "blue" },
        ],
      },
    });
    const { contactId } = await simulate("inbound_sms", support.id);
    await ok(owner, "POST", "/facets/values/batch", {
      targetObjectType: "contact",
      targetObjectId: contactId,
      values: [{ facetDefinitionId: tags.id, valueTextArray: ["red", "blue"] }],
    });
    const res = await call(owner, "PATCH", `/facets/${tags.id}`, {
      syncVersion: tags.syncVersion,
      configJson: {
        options: [
          { label: "Red", value: "red" },
          { label: "Navy", value: "navy" },
        ],
      },
    });
    assert.equal(res.status, 409);
    assert.match(res.body.message, /"Blue" \(1 record\)/);
  });
});
