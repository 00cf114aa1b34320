import { describe, expect, it } from "vitest";
import { dueHintLabel, suggestionContactName, suggestionsFor, type TaskSuggestion } from "./suggested-tasks";

describe("a suggestion's contact name", () => {
  it.each([
    { first: "Ada", last: "Lovelace", name: "Ada Lovelace" },
    { first: "Ada", last: null, name: "Ada" },
    { first: null, last: "Lovelace", name: "Lovelace" },
    { first: "  ", last: "Lovelace ", name: "Lovelace" },
    { first: "", last: "", name: "Unknown contact" },
    { first: null, last: undefined, name: "Unknown contact" },
  ])("$first / $last reads $name", ({ first, last, name }) => {
    expect(suggestionContactName({ contactFirstName: first, contactLastName: last })).toBe(name);
  });
});

describe("a suggestion's due hint", () => {
  it.each([
    ["today", "Today"],
    ["tomorrow", "Tomorrow"],
    ["this_week", "This week"],
    ["next_week", "Next week"],
    ["someday", null],
    [null, null],
    ["", null],
  ])("%j is labelled %j", (hint, label) => {
    expect(dueHintLabel(hint)).toBe(label);
  });
});

describe("the suggestions a panel lists", () => {
  const list: TaskSuggestion[] = [
    { id: "ts_1", contactId: "con_a", title: "Call back" },
    { id: "ts_2", contactId: "con_b", title: "Send quote" },
    { id: "ts_3", contactId: "con_a", title: "Book visit" },
  ];
  it.each([
    { contactId: undefined, ids: ["ts_1", "ts_2", "ts_3"] },
    { contactId: "con_a", ids: ["ts_1", "ts_3"] },
    { contactId: "con_z", ids: [] },
  ])("for contact $contactId: $ids", ({ contactId, ids }) => {
    expect(suggestionsFor(list, contactId).map((s) => s.id)).toEqual(ids);
  });
  it("lists nothing before the suggestions have loaded", () => {
    expect(suggestionsFor(undefined, "con_a")).toEqual([]);
  });
});
