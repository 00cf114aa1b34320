// Fields (facets), their values and the AI's suggestions, as the screens use them.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { startService } from "../support/service.mjs";

let svc, owner, member, operator, workspaceId, otherWorkspaceId;
const call = async (cookie, method, path, body) => svc.request(method, path, { cookie, body });
const ok = async (cookie, method, path, body) => {
  const res = await call(cookie, method, path, body);
  assert.equal(res.status, 200, `${method} ${path}: ${JSON.stringify(res.body)}`);
  return res.body;
};
const simulateSuggestion = (ws) =>
  svc.request("POST", "/dev/simulate", { body: { kind: "ai_suggestion", workspaceId: ws } }).then((r) => r.body);
const definitions = (cookie, query = "") => ok(cookie, "GET", `/facets${query}`);
const byKey = async (cookie, target, key) =>
  (await definitions(cookie, `?targetObjectType=${target}&includeArchived=true`)).find((d) => d.key === key);
const valuesOf = async (cookie, path) =>
  Object.fromEntries((await ok(cookie, "GET", path)).facetValues.map((v) => [v.facetDefinitionId, v]));

before(async () => {
  svc = await startService({ apiPort: 14320, appPort: 14220 });
  owner = await svc.signIn("demo@example.com");
  member = await svc.signIn("member@example.com");
  operator = await svc.signIn("operator@example.com");
  workspaceId = (await ok(owner, "GET", "/auth/get-session")).session.activeOrganizationId;
  const created = await ok(operator, "POST", "/auth/organization/create", {
    name: "Other Clinic",
    slug: "other-clinic",
  });
  otherWorkspaceId = created.id;
  await ok(operator, "POST", "/auth/organization/set-active", { organizationId: otherWorkspaceId });
});
after(() => svc?.stop());

describe("field definitions", () => {
  test("a workspace made through the organization API has the thirteen built-in fields", async () => {
    const defs = await definitions(operator, "?includeArchived=true");
    assert.equal(defs.length, 13);
    assert.ok(defs.every((d) => d.createdBySystem && d.workspaceId === otherWorkspaceId));
    const type = defs.find((d) => d.key === "type" && d.targetObjectType === "contact");
    assert.deepEqual(
      type.configJson.options.map((o) => [o.color, o.label, o.order, o.value]),
      [
        ["amber", "Lead", 1, "lead"],
        ["blue", "Customer", 2, "customer"],
        ["red", "Churned", 3, "churned"],
      ],
    );
    const phone = defs.find((d) => d.key === "phone");
    assert.deepEqual(
      [phone.storage, phone.columnName, phone.dataType, phone.version],
      ["static_field", "phoneNumber", "telephone", 2],
    );
  });

  test("creating refuses what breaks the invariants, with a message", async () => {
    const base = { key: "shoe_size", label: "Shoe size", dataType: "number", targetObjectType: "contact" };
    const cases = [
      [{ ...base, key: "Shoe Size" }, 400, /lowercase letters/],
      [{ ...base, label: "   " }, 400, /Field name is required/],
      [{ ...base, label: "x".repeat(201) }, 400, /too long/],
      [{ ...base, dataType: "json" }, 400, /valid type/],
      [{ ...base, targetObjectType: "account" }, 400, /contact or opportunity/],
      [{ ...base, dataType: "single_select", configJson: { options: [] } }, 400, /At least one option/],
      [{ ...base, dataType: "currency", configJson: { currencyCode: "EUR" } }, 400, /USD or CAD/],
      [
        { ...base, dataType: "reference", configJson: { relatedTargetObjectType: "contact", relationMode: "single" } },
        400,
        /cannot reference itself/,
      ],
      [{ ...base, key: "first_name" }, 409, /similar name already exists/],
      [{ ...base, embedding: [] }, 400, /Unknown field: embedding/],
    ];
    for (const [body, status, message] of cases) {
      const res = await call(owner, "POST", "/facets", body);
      assert.equal(res.status, status, JSON.stringify(body).slice(0, 120));
      assert.match(res.body.message, message);
    }
    const made = await ok(owner, "POST", "/facets", { ...base, label: "  Shoe size ", description: "  " });
    assert.deepEqual(
      [made.label, made.description, made.storage, made.status, made.createdBySystem],
      ["Shoe size", null, "facet_value", "active", false],
    );
    // The key stays taken once the field is archived; other workspaces have their own keys.
    await ok(owner, "PATCH", `/facets/${made.id}`, { status: "archived" });
    assert.equal((await call(owner, "POST", "/facets", base)).status, 409);
    assert.equal((await call(operator, "POST", "/facets", base)).status, 200);
    assert.ok(
      !(await definitions(owner, "?targetObjectType=contact")).some((d) => d.id === made.id),
      "archived ones are left out",
    );
    assert.ok((await definitions(owner, "?includeArchived=true")).some((d) => d.id === made.id));
  });

  test("editing and archiving follow the rules of built-in, archived and select fields", async () => {
    const tier = await ok(owner, "POST", "/facets", {
      key: "tier",
      label: "Tier",
      dataType: "single_select",
      targetObjectType: "contact",
      configJson: {
        options: [
          { label: "Gold", value: "gold", color: "amber" },
          { label: "Silver", value: "silver" },
        ],
      },
    });
    const firstName = await byKey(owner, "contact", "first_name");
    const type = await byKey(owner, "contact", "type");
    const cases = [
      [firstName.id, { status: "archived" }, 403, /System fields cannot be archived/],
      [type.id, { status: "archived" }, 403, /System fields cannot be archived/],
      [firstName.id, { label: "Given name" }, 403, /cannot be edited/],
      [tier.id, { status: "archived", label: "X" }, 400, /on its own/],
      [tier.id, { status: "gone" }, 400, /active or archived/],
      [tier.id, { dataType: "text" }, 400, /Unknown field: dataType/],
      [
        tier.id,
        { syncVersion: tier.syncVersion, configJson: { options: [{ label: "Gold", value: "gold" }] } },
        400,
        /cannot be removed/,
      ],
      [
        tier.id,
        {
          syncVersion: tier.syncVersion,
          configJson: {
            options: [
              { label: "Gold", value: "gold" },
              { label: "gold", value: "g2" },
            ],
          },
        },
        400,
        /Duplicate option name/,
      ],
      ["fd_missing", { label: "X" }, 404, /Field not found/],
    ];
    for (const [id, body, status, message] of cases) {
      const res = await call(owner, "PATCH", `/facets/${id}`, body);
      assert.equal(res.status, status, JSON.stringify(body));
      assert.match(res.body.message, message);
    }
    // Options may grow, be relabelled and recoloured; the built-in Type field takes new options too.
    const grown = await ok(owner, "PATCH", `/facets/${tier.id}`, {
      syncVersion: tier.syncVersion,
      label: " Loyalty tier ",
      description: "How often they come",
      configJson: {
        options: [
          { label: "Gold", value: "gold", color: "blue" },
          { label: "Silver+", value: "silver" },
          { label: "Bronze", value: "bronze" },
        ],
      },
    });
    assert.equal(grown.label, "Loyalty tier");
    assert.equal(grown.configJson.options.length, 3);
    await ok(owner, "PATCH", `/facets/${type.id}`, {
      syncVersion: type.syncVersion,
      configJson: { options: [...type.configJson.options, { label: "Partner", value: "partner", color: "teal" }] },
    });
    await ok(owner, "PATCH", `/facets/${tier.id}`, { status: "archived" });
    const archivedEdit = await call(owner, "PATCH", `/facets/${tier.id}`, { label: "Tier" });
    assert.equal(archivedEdit.status, 409);
    assert.match(archivedEdit.body.message, /Unarchive this field before editing/);
    assert.equal((await ok(owner, "PATCH", `/facets/${tier.id}`, { status: "active" })).status, "active");
    // Another workspace's field is not found.
    assert.equal((await call(operator, "PATCH", `/facets/${tier.id}`, { label: "Mine" })).status, 404);
  });
});

describe("field values", () => {
  test("a batch writes built-in fields into the record and custom ones beside it, and the record payload shows both", async () => {
    const { contactId } = await simulateSuggestion(workspaceId);
    const first = await byKey(owner, "contact", "first_name");
    const ownerField = await byKey(owner, "contact", "owner");
    const lastInteraction = await byKey(owner, "contact", "last_interaction");
    const users = await ok(owner, "GET", "/workspace/users");
    const memberWu = users.find((u) => u.email === "member@example.com").id;
    const visits = await ok(owner, "POST", "/facets", {
      key: "visits",
      label: "Visits",
      dataType: "number",
      targetObjectType: "contact",
    });
    const when = await ok(owner, "POST", "/facets", {
      key: "next_visit",
      label: "Next visit",
      dataType: "datetime",
      targetObjectType: "contact",
    });
    const address = await ok(owner, "POST", "/facets", {
      key: "home",
      label: "Home",
      dataType: "address",
      targetObjectType: "contact",
    });

    const stored = await ok(member, "POST", "/facets/values/batch", {
      targetObjectId: contactId,
      targetObjectType: "contact",
      values: [
        { facetDefinitionId: first.id, valueText: "Jo" },
        { facetDefinitionId: ownerField.id, valueText: memberWu },
        { facetDefinitionId: visits.id, valueNumber: 3 },
        { facetDefinitionId: when.id, valueDateTime: "2027-01-31T09:30" },
        { facetDefinitionId: address.id, valueText: "12 Elm St, Austin" },
      ],
    });
    assert.equal(stored.length, 5);
    const contact = await ok(owner, "GET", `/contacts/${contactId}`);
    assert.equal(contact.firstName, "Jo");
    assert.equal(contact.ownerWorkspaceUserId, memberWu);
    const values = Object.fromEntries(contact.facetValues.map((v) => [v.facetDefinitionId, v]));
    assert.equal(values[first.id].valueText, "Jo");
    assert.equal(values[ownerField.id].valueText, memberWu);
    assert.equal(values[visits.id].valueNumber, 3);
    assert.equal(values[when.id].valueDateTime, "2027-01-31T09:30:00.000Z");
    assert.deepEqual(
      [values[address.id].valueText, values[address.id].valueJson],
      ["12 Elm St, Austin", { street: "12 Elm St, Austin" }],
    );
    assert.ok(
      !(lastInteraction.id in values) || values[lastInteraction.id].valueDateTime,
      "an empty column gives no value",
    );

    // PUT writes one value with the same keys; null clears it.
    const put = await ok(owner, "PUT", `/facets/${visits.id}/values`, {
      targetObjectId: contactId,
      targetObjectType: "contact",
      valueNumber: 4,
    });
    assert.equal(put.valueNumber, 4);
    assert.equal(
      await ok(owner, "PUT", `/facets/${visits.id}/values`, {
        targetObjectId: contactId,
        targetObjectType: "contact",
        valueNumber: null,
      }),
      null,
    );
    assert.ok(!(visits.id in (await valuesOf(owner, `/contacts/${contactId}`))));
  });

  test("one bad value refuses the whole batch and nothing is written", async () => {
    const { contactId } = await simulateSuggestion(workspaceId);
    const first = await byKey(owner, "contact", "first_name");
    const source = await byKey(owner, "contact", "source");
    const type = await byKey(owner, "contact", "type");
    const dob = await byKey(owner, "contact", "date_of_birth");
    // The suggestion's deferred work (the contact's summary) must land before the log head is taken.
    const logBefore = await svc.settled(owner);
    const before = await ok(owner, "GET", `/contacts/${contactId}`);
    const company = await byKey(owner, "contact", "company");
    const last = await byKey(owner, "contact", "last_name");
    const good = [
      { facetDefinitionId: first.id, valueText: "Changed" },
      { facetDefinitionId: company.id, valueText: "Acme" },
    ];
    const bad = [
      [{ facetDefinitionId: type.id, valueText: "vip" }, 400, /no option "vip"/],
      [{ facetDefinitionId: dob.id, valueDate: "31/01/1990" }, 400, /yyyy-MM-dd/],
      [{ facetDefinitionId: dob.id, valueText: "1990-01-31" }, 400, /takes valueDate, not valueText/],
      [{ facetDefinitionId: dob.id, valueDate: "1990-01-31", valueNumber: 1 }, 400, /exactly one of/],
      [{ facetDefinitionId: first.id, valueText: "Again" }, 400, /named twice/],
      [{ facetDefinitionId: source.id, valueText: "Website" }, 403, /cannot be changed/],
      [{ facetDefinitionId: "fd_nope", valueText: "x" }, 404, /Field not found/],
      [{ facetDefinitionId: last.id, valueText: "x".repeat(10001) }, 400, /too long/],
    ];
    for (const [item, status, message] of bad) {
      const res = await call(owner, "POST", "/facets/values/batch", {
        targetObjectId: contactId,
        targetObjectType: "contact",
        values: [...good, item],
      });
      assert.equal(res.status, status, JSON.stringify(item).slice(0, 100));
      assert.match(res.body.message, message);
    }
    const missing = await call(owner, "POST", "/facets/values/batch", {
      targetObjectId: "ct_nope",
      targetObjectType: "contact",
      values: good,
    });
    assert.deepEqual([missing.status, missing.body.message], [404, "Contact not found."]);
    assert.deepEqual(
      await ok(owner, "GET", `/contacts/${contactId}`),
      before,
      "the contact and its values are unchanged",
    );
    assert.equal(await svc.logHead(owner), logBefore, "nothing reached the change log");
  });

  test("records, fields and references of another workspace are out of reach", async () => {
    const mine = await simulateSuggestion(workspaceId);
    const theirs = await simulateSuggestion(otherWorkspaceId);
    const myOwnerField = await byKey(owner, "contact", "owner");
    const myTherapist = await byKey(owner, "contact", "preferred_therapist");
    const theirType = await byKey(operator, "contact", "type");
    const theirUser = (await ok(operator, "GET", "/workspace/users"))[0].id;
    const partner = await ok(owner, "POST", "/facets", {
      key: "related_deal",
      label: "Related deal",
      dataType: "reference",
      targetObjectType: "contact",
      configJson: { relatedTargetObjectType: "opportunity", relationMode: "multi" },
    });
    const cases = [
      [owner, "GET", `/contacts/${theirs.contactId}`, undefined, 404, /^Contact not found\.$/],
      [owner, "GET", `/opportunities/opp_nope`, undefined, 404, /^Opportunity not found\.$/],
      [
        owner,
        "POST",
        "/facets/values/batch",
        {
          targetObjectId: mine.contactId,
          targetObjectType: "contact",
          values: [{ facetDefinitionId: myOwnerField.id, valueText: theirUser }],
        },
        400,
        /no member/,
      ],
      [
        owner,
        "POST",
        "/facets/values/batch",
        {
          targetObjectId: mine.contactId,
          targetObjectType: "contact",
          values: [{ facetDefinitionId: myTherapist.id, valueText: theirUser }],
        },
        400,
        /no member/,
      ],
      [
        owner,
        "POST",
        "/facets/values/batch",
        {
          targetObjectId: mine.contactId,
          targetObjectType: "contact",
          values: [{ facetDefinitionId: partner.id, valueTextArray: [theirs.contactId] }],
        },
        400,
        /no opportunity/,
      ],
      [
        owner,
        "POST",
        "/facets/values/batch",
        { targetObjectId: theirs.contactId, targetObjectType: "contact", values: [] },
        404,
        /Contact not found/,
      ],
      [
        owner,
        "POST",
        "/facets/values/batch",
        {
          targetObjectId: mine.contactId,
          targetObjectType: "contact",
          values: [{ facetDefinitionId: theirType.id, valueText: "lead" }],
        },
        404,
        /Field not found/,
      ],
      [
        owner,
        "POST",
        `/facets/suggestions/${theirs.facetSuggestionId}/approve`,
        undefined,
        404,
        /Suggestion not found/,
      ],
      [owner, "POST", `/facets/suggestions/${theirs.facetSuggestionId}/reject`, {}, 404, /Suggestion not found/],
    ];
    for (const [cookie, method, path, body, status, message] of cases) {
      const res = await call(cookie, method, path, body);
      assert.equal(res.status, status, `${method} ${path} ${JSON.stringify(body ?? "").slice(0, 150)}`);
      assert.match(res.body.message, message);
    }
    assert.deepEqual(
      await ok(owner, "GET", `/facets/suggestions?targetObjectId=${theirs.contactId}&targetObjectType=contact`),
      [],
    );
    assert.equal(
      (await ok(operator, "GET", `/facets/suggestions?targetObjectId=${theirs.contactId}&targetObjectType=contact`))
        .length,
      1,
    );
  });
});

describe("suggestions", () => {
  test("approving writes the suggested value and takes it off the pending list; rejecting only takes it off", async () => {
    const applied = await simulateSuggestion(workspaceId);
    const dismissed = await simulateSuggestion(workspaceId);
    const type = await byKey(owner, "contact", "type");
    const pending = await ok(
      member,
      "GET",
      `/facets/suggestions?targetObjectId=${applied.contactId}&targetObjectType=contact`,
    );
    const suggestion = pending.find((s) => s.id === applied.facetSuggestionId);
    assert.equal(suggestion.status, "pending");
    assert.equal(suggestion.facetDefinition.id, type.id, "each suggestion embeds its definition");

    const approved = await ok(member, "POST", `/facets/suggestions/${applied.facetSuggestionId}/approve`);
    assert.equal(approved.status, "approved");
    assert.equal((await valuesOf(owner, `/contacts/${applied.contactId}`))[type.id].valueText, "customer");
    const again = await call(member, "POST", `/facets/suggestions/${applied.facetSuggestionId}/approve`, {});
    assert.deepEqual([again.status, again.body.message], [409, "This suggestion was already approved."]);

    const before = await valuesOf(owner, `/contacts/${dismissed.contactId}`);
    assert.equal(
      (await ok(member, "POST", `/facets/suggestions/${dismissed.facetSuggestionId}/reject`, {})).status,
      "rejected",
    );
    assert.deepEqual(await valuesOf(owner, `/contacts/${dismissed.contactId}`), before);
    for (const s of [applied, dismissed]) {
      const list = await ok(
        member,
        "GET",
        `/facets/suggestions?targetObjectId=${s.contactId}&targetObjectType=contact`,
      );
      assert.ok(!list.some((x) => x.id === s.facetSuggestionId));
    }
    assert.equal((await call(member, "GET", "/facets/suggestions?targetObjectType=contact")).status, 400);
  });

  test("the demo workspace has coloured options, dates, currencies, member references and pending suggestions", async () => {
    const defs = await definitions(owner, "?targetObjectType=contact");
    const custom = defs.filter((d) => !d.createdBySystem);
    const select = custom.find((d) => d.dataType === "single_select");
    assert.ok(select.configJson.options.every((o) => o.color));
    assert.ok(custom.some((d) => d.dataType === "date"));
    assert.ok(custom.some((d) => d.dataType === "currency"));
    const therapist = custom.find(
      (d) => d.dataType === "reference" && d.configJson.relatedTargetObjectType === "workspace_user",
    );
    assert.ok(therapist);
    const contacts = new Set();
    for (let cursor = 0; ;) {
      const page = await ok(owner, "GET", `/sync?cursor=${cursor}&limit=1000`);
      for (const e of page.entries) if (e.table === "contact") contacts.add(e.rowId);
      cursor = page.cursor;
      if (!page.hasMore) break;
    }
    let withValues = 0,
      suggested = 0;
    for (const id of contacts) {
      const values = await valuesOf(owner, `/contacts/${id}`);
      if (values[select.id] && values[therapist.id]) withValues++;
      suggested += (await ok(owner, "GET", `/facets/suggestions?targetObjectId=${id}&targetObjectType=contact`)).length;
    }
    assert.ok(withValues >= 10, `${withValues} contacts have the select and member reference set`);
    assert.ok(suggested >= 3, `${suggested} pending suggestions`);
  });
});
