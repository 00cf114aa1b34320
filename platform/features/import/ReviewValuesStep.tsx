import { useMemo, useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { queries } from "@/app/queries";
import { QueryErrorState } from "@/components/query-error-state";
import { Button } from "@/components/ui/button";
import { cn } from "@/components/ui/cn";
import { useFacetDefinitions } from "@/features/facets/hooks";
import {
  mappedColumns,
  rowsText,
  sortedValues,
  type ColumnValues,
  type ImportColumn,
  type ImportDetail,
} from "./import-wizard";
import { CellCounts, StepActions, StepHeading, StepLoading } from "./parts";

/** "<header> → <field label>". */
export function useColumnTitle(objectType: string | undefined) {
  const definitions = useFacetDefinitions(objectType);
  return (column: ImportColumn) => {
    const field = definitions.data?.find((definition) => definition.id === column.facetDefinitionId);
    return `${column.columnHeader} → ${field?.label ?? column.facetDefinitionId ?? ""}`;
  };
}

/** Step 3: the distinct values of each mapped column, with what the service made of them. */
export function ReviewValuesStep(props: { importId: string; onBack: () => void; onContinue: () => void }) {
  const detail = useQuery({ ...queries.imports.detail(props.importId), select: (d) => d as ImportDetail | null });
  const titleOf = useColumnTitle(detail.data?.import.targetObjectType || "contact");
  const columns = useMemo(() => mappedColumns(detail.data?.columns ?? []), [detail.data]);
  const [chosen, setChosen] = useState<string | null>(null);
  const selected = columns.find((column) => column.id === chosen) ?? columns[0] ?? null;

  return (
    <div className="flex flex-col gap-6">
      <StepHeading
        title="Review values"
        description="Inspect the values that will be imported for each column. Fix any issues before proceeding."
      />
      {detail.isError ? (
        <QueryErrorState error={detail.error} onRetry={() => void detail.refetch()} retrying={detail.isFetching} />
      ) : detail.isPending ? (
        <StepLoading />
      ) : (
        <div className="grid min-h-80 grid-cols-1 overflow-hidden rounded-lg border border-border bg-panel md:grid-cols-[minmax(14rem,1fr)_2fr]">
          <section aria-labelledby="import-review-columns" className="border-b border-border md:border-r md:border-b-0">
            <h3 id="import-review-columns" className="px-4 pt-3 pb-2 text-xs font-medium text-muted-foreground">
              Columns
            </h3>
            <ul className="flex flex-col gap-0.5 px-2 pb-2">
              {columns.map((column) => {
                const active = column.id === selected?.id;
                return (
                  <li key={column.id}>
                    <button
                      type="button"
                      aria-pressed={active}
                      onClick={() => setChosen(column.id)}
                      className={cn(
                        "flex w-full items-center justify-between gap-2 rounded-md px-2 py-2 text-left text-sm hover:bg-accent",
                        active && "bg-accent font-medium",
                      )}
                    >
                      <span className="min-w-0 truncate whitespace-pre">{titleOf(column)}</span>
                      <CellCounts valid={column.validCellCount} invalid={column.failedCellCount} />
                    </button>
                  </li>
                );
              })}
            </ul>
          </section>
          {selected ? (
            <ColumnValuesPane importId={props.importId} columnId={selected.id} header={selected.columnHeader} />
          ) : (
            <p className="flex items-center justify-center p-8 text-sm text-muted-foreground">
              Select a column to review its values
            </p>
          )}
        </div>
      )}
      <StepActions>
        <Button variant="outline" onClick={props.onBack}>
          Back
        </Button>
        <Button onClick={props.onContinue} disabled={detail.isPending}>
          Continue
        </Button>
      </StepActions>
    </div>
  );
}

function ColumnValuesPane(props: { importId: string; columnId: string; header: string }) {
  const query = useQuery({
    ...queries.imports.columnValues(props.importId, props.columnId),
    select: (d) => d as ColumnValues | null,
  });
  const values = useMemo(() => sortedValues(query.data?.values ?? []), [query.data]);
  const invalid = values.filter((value) => value.status === "failed").length;
  const header = query.data?.column?.columnHeader ?? props.header;
  return (
    <section aria-label={`Values of ${header}`} className="flex min-w-0 flex-col">
      <header className="flex flex-wrap items-baseline gap-x-3 gap-y-1 border-b border-border px-4 py-3">
        <h3 className="text-sm font-semibold whitespace-pre">{header}</h3>
        {query.data && (
          <>
            <span className="text-xs text-muted-foreground">
              {values.length} {values.length === 1 ? "unique value" : "unique values"}
            </span>
            {invalid > 0 && <span className="text-xs text-destructive">{invalid} invalid</span>}
          </>
        )}
      </header>
      {query.isError ? (
        <QueryErrorState error={query.error} onRetry={() => void query.refetch()} retrying={query.isFetching} />
      ) : query.isPending ? (
        <div className="p-4">
          <StepLoading />
        </div>
      ) : values.length === 0 ? (
        <p className="p-8 text-center text-sm text-muted-foreground">No values in this column</p>
      ) : (
        <ul className="max-h-[28rem] divide-y divide-border overflow-y-auto">
          {values.map((value, index) => {
            const failed = value.status === "failed";
            return (
              <li
                key={`${value.rawValue}-${index}`}
                className={cn(
                  "flex items-start justify-between gap-4 px-4 py-2 text-sm",
                  failed && "border-l-2 border-destructive bg-destructive/10",
                )}
              >
                <div className="min-w-0">
                  {value.rawValue ? (
                    <p className="font-mono text-[13px] break-words whitespace-pre-wrap">{value.rawValue}</p>
                  ) : (
                    <p className="text-muted-foreground italic">(empty cell)</p>
                  )}
                  {failed && value.errorMessage && (
                    <p className="mt-0.5 text-xs text-destructive">{value.errorMessage}</p>
                  )}
                </div>
                <span className="shrink-0 text-xs text-muted-foreground">{rowsText(value.rowCount)}</span>
              </li>
            );
          })}
        </ul>
      )}
    </section>
  );
}
