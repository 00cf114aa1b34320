import { useEffect, useMemo, useRef, useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { mutations } from "@/app/mutations";
import { toast } from "@/app/notify";
import { queries } from "@/app/queries";
import { queryKeys } from "@/app/query-keys";
import { QueryErrorState } from "@/components/query-error-state";
import { Button } from "@/components/ui/button";
import { Select, type SelectOption } from "@/components/ui/select";
import { FieldDialog } from "@/features/data-model/FieldDialog";
import { useFacetDefinitions } from "@/features/facets/hooks";
import type { FacetDefinition } from "@/features/facets/types";
import {
  failureText,
  firstNewDefinition,
  importableFields,
  initialMapping,
  mappingPayload,
  sampleValues,
  takenFields,
  type ImportDetail,
  type ImportPreview,
  type Mapping,
} from "./import-wizard";
import { StepActions, StepHeading, StepLoading } from "./parts";

// Picker values that are not fields.
const SKIP = "__skip";
const CREATE = "__create";
const ALL_DEFINITIONS = { includeArchived: true };

/** Step 2: each column of the file goes to a field, is skipped, or is left unmapped. */
export function MapColumnsStep(props: { importId: string; onBack: () => void; onValidated: () => void }) {
  const { importId } = props;
  const queryClient = useQueryClient();
  const detail = useQuery({ ...queries.imports.detail(importId), select: (d) => d as ImportDetail | null });
  const preview = useQuery({ ...queries.imports.preview(importId), select: (d) => d as ImportPreview | null });
  const objectType = detail.data?.import.targetObjectType || "contact";
  const definitions = useFacetDefinitions(detail.data ? objectType : undefined);
  // The field dialog keeps new keys unique against archived fields too.
  const everyDefinition = useQuery({
    ...queries.facets.get(ALL_DEFINITIONS),
    select: (d) => d as FacetDefinition[],
  });

  const [mapping, setMapping] = useState<Mapping | null>(null);
  const [creatingFor, setCreatingFor] = useState<string | null>(null);
  const [validating, setValidating] = useState(false);
  const knownBeforeCreate = useRef<Set<string>>(new Set());

  const columns = useMemo(
    () => [...(detail.data?.columns ?? [])].sort((a, b) => a.columnIndex - b.columnIndex),
    [detail.data],
  );
  const fields = useMemo(() => importableFields(definitions.data ?? []), [definitions.data]);

  useEffect(() => {
    if (mapping === null && detail.data && definitions.data) {
      setMapping(initialMapping(detail.data.columns, new Set(fields.map((d) => d.id))));
    }
  }, [mapping, detail.data, definitions.data, fields]);

  const choose = (columnId: string, value: string) => {
    if (value === CREATE) {
      knownBeforeCreate.current = new Set((definitions.data ?? []).map((d) => d.id));
      setCreatingFor(columnId);
      return;
    }
    setMapping((before) => ({
      ...before,
      [columnId]:
        value === SKIP ? { facetDefinitionId: null, skipped: true } : { facetDefinitionId: value, skipped: false },
    }));
  };

  // After the dialog closes, the column takes the field it made (if it made one).
  const finishCreate = async () => {
    const columnId = creatingFor;
    setCreatingFor(null);
    if (!columnId) return;
    try {
      const fresh = (await queryClient.fetchQuery({
        ...queries.facets.get({ targetObjectType: objectType }),
        staleTime: 0,
      })) as FacetDefinition[];
      const added = firstNewDefinition(knownBeforeCreate.current, fresh ?? []);
      if (added) setMapping((before) => ({ ...before, [columnId]: { facetDefinitionId: added.id, skipped: false } }));
    } catch {
      // The picker still lists the new field once the definitions load again.
    }
  };

  const review = async () => {
    if (!mapping || validating) return;
    setValidating(true);
    try {
      await mutations.imports.updateColumns({ id: importId, columns: mappingPayload(columns, mapping) });
      await mutations.imports.validate(importId);
      await queryClient.invalidateQueries({ queryKey: queryKeys.imports.root });
      props.onValidated();
    } catch (error) {
      toast.error(failureText(error, "Validation failed"));
    } finally {
      setValidating(false);
    }
  };

  const failed = [detail, preview, definitions].find((query) => query.isError);
  return (
    <div className="flex flex-col gap-6">
      <StepHeading
        title="Map columns"
        description="Map each CSV column to a field. Unmapped columns will be skipped."
      />
      {failed ? (
        <QueryErrorState error={failed.error} onRetry={() => void failed.refetch()} retrying={failed.isFetching} />
      ) : !mapping || preview.isPending ? (
        <StepLoading />
      ) : (
        <ul className="divide-y divide-border rounded-lg border border-border bg-panel" aria-label="Columns">
          {columns.map((column) => {
            const samples = sampleValues(preview.data, column.id);
            const choice = mapping[column.id] ?? { facetDefinitionId: null, skipped: false };
            const taken = takenFields(mapping, column.id);
            const options: SelectOption[] = [
              { value: SKIP, label: "Skip this column" },
              ...fields.map((field) => ({
                value: field.id,
                label: field.label,
                textValue: field.label,
                disabled: taken.has(field.id),
              })),
              { value: CREATE, label: "+ Create new field", textValue: "Create new field" },
            ];
            return (
              <li key={column.id} className="flex flex-col gap-2 px-4 py-3 sm:flex-row sm:items-center sm:gap-4">
                <div className="min-w-0 flex-1">
                  <p className="truncate text-sm font-medium whitespace-pre">{column.columnHeader}</p>
                  <p className="truncate text-xs whitespace-pre text-muted-foreground">
                    {samples.length ? samples.join(", ") : "No sample values"}
                  </p>
                </div>
                <Select
                  className="sm:w-64"
                  aria-label={`Field for ${column.columnHeader}`}
                  placeholder="Select field..."
                  value={choice.skipped ? SKIP : (choice.facetDefinitionId ?? "")}
                  onValueChange={(value) => choose(column.id, value)}
                  options={options}
                />
              </li>
            );
          })}
        </ul>
      )}
      <StepActions>
        <Button variant="outline" onClick={props.onBack} disabled={validating}>
          Back
        </Button>
        <Button onClick={() => void review()} disabled={!mapping || validating}>
          {validating ? "Validating..." : "Review values"}
        </Button>
      </StepActions>
      <FieldDialog
        open={creatingFor !== null}
        onOpenChange={(open) => !open && void finishCreate()}
        mode="create"
        targetObjectType={objectType}
        definitions={everyDefinition.data ?? []}
      />
    </div>
  );
}
