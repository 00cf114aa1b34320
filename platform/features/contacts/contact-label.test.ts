import { describe, expect, it } from "vitest";
import { resolveContactLabel } from "./contact-label";

const definitions = [
  { id: "fd_first", key: "first_name" },
  { id: "fd_last", key: "last_name" },
  { id: "fd_email", key: "email" },
  { id: "fd_phone", key: "phone" },
  { id: "fd_company", key: "company" },
];

type Texts = Partial<Record<"first" | "last" | "email" | "phone" | "company", string | null>>;
const values = (texts: Texts) =>
  Object.entries(texts).map(([key, valueText]) => ({ facetDefinitionId: `fd_${key}`, valueText }));

describe("resolveContactLabel", () => {
  it.each<[string, Texts, string | undefined, string]>([
    [
      "first and last name, one space between",
      { first: "Ada", last: "Lovelace", email: "ada@example.com" },
      "ct_1",
      "Ada Lovelace",
    ],
    ["the first name alone", { first: "Ada", phone: "+15125550100" }, "ct_1", "Ada"],
    ["the last name alone, without a leading space", { last: "Lovelace" }, "ct_1", "Lovelace"],
    ["names are trimmed before they are joined", { first: "  Ada ", last: " Lovelace  " }, "ct_1", "Ada Lovelace"],
    [
      "blank names fall through to the e-mail",
      { first: "   ", last: "", email: "ada@example.com" },
      "ct_1",
      "ada@example.com",
    ],
    ["without a name or e-mail, the phone", { email: null, phone: "+15125550100" }, "ct_1", "+15125550100"],
    ["other fields never name a contact", { company: "Analytical Engines" }, "ct_1", "ct_1"],
    ["nothing at all, and no fallback", {}, undefined, "Untitled Contact"],
    ["an empty fallback counts as none", {}, "", "Untitled Contact"],
  ])("%s", (_case, texts, fallback, expected) => {
    expect(resolveContactLabel(values(texts), definitions, fallback)).toBe(expected);
  });

  it("reads nothing when the workspace has no name fields or the contact no values", () => {
    expect(resolveContactLabel(values({ first: "Ada" }), [], "ct_9")).toBe("ct_9");
    expect(resolveContactLabel(null, definitions, "ct_9")).toBe("ct_9");
    expect(resolveContactLabel(undefined, undefined)).toBe("Untitled Contact");
  });
});
