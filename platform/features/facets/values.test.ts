import { describe, expect, it } from "vitest";
import type { FacetDefinition } from "./types";
import { facetValuesToRecord, mapFacetValuesToPayload } from "./values";

const def = (id: string, dataType: string, configJson?: unknown): FacetDefinition => ({
  id,
  key: id,
  label: id,
  dataType,
  configJson,
  targetObjectType: "contact",
});

const text = def("text", "text");
const amount = def("amount", "currency", { currencyCode: "USD" });
const count = def("count", "number");
const vip = def("vip", "boolean");
const birthday = def("birthday", "date");
const meeting = def("meeting", "datetime");
const tags = def("tags", "multi_select", { options: [{ label: "A", value: "a" }] });
const owner = def("owner", "reference", { relatedTargetObjectType: "workspace_user", relationMode: "single" });
const team = def("team", "reference", { relatedTargetObjectType: "contact", relationMode: "multi" });
const address = def("address", "address");
const all = [text, amount, count, vip, birthday, meeting, tags, owner, team, address];

describe("facetValuesToRecord", () => {
  it("reads each type's column and leaves fields without a value out", () => {
    const record = facetValuesToRecord(
      [
        { facetDefinitionId: "text", valueText: "hello" },
        { facetDefinitionId: "amount", valueNumber: "1250.500000" },
        { facetDefinitionId: "count", valueNumber: 0 },
        { facetDefinitionId: "vip", valueBoolean: false },
        { facetDefinitionId: "birthday", valueDate: "2026-03-05" },
        { facetDefinitionId: "meeting", valueDateTime: new Date("2026-03-05T14:30:00Z") },
        { facetDefinitionId: "tags", valueTextArray: ["a", "b"] },
        { facetDefinitionId: "owner", valueText: "wu_1" },
        { facetDefinitionId: "team", valueTextArray: ["con_1"] },
        { facetDefinitionId: "address", valueText: null, valueJson: { street: "1 Main St", city: "Springfield" } },
        { facetDefinitionId: "unknown", valueText: "ignored" },
      ],
      all,
    );
    expect(record).toEqual({
      text: "hello",
      amount: 1250.5,
      count: 0,
      vip: false,
      birthday: "2026-03-05",
      meeting: "2026-03-05T14:30:00.000Z",
      tags: ["a", "b"],
      owner: "wu_1",
      team: ["con_1"],
      address: "1 Main St, Springfield",
    });
    expect(facetValuesToRecord([{ facetDefinitionId: "text", valueText: null }], all)).toEqual({});
  });

  it("a day that arrives as a date keeps its calendar day", () => {
    const record = facetValuesToRecord(
      [{ facetDefinitionId: "birthday", valueDate: new Date("2026-03-05T00:00:00Z") }],
      [birthday],
    );
    expect(record.birthday).toBe("2026-03-05");
  });
});

describe("mapFacetValuesToPayload", () => {
  it.each([
    [
      "clears a field that had a value",
      { text: "" },
      { text: "old" },
      [{ facetDefinitionId: "text", valueText: null }],
    ],
    [
      "clears a list that had items",
      { tags: [] },
      { tags: ["a"] },
      [{ facetDefinitionId: "tags", valueTextArray: null }],
    ],
    ["skips an empty field that was empty", { text: "   " }, {}, []],
    ["skips without a previous record", { text: "" }, undefined, []],
    [
      "resends an unchanged value",
      { text: "same" },
      { text: "same" },
      [{ facetDefinitionId: "text", valueText: "same" }],
    ],
    ["sends false", { vip: false }, {}, [{ facetDefinitionId: "vip", valueBoolean: false }]],
    ["sends true after false", { vip: true }, { vip: false }, [{ facetDefinitionId: "vip", valueBoolean: true }]],
    ["sends 0", { count: 0 }, {}, [{ facetDefinitionId: "count", valueNumber: 0 }]],
    [
      "numbers typed as text become numbers",
      { amount: "12.5" },
      {},
      [{ facetDefinitionId: "amount", valueNumber: 12.5 }],
    ],
    ["a cleared number is null", { amount: null }, { amount: 3 }, [{ facetDefinitionId: "amount", valueNumber: null }]],
    ["single reference as text", { owner: "wu_2" }, {}, [{ facetDefinitionId: "owner", valueText: "wu_2" }]],
    ["multi reference as list", { team: ["con_1"] }, {}, [{ facetDefinitionId: "team", valueTextArray: ["con_1"] }]],
    ["a day", { birthday: "2026-01-02" }, {}, [{ facetDefinitionId: "birthday", valueDate: "2026-01-02" }]],
    [
      "a local date and time",
      { meeting: "2026-01-02T09:30" },
      {},
      [{ facetDefinitionId: "meeting", valueDateTime: "2026-01-02T09:30" }],
    ],
  ])("%s", (_name, values, previous, items) => {
    expect(mapFacetValuesToPayload(all, values, previous)).toEqual(items);
  });

  it("sends lists as copies, so later edits cannot change what was sent", () => {
    const values = { tags: ["a"] };
    const [item] = mapFacetValuesToPayload([tags], values);
    values.tags.push("b");
    expect(item!.valueTextArray).toEqual(["a"]);
  });
});
