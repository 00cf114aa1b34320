// Creating a contact takes two calls: an empty contact, then the batch of its values.
// Either both land or the contact is removed again, so no half-made contact stays behind.
import { mutations } from "@/app/mutations";
import type { FacetDefinition, FacetFormValues, FacetWriteItem } from "@/features/facets/types";
import { mapFacetValuesToPayload } from "@/features/facets/values";

export interface NewContactCalls {
  create: () => Promise<unknown>;
  writeValues: (body: {
    targetObjectId: string;
    targetObjectType: "contact";
    values: FacetWriteItem[];
  }) => Promise<unknown>;
  remove: (id: string) => Promise<unknown>;
}

const serviceCalls: NewContactCalls = {
  create: () => mutations.contacts.create({}),
  writeValues: (body) => mutations.facets.batchUpsertValues(body),
  remove: (id) => mutations.contacts.delete(id),
};

/** The definitions the "New contact" dialog asks for, in the service's order. */
export const formDefinitions = (definitions: readonly FacetDefinition[]) =>
  definitions.filter((definition) => definition.showOnForm && (definition.status ?? "active") === "active");

export class ContactCreationError extends Error {
  /** Whether the empty contact is still there (its removal failed too). */
  readonly leftBehind: boolean;
  constructor(cause: unknown, leftBehind: boolean) {
    super(cause instanceof Error ? cause.message : typeof cause === "string" ? cause : "");
    this.name = "ContactCreationError";
    this.cause = cause;
    this.leftBehind = leftBehind;
  }
}

/**
 * Creates the contact with the form's values and answers its id. A failed value
 * batch removes the new contact and throws the batch's error.
 */
export async function createContact(
  definitions: readonly FacetDefinition[],
  values: FacetFormValues,
  calls: NewContactCalls = serviceCalls,
): Promise<string> {
  const items = mapFacetValuesToPayload(definitions, values);
  const created = (await calls.create()) as { id?: unknown } | null | undefined;
  const id = typeof created?.id === "string" && created.id ? created.id : null;
  if (!id) throw new Error("Failed to create contact.");
  if (items.length === 0) return id;
  try {
    await calls.writeValues({ targetObjectId: id, targetObjectType: "contact", values: items });
  } catch (batchError) {
    let leftBehind = false;
    await calls.remove(id).catch(() => {
      leftBehind = true;
    });
    throw new ContactCreationError(batchError, leftBehind);
  }
  return id;
}
