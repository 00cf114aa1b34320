// Checks of the properties form. Only required fields are checked: an optional field
// takes whatever the user leaves in it.
import { z } from "zod";
import type { FacetDefinition, FacetFormValues, FormValue } from "@/features/facets/types";
import { isEmptyValue } from "@/features/facets/values";

const email = z.email();
const url = z.url();

export function fieldError(definition: Pick<FacetDefinition, "label" | "dataType" | "required">, value: FormValue) {
  if (!definition.required) return null;
  const required = `${definition.label} is required`;
  const text = typeof value === "string" ? value.trim() : value;
  switch (definition.dataType) {
    case "email":
      return typeof text === "string" && email.safeParse(text).success ? null : "Enter a valid email address";
    case "url":
      return typeof text === "string" && url.safeParse(text).success ? null : "Enter a valid URL";
    case "telephone":
      if (typeof text === "string" && !/^\+?\d*$/.test(text)) return "Only digits are allowed";
      return isEmptyValue(text) ? required : null;
    case "boolean":
      return typeof value === "boolean" ? null : required;
    default:
      return isEmptyValue(text) ? required : null;
  }
}

export function formErrors(
  definitions: readonly Pick<FacetDefinition, "id" | "label" | "dataType" | "required">[],
  values: FacetFormValues,
): Record<string, string> {
  const errors: Record<string, string> = {};
  for (const definition of definitions) {
    const error = fieldError(definition, values[definition.id]);
    if (error) errors[definition.id] = error;
  }
  return errors;
}

export const placeholderOf = (label: string) => `Set ${label.toLowerCase()}`;
