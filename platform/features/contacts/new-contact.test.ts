import { describe, expect, it } from "vitest";
import type { FacetDefinition } from "@/features/facets/types";
import { ContactCreationError, createContact, formDefinitions, type NewContactCalls } from "./new-contact";

const definitions: FacetDefinition[] = [
  {
    id: "fd_first",
    key: "first_name",
    label: "First Name",
    dataType: "text",
    targetObjectType: "contact",
    showOnForm: true,
  },
  {
    id: "fd_phone",
    key: "phone",
    label: "Phone",
    dataType: "telephone",
    targetObjectType: "contact",
    showOnForm: true,
  },
  { id: "fd_vip", key: "vip", label: "VIP", dataType: "boolean", targetObjectType: "contact", showOnForm: true },
  { id: "fd_src", key: "source", label: "Source", dataType: "text", targetObjectType: "contact", readOnly: true },
  {
    id: "fd_old",
    key: "old",
    label: "Old",
    dataType: "text",
    targetObjectType: "contact",
    showOnForm: true,
    status: "archived",
  },
];

/** Service calls that record what was sent and fail where told. */
function fakeCalls(fail: { create?: unknown; batch?: unknown; remove?: unknown; empty?: boolean } = {}) {
  const sent: string[] = [];
  const bodies: unknown[] = [];
  const calls: NewContactCalls = {
    create: async () => {
      sent.push("create");
      if (fail.create) throw fail.create;
      return fail.empty ? null : { id: "ct_new" };
    },
    writeValues: async (body) => {
      sent.push("batch");
      bodies.push(body);
      if (fail.batch) throw fail.batch;
      return [];
    },
    remove: async (id) => {
      sent.push(`delete ${id}`);
      if (fail.remove) throw fail.remove;
      return { success: true };
    },
  };
  return { calls, sent, bodies };
}

describe("creating a contact", () => {
  it("asks for the active fields flagged for the form, in the service's order", () => {
    expect(formDefinitions(definitions).map((d) => d.key)).toEqual(["first_name", "phone", "vip"]);
  });

  it("creates the contact, then writes its non-empty values in one batch", async () => {
    const { calls, sent, bodies } = fakeCalls();
    const id = await createContact(
      formDefinitions(definitions),
      { fd_first: "  Ada ", fd_phone: "", fd_vip: false },
      calls,
    );
    expect(id).toBe("ct_new");
    expect(sent).toEqual(["create", "batch"]);
    expect(bodies).toEqual([
      {
        targetObjectId: "ct_new",
        targetObjectType: "contact",
        values: [
          { facetDefinitionId: "fd_first", valueText: "  Ada " },
          { facetDefinitionId: "fd_vip", valueBoolean: false },
        ],
      },
    ]);
  });

  it("sends no batch when there is nothing to write", async () => {
    const { calls, sent } = fakeCalls();
    expect(await createContact([], {}, calls)).toBe("ct_new");
    expect(sent).toEqual(["create"]);
  });

  it.each([
    [
      "the batch's error, after removing the contact",
      { batch: new Error("Phone: not a number") },
      ["create", "batch", "delete ct_new"],
      "Phone: not a number",
      false,
    ],
    [
      "the batch's error, and says when the contact could not be removed",
      { batch: new Error("Refused"), remove: new Error("offline") },
      ["create", "batch", "delete ct_new"],
      "Refused",
      true,
    ],
  ])("reports %s", async (_case, fail, expectedCalls, message, leftBehind) => {
    const { calls, sent } = fakeCalls(fail);
    const failure = await createContact(definitions, { fd_first: "Ada" }, calls).catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(ContactCreationError);
    expect((failure as ContactCreationError).message).toBe(message);
    expect((failure as ContactCreationError).leftBehind).toBe(leftBehind);
    expect(sent).toEqual(expectedCalls);
  });

  it.each([
    [
      "a failed creation as it is, writing nothing",
      { create: new Error("Service unavailable") },
      "Service unavailable",
    ],
    ["an empty answer as a failed creation", { empty: true }, "Failed to create contact."],
  ])("reports %s", async (_case, fail, message) => {
    const { calls, sent } = fakeCalls(fail);
    await expect(createContact(definitions, { fd_first: "Ada" }, calls)).rejects.toThrow(message);
    expect(sent).toEqual(["create"]);
  });
});
