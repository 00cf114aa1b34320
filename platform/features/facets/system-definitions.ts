// The built-in fields the service creates in every workspace. The client knows them
// too, so that screens can tell a built-in field apart before the service answers.
import { KEY_PATTERN } from "./definitions";
import type { FacetDefinition } from "./types";

export type SystemFacetDefinition = Omit<FacetDefinition, "id" | "status"> & {
  storage: "facet_value" | "static_field";
  createdBySystem: true;
  version: number;
};

const base = { createdBySystem: true, readOnly: false, required: false, showOnForm: false } as const;
const staticField = (columnName: string) => ({ storage: "static_field" as const, columnName, version: 2 });
const facetValue = { storage: "facet_value" as const, version: 1 };
const ownerConfig = { relatedTargetObjectType: "workspace_user", relationMode: "single" };

export const SYSTEM_FACET_DEFINITIONS: readonly SystemFacetDefinition[] = [
  {
    ...base,
    ...staticField("firstName"),
    targetObjectType: "contact",
    key: "first_name",
    label: "First Name",
    dataType: "text",
    required: true,
    showOnForm: true,
  },
  {
    ...base,
    ...staticField("lastName"),
    targetObjectType: "contact",
    key: "last_name",
    label: "Last Name",
    dataType: "text",
    showOnForm: true,
  },
  {
    ...base,
    ...staticField("email"),
    targetObjectType: "contact",
    key: "email",
    label: "Email",
    dataType: "email",
    showOnForm: true,
  },
  {
    ...base,
    ...staticField("phoneNumber"),
    targetObjectType: "contact",
    key: "phone",
    label: "Phone",
    dataType: "telephone",
    showOnForm: true,
  },
  {
    ...base,
    ...staticField("lastInteractionAt"),
    targetObjectType: "contact",
    key: "last_interaction",
    label: "Last Interaction",
    dataType: "datetime",
    readOnly: true,
  },
  {
    ...base,
    ...staticField("ownerWorkspaceUserId"),
    targetObjectType: "contact",
    key: "owner",
    label: "Owner",
    dataType: "reference",
    configJson: ownerConfig,
    showOnForm: true,
  },
  {
    ...base,
    ...facetValue,
    targetObjectType: "contact",
    key: "type",
    label: "Type",
    dataType: "single_select",
    showOnForm: true,
    configJson: {
      options: [
        { color: "amber", label: "Lead", order: 1, value: "lead" },
        { color: "blue", label: "Customer", order: 2, value: "customer" },
        { color: "red", label: "Churned", order: 3, value: "churned" },
      ],
    },
  },
  {
    ...base,
    ...facetValue,
    targetObjectType: "contact",
    key: "source",
    label: "Source",
    dataType: "text",
    readOnly: true,
  },
  {
    ...base,
    ...staticField("name"),
    targetObjectType: "opportunity",
    key: "name",
    label: "Name",
    dataType: "text",
    required: true,
    showOnForm: true,
  },
  {
    ...base,
    ...staticField("lastInteractionAt"),
    targetObjectType: "opportunity",
    key: "last_interaction",
    label: "Last Interaction",
    dataType: "datetime",
    readOnly: true,
  },
  {
    ...base,
    ...staticField("ownerWorkspaceUserId"),
    targetObjectType: "opportunity",
    key: "owner",
    label: "Owner",
    dataType: "reference",
    configJson: ownerConfig,
    showOnForm: true,
  },
  {
    ...base,
    ...facetValue,
    targetObjectType: "opportunity",
    key: "value",
    label: "Value",
    dataType: "currency",
    configJson: { currencyCode: "USD" },
    showOnForm: true,
  },
  {
    ...base,
    ...facetValue,
    targetObjectType: "opportunity",
    key: "source",
    label: "Source",
    dataType: "text",
    readOnly: true,
  },
];

/** Refuses a system list with a malformed key or two entries for one object and key. */
export function validateSystemFacetDefinitions(list: readonly Pick<FacetDefinition, "key" | "targetObjectType">[]) {
  const seen = new Set<string>();
  for (const definition of list) {
    if (!KEY_PATTERN.test(definition.key)) {
      throw new Error(`Invalid system facet key "${definition.key}". Keys must match ${KEY_PATTERN.source}.`);
    }
    const id = `${definition.targetObjectType}:${definition.key}`;
    if (seen.has(id)) throw new Error(`Duplicate system facet definition "${id}".`);
    seen.add(id);
  }
}

validateSystemFacetDefinitions(SYSTEM_FACET_DEFINITIONS);
