// Field keys, option lists and configuration of field definitions.
import { isPaletteColor } from "@/components/color-picker/palette";
import {
  CURRENCY_CODES,
  DATA_TYPES,
  type CurrencyCode,
  type FacetDefinition,
  type FacetOption,
  type RelatedTargetObjectType,
  type RelationMode,
} from "./types";

export const KEY_PATTERN = /^[a-z][a-z0-9_]*$/;
export const MAX_KEY_SUFFIX = 999;

export const KEY_MESSAGES = {
  empty: "Field name must include at least one letter or number.",
  pattern: "Use lowercase letters, numbers, and underscores. Must start with a letter.",
  duplicate: "A field with a similar name already exists.",
} as const;

/** The machine form of a label: lower-case letters, digits and single underscores, starting with a letter. */
export function slugifyLabel(label: string): string {
  const slug = label
    .trim()
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, "_")
    .replace(/_+/g, "_")
    .replace(/^_+|_+$/g, "");
  if (!slug) return "";
  return /^[a-z]/.test(slug) ? slug : `field_${slug}`;
}

/** The first of key_2 … key_999 that is not taken, if any. */
export function suggestFieldKey(key: string, taken: ReadonlySet<string>): string | undefined {
  for (let n = 2; n <= MAX_KEY_SUFFIX; n += 1) {
    const candidate = `${key}_${n}`;
    if (!taken.has(candidate)) return candidate;
  }
  return undefined;
}

export type FieldKeyCheck =
  { ok: true; key: string } | { ok: false; key: string; message: string; suggestion?: string; duplicate?: boolean };

/**
 * The key a new field gets from its label, checked against every key of the same
 * object type, archived fields included (their values may come back).
 */
export function checkFieldKey(label: string, takenKeys: Iterable<string>): FieldKeyCheck {
  const key = slugifyLabel(label);
  if (!key) return { ok: false, key, message: KEY_MESSAGES.empty };
  if (!KEY_PATTERN.test(key)) return { ok: false, key, message: KEY_MESSAGES.pattern };
  const taken = new Set(takenKeys);
  if (taken.has(key)) {
    return {
      ok: false,
      key,
      message: KEY_MESSAGES.duplicate,
      suggestion: suggestFieldKey(key, taken),
      duplicate: true,
    };
  }
  return { ok: true, key };
}

/** The toast for a refused key on submit. */
export function keyErrorToast(check: Extract<FieldKeyCheck, { ok: false }>): string {
  return check.suggestion
    ? `${check.message} Try a different variation, for example "${check.suggestion}".`
    : check.message;
}

// ---- options ----

export interface OptionDraft {
  /** Stable identity while editing (drag handles, React keys). */
  id: string;
  label: string;
  color?: string;
  /** The value the option had when the dialog opened; absent for new options. */
  value?: string;
}

export const OPTION_MESSAGES = {
  none: "At least one option is required.",
  blank: "All options must have a non-empty name.",
  duplicate: (label: string) => `Duplicate option name: "${label}".`,
} as const;

export function optionValueOf(label: string): string {
  return slugifyLabel(label) || label.trim();
}

export function validateOptions(options: readonly { label: string }[]): string | null {
  if (options.length === 0) return OPTION_MESSAGES.none;
  if (options.some((option) => option.label.trim() === "")) return OPTION_MESSAGES.blank;
  const seen = new Set<string>();
  for (const option of options) {
    const name = option.label.trim().toLowerCase();
    if (seen.has(name)) return OPTION_MESSAGES.duplicate(option.label.trim());
    seen.add(name);
  }
  return null;
}

/** Options in their presented order: by `order`, absent as 0, ties keeping array order. */
export function sortOptions<T extends { order?: number | null }>(options: readonly T[]): T[] {
  return options
    .map((option, index) => ({ option, index }))
    .sort((a, b) => (a.option.order ?? 0) - (b.option.order ?? 0) || a.index - b.index)
    .map(({ option }) => option);
}

/** The options of a select definition, well-formed ones only, in presented order. */
export function optionsOf(definition: Pick<FacetDefinition, "configJson"> | null | undefined): FacetOption[] {
  const config = definition?.configJson as { options?: unknown } | null | undefined;
  if (!config || !Array.isArray(config.options)) return [];
  const options = config.options.filter(
    (option): option is FacetOption =>
      !!option && typeof option === "object" && typeof option.label === "string" && typeof option.value === "string",
  );
  return sortOptions(options);
}

/**
 * The options to store. A new option's value comes from its label; an option that
 * already existed keeps the value it had, because records store that value and a
 * renamed option must still match them. A derived value that an existing option
 * already uses gets a numeric suffix.
 */
export function buildOptions(drafts: readonly OptionDraft[]): FacetOption[] {
  const kept = new Set(drafts.flatMap((draft) => (draft.value ? [draft.value] : [])));
  const used = new Set<string>();
  return drafts.map((draft) => {
    const label = draft.label.trim();
    let value = draft.value;
    if (!value) {
      const base = optionValueOf(label);
      value = base;
      for (let n = 2; kept.has(value) || used.has(value); n += 1) value = `${base}_${n}`;
    }
    used.add(value);
    return isPaletteColor(draft.color) ? { color: draft.color, label, value } : { label, value };
  });
}

// ---- configuration ----

export const RELATED_OBJECTS: { value: RelatedTargetObjectType; label: string }[] = [
  { value: "contact", label: "Contact" },
  { value: "opportunity", label: "Opportunity" },
  { value: "workspace_user", label: "Member" },
];

export const isCurrencyCode = (value: unknown): value is CurrencyCode =>
  (CURRENCY_CODES as readonly unknown[]).includes(value);

export const isRelatedObject = (value: unknown): value is RelatedTargetObjectType =>
  RELATED_OBJECTS.some((object) => object.value === value);

export interface ConfigDraft {
  options?: readonly OptionDraft[];
  currencyCode?: string;
  relatedTargetObjectType?: string;
  relationMode?: RelationMode;
}

/** What a definition of the type stores in `configJson`; undefined for none. */
export function buildConfigJson(dataType: string, draft: ConfigDraft): Record<string, unknown> | undefined {
  if (dataType === "single_select" || dataType === "multi_select") {
    return draft.options && draft.options.length > 0 ? { options: buildOptions(draft.options) } : undefined;
  }
  if (dataType === "currency") {
    return isCurrencyCode(draft.currencyCode) ? { currencyCode: draft.currencyCode } : undefined;
  }
  if (dataType === "reference") {
    return isRelatedObject(draft.relatedTargetObjectType)
      ? { relatedTargetObjectType: draft.relatedTargetObjectType, relationMode: draft.relationMode ?? "single" }
      : undefined;
  }
  return undefined;
}

export interface ReferenceConfig {
  relatedTargetObjectType: string;
  relationMode: RelationMode;
}

/** The reference configuration, or null when it is unreadable. */
export function referenceConfigOf(definition: Pick<FacetDefinition, "configJson">): ReferenceConfig | null {
  const config = definition.configJson as Record<string, unknown> | null | undefined;
  if (!config || typeof config !== "object" || typeof config.relatedTargetObjectType !== "string") return null;
  return {
    relatedTargetObjectType: config.relatedTargetObjectType,
    relationMode: config.relationMode === "multi" ? "multi" : "single",
  };
}

export function currencyCodeOf(definition: Pick<FacetDefinition, "configJson"> | null | undefined): CurrencyCode {
  const code = (definition?.configJson as { currencyCode?: unknown } | null | undefined)?.currencyCode;
  return isCurrencyCode(code) ? code : "USD";
}

const REFERENCE_TYPE_TEXT: Record<string, string> = {
  contact: "Referenced Contact",
  opportunity: "Referenced Opportunity",
  workspace_user: "Referenced Member",
};

/** The "Type" column of the Data model screen. */
export function dataTypeText(definition: Pick<FacetDefinition, "dataType" | "configJson">): string {
  if (definition.dataType === "reference") {
    const config = referenceConfigOf(definition);
    if (!config) return "Reference";
    return REFERENCE_TYPE_TEXT[config.relatedTargetObjectType] ?? "Referenced Object";
  }
  return DATA_TYPES.find((type) => type.value === definition.dataType)?.label ?? definition.dataType;
}
