import { describe, expect, it } from "vitest";
import { contactSearchParams } from "./ContactPicker";

const definitions = [
  { id: "fd_first", key: "first_name" },
  { id: "fd_last", key: "last_name" },
  { id: "fd_email", key: "email" },
  { id: "fd_phone", key: "phone" },
  { id: "fd_city", key: "city" },
];

describe("contact search", () => {
  it("lists the first hundred contacts for blank text", () => {
    expect(contactSearchParams(definitions, "  ")).toEqual({ limit: 100 });
  });

  it("asks the service for the text in any name, e-mail or phone field", () => {
    const params = contactSearchParams(definitions, " ada ");
    expect(params).toMatchObject({ facetFilterLogic: "or" });
    expect(JSON.parse((params as { facetFilters: string }).facetFilters)).toEqual(
      ["fd_first", "fd_last", "fd_email", "fd_phone"].map((id) => ({
        facetDefinitionId: id,
        operator: "like",
        value: "%ada%",
      })),
    );
  });
});
