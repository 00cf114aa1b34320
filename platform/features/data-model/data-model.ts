// What the Data model screen lists and offers, and what its field dialog sends.
import {
  buildConfigJson,
  checkFieldKey,
  currencyCodeOf,
  isCurrencyCode,
  isRelatedObject,
  keyErrorToast,
  optionsOf,
  referenceConfigOf,
  validateOptions,
} from "@/features/facets/definitions";
import { isDataType, type FacetDefinition, type TargetObjectType } from "@/features/facets/types";

export type DataModelTab = "contacts" | "opportunities";

export const targetOfTab = (tab: DataModelTab | undefined): TargetObjectType =>
  tab === "opportunities" ? "opportunity" : "contact";

export const isStaticField = (definition: Pick<FacetDefinition, "storage">) => definition.storage === "static_field";
export const isArchived = (definition: Pick<FacetDefinition, "status">) => definition.status === "archived";

export const editableByText = (definition: Pick<FacetDefinition, "storage">) =>
  isStaticField(definition) ? "System only" : "Anyone";

/** The fields of one object type matching the search: active first, then by label. */
export function dataModelRows(
  definitions: readonly FacetDefinition[],
  targetObjectType: string,
  search: string,
): FacetDefinition[] {
  const needle = search.trim().toLowerCase();
  return definitions
    .filter((definition) => definition.targetObjectType === targetObjectType)
    .filter((definition) => !needle || definition.label.toLowerCase().includes(needle))
    .sort((a, b) => Number(isArchived(a)) - Number(isArchived(b)) || a.label.localeCompare(b.label, undefined));
}

export interface RowMenuState {
  editDisabled: boolean;
  archiveDisabled: boolean;
  archiveLabel: string;
}

export function rowMenuState(
  definition: Pick<FacetDefinition, "status" | "storage" | "createdBySystem">,
  pending: boolean,
): RowMenuState {
  const archived = isArchived(definition);
  return {
    editDisabled: archived || isStaticField(definition),
    archiveDisabled: !!definition.createdBySystem || isStaticField(definition) || pending,
    archiveLabel: archived ? (pending ? "Unarchiving..." : "Unarchive") : pending ? "Archiving..." : "Archive",
  };
}

export const MESSAGES = {
  systemArchive: "System fields cannot be archived or unarchived.",
  editArchived: "Unarchive this field before editing.",
  noObjectType: "Field creation for accounts is not available yet.",
  noSelection: "No field selected for editing.",
  selfReference: "This object type cannot reference itself. Choose a different related type.",
  invalidOptions: "Invalid option setup.",
  created: "Field created.",
  createFailed: "Failed to create field.",
  updated: "Field updated.",
  updateFailed: "Failed to update field.",
  archived: "Field archived.",
  unarchived: "Field unarchived.",
  archiveFailed: "Failed to archive field.",
  unarchiveFailed: "Failed to unarchive field.",
} as const;

// ---- the field dialog ----

export interface OptionRow {
  id: string;
  label: string;
  color?: string;
  /** The stored value of an option that existed when the dialog opened. */
  value?: string;
}

export interface FieldForm {
  label: string;
  dataType: string;
  currencyCode: string;
  relatedTargetObjectType: string;
  options: OptionRow[];
  description: string;
}

export type FieldFormErrors = Partial<
  Record<"label" | "dataType" | "currencyCode" | "relatedTargetObjectType" | "options", string>
>;

export const emptyFieldForm = (): FieldForm => ({
  label: "",
  dataType: "",
  currencyCode: "USD",
  relatedTargetObjectType: "",
  options: [],
  description: "",
});

export function formOfDefinition(definition: FacetDefinition): FieldForm {
  return {
    label: definition.label,
    dataType: definition.dataType,
    currencyCode: currencyCodeOf(definition),
    relatedTargetObjectType: referenceConfigOf(definition)?.relatedTargetObjectType ?? "",
    options: optionsOf(definition).map((option, index) => ({
      id: `stored-${index}`,
      label: option.label,
      color: option.color,
      value: option.value,
    })),
    description: definition.description ?? "",
  };
}

export const isSelectType = (dataType: string) => dataType === "single_select" || dataType === "multi_select";

export function validateFieldForm(form: FieldForm): FieldFormErrors {
  const errors: FieldFormErrors = {};
  if (!form.label.trim()) errors.label = "Field name is required";
  if (!form.dataType) errors.dataType = "Type is required";
  else if (!isDataType(form.dataType)) errors.dataType = "Please select a valid type from the list.";
  if (form.dataType === "currency" && !isCurrencyCode(form.currencyCode)) {
    errors.currencyCode = "Please choose a valid currency (USD or CAD).";
  }
  if (form.dataType === "reference" && !isRelatedObject(form.relatedTargetObjectType)) {
    errors.relatedTargetObjectType = "Please select which object this field references.";
  }
  if (isSelectType(form.dataType)) {
    const optionError = validateOptions(form.options);
    if (optionError) errors.options = optionError;
  }
  return errors;
}

function configOf(form: FieldForm, relationMode?: "single" | "multi") {
  return buildConfigJson(form.dataType, {
    options: form.options,
    currencyCode: form.currencyCode,
    relatedTargetObjectType: form.relatedTargetObjectType,
    relationMode,
  });
}

export type Plan<T> = { ok: true; body: T } | { ok: false; toast?: string; errors?: FieldFormErrors };

export interface CreateBody {
  configJson: Record<string, unknown> | undefined;
  dataType: string;
  description: string;
  key: string;
  label: string;
  required: false;
  showOnForm: false;
  targetObjectType: string;
}

/**
 * What a create submit sends, or why it sends nothing: a form error to show, or
 * a toast (a taken key with its suggestion, a self reference, a broken option setup).
 */
export function planCreate(
  form: FieldForm,
  targetObjectType: string | undefined,
  definitions: readonly Pick<FacetDefinition, "key" | "targetObjectType">[],
): Plan<CreateBody> {
  if (!targetObjectType) return { ok: false, toast: MESSAGES.noObjectType };
  const errors = validateFieldForm(form);
  if (Object.keys(errors).length > 0) return { ok: false, errors };
  const taken = definitions.filter((d) => d.targetObjectType === targetObjectType).map((d) => d.key);
  const check = checkFieldKey(form.label, taken);
  if (!check.ok) return { ok: false, toast: keyErrorToast(check) };
  if (form.dataType === "reference" && form.relatedTargetObjectType === targetObjectType) {
    return { ok: false, toast: MESSAGES.selfReference };
  }
  const configJson = configOf(form);
  if (isSelectType(form.dataType) && !configJson) return { ok: false, toast: MESSAGES.invalidOptions };
  return {
    ok: true,
    body: {
      configJson,
      dataType: form.dataType,
      description: form.description.trim(),
      key: check.key,
      label: form.label.trim(),
      required: false,
      showOnForm: false,
      targetObjectType,
    },
  };
}

export interface UpdateBody {
  id: string;
  configJson: Record<string, unknown> | undefined;
  description: string;
  label: string;
  /** The version the edit was made from: the service refuses it once the field has changed since. */
  syncVersion: number | undefined;
}

export function planUpdate(form: FieldForm, definition: FacetDefinition | null | undefined): Plan<UpdateBody> {
  if (!definition) return { ok: false, toast: MESSAGES.noSelection };
  if (isArchived(definition)) return { ok: false, toast: MESSAGES.editArchived };
  // The type and the referenced object never change once created.
  const locked = {
    ...form,
    dataType: definition.dataType,
    relatedTargetObjectType: referenceConfigOf(definition)?.relatedTargetObjectType ?? form.relatedTargetObjectType,
  };
  const errors = validateFieldForm(locked);
  if (Object.keys(errors).length > 0) return { ok: false, errors };
  const configJson = configOf(locked, referenceConfigOf(definition)?.relationMode);
  if (isSelectType(locked.dataType) && !configJson) return { ok: false, toast: MESSAGES.invalidOptions };
  return {
    ok: true,
    body: {
      id: definition.id,
      configJson,
      description: locked.description.trim(),
      label: locked.label.trim(),
      syncVersion: definition.syncVersion,
    },
  };
}
