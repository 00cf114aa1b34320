// Creating an opportunity takes two calls: the opportunity in its stage (with its contact), then
// the batch of its field values. The opportunity stays when the values fail; the caller reports it.
import { mutations } from "@/app/mutations";
import type { FacetDefinition, FacetFormValues, FacetWriteItem } from "@/features/facets/types";
import { mapFacetValuesToPayload } from "@/features/facets/values";

export interface NewOpportunityCalls {
  create: (body: { contactId: string | null; opportunityStageId: string }) => Promise<unknown>;
  writeValues: (body: {
    targetObjectId: string;
    targetObjectType: "opportunity";
    values: FacetWriteItem[];
  }) => Promise<unknown>;
}

const serviceCalls: NewOpportunityCalls = {
  create: (body) => mutations.opportunities.create(body),
  writeValues: (body) => mutations.facets.batchUpsertValues(body),
};

export interface NewOpportunityInput {
  pipeline: string;
  stageId: string;
  contactId: string | null;
}

export interface NewOpportunityErrors {
  pipeline?: string;
  stage?: string;
}

export function validateNewOpportunity(input: Pick<NewOpportunityInput, "pipeline" | "stageId">): NewOpportunityErrors {
  const errors: NewOpportunityErrors = {};
  if (!input.pipeline) errors.pipeline = "Pipeline is required";
  if (!input.stageId) errors.stage = "Stage is required";
  return errors;
}

/** The definitions the dialog asks for, in the service's order. */
export const opportunityFormDefinitions = (definitions: readonly FacetDefinition[]) =>
  definitions.filter((definition) => definition.showOnForm && (definition.status ?? "active") === "active");

/** The message of a failure, as the dialog reports it. */
export function creationFailureMessage(error: unknown): string {
  if (error instanceof Error && error.message.trim()) return error.message;
  const message = (error as { message?: unknown } | null)?.message;
  return typeof message === "string" && message.trim() ? message : "An unexpected error occurred.";
}

/**
 * Creates the opportunity and writes the form's values to it. Answers its id, and the values'
 * error when only that step failed (the opportunity is kept).
 */
export async function createOpportunity(
  input: NewOpportunityInput,
  definitions: readonly FacetDefinition[],
  values: FacetFormValues,
  calls: NewOpportunityCalls = serviceCalls,
): Promise<{ id: string; valuesError?: unknown }> {
  const created = (await calls.create({
    contactId: input.contactId || null,
    opportunityStageId: input.stageId,
  })) as { id?: unknown } | null | undefined;
  const id = typeof created?.id === "string" && created.id ? created.id : null;
  if (!id) throw new Error("Failed to create opportunity.");
  const items = mapFacetValuesToPayload(definitions, values);
  if (items.length === 0) return { id };
  try {
    await calls.writeValues({ targetObjectId: id, targetObjectType: "opportunity", values: items });
  } catch (valuesError) {
    return { id, valuesError };
  }
  return { id };
}
