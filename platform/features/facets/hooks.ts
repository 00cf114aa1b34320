import { useCallback, useEffect, useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { mutations } from "@/app/mutations";
import { queries } from "@/app/queries";
import { queryKeys } from "@/app/query-keys";
import { resolveContactLabel, resolveOpportunityName } from "./record-names";
import type { FacetDefinition, FacetFormValues, RecordWithFacets } from "./types";
import { facetValuesToRecord, mapFacetValuesToPayload } from "./values";

export interface WorkspaceUser {
  id: string;
  displayName?: string | null;
  email?: string | null;
  status?: string | null;
}

/** The active field definitions of an object type, as the signed-in area prefetches them. */
export function useFacetDefinitions(targetObjectType: string | undefined) {
  return useQuery({
    ...queries.facets.get({ targetObjectType }),
    enabled: !!targetObjectType,
    select: (data) => data as FacetDefinition[],
  });
}

export function useWorkspaceUsers() {
  return useQuery({ ...queries.workspaceUsers.get(), select: (data) => data as WorkspaceUser[] });
}

export const workspaceUserLabel = (user: WorkspaceUser) => user.displayName || user.email || user.id;

/**
 * The display name of a referenced record: a contact by its name fields, an
 * opportunity by its name, a member by the label given or his display name;
 * the id whenever the record cannot be read.
 */
export function useReferenceLabel(target: string | undefined, id: string, givenLabel?: string): string {
  const isContact = target === "contact";
  const isOpportunity = target === "opportunity";
  const isMember = target === "workspace_user" && !givenLabel;
  const contact = useQuery({ ...queries.contacts.detail(id), enabled: isContact && !!id });
  const opportunity = useQuery({ ...queries.opportunities.detail(id), enabled: isOpportunity && !!id });
  const definitions = useFacetDefinitions(isContact || isOpportunity ? target : undefined);
  const users = useQuery({ ...queries.workspaceUsers.get(), enabled: isMember });

  if (isContact && contact.data) {
    return resolveContactLabel((contact.data as RecordWithFacets).facetValues, definitions.data, id);
  }
  if (isOpportunity && opportunity.data) {
    const name = resolveOpportunityName((opportunity.data as RecordWithFacets).facetValues, definitions.data);
    return name === "Untitled Opportunity" ? id : name;
  }
  if (target === "workspace_user") {
    if (givenLabel) return givenLabel;
    const user = (users.data as WorkspaceUser[] | undefined)?.find((candidate) => candidate.id === id);
    if (user) return workspaceUserLabel(user);
  }
  return givenLabel || id;
}

export function useDebouncedValue<T>(value: T, delayMs: number): T {
  const [debounced, setDebounced] = useState(value);
  useEffect(() => {
    const timer = setTimeout(() => setDebounced(value), delayMs);
    return () => clearTimeout(timer);
  }, [value, delayMs]);
  return debounced;
}

/**
 * The inline properties form's save for a record: write items against the record
 * as last loaded (so a cleared field is sent as null), one batch, then the record
 * is read again. Read-only fields are left out of the batch.
 */
export function useRecordFacetSave(targetObjectType: "contact" | "opportunity", targetObjectId: string) {
  const queryClient = useQueryClient();
  return useCallback(
    async (definitions: readonly FacetDefinition[], values: FacetFormValues) => {
      const detailKey =
        targetObjectType === "contact"
          ? queryKeys.contacts.detail(targetObjectId)
          : queryKeys.opportunities.detail(targetObjectId);
      const record = queryClient.getQueryData<RecordWithFacets | null>(detailKey);
      // The service keeps read-only fields itself and refuses the whole batch if one is named.
      const writable = definitions.filter((definition) => !definition.readOnly);
      const previous = facetValuesToRecord(record?.facetValues, writable);
      const items = mapFacetValuesToPayload(writable, values, previous);
      try {
        if (items.length > 0) {
          await mutations.facets.batchUpsertValues({ targetObjectId, targetObjectType, values: items });
        }
      } finally {
        await queryClient.invalidateQueries({ queryKey: detailKey });
      }
    },
    [queryClient, targetObjectId, targetObjectType],
  );
}
