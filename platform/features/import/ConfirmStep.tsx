import { useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { mutations } from "@/app/mutations";
import { toast } from "@/app/notify";
import { queries } from "@/app/queries";
import { queryKeys } from "@/app/query-keys";
import { QueryErrorState } from "@/components/query-error-state";
import { Button } from "@/components/ui/button";
import { confirmTotals, failureText, mappedColumns, type DuplicateStrategy, type ImportDetail } from "./import-wizard";
import { CellCounts, StepActions, StepHeading, StepLoading, Tile } from "./parts";
import { useColumnTitle } from "./ReviewValuesStep";

const STRATEGIES: { value: DuplicateStrategy; label: string }[] = [
  { value: "skip", label: "Skip duplicate rows" },
  { value: "update", label: "Update existing records" },
  { value: "create", label: "Create new records" },
];

/** Step 4: the summary and the two choices; confirming starts the job. */
export function ConfirmStep(props: { importId: string; onBack: () => void; onStarted: () => void }) {
  const queryClient = useQueryClient();
  const detail = useQuery({ ...queries.imports.detail(props.importId), select: (d) => d as ImportDetail | null });
  const titleOf = useColumnTitle(detail.data?.import.targetObjectType || "contact");
  const [strategy, setStrategy] = useState<DuplicateStrategy>("skip");
  const [createOptions, setCreateOptions] = useState(false);
  const [starting, setStarting] = useState(false);
  const totals = detail.data ? confirmTotals(detail.data) : null;
  const rows = (totals?.totalRows ?? 0).toLocaleString("en-US");

  const start = async () => {
    if (starting) return;
    setStarting(true);
    try {
      await mutations.imports.confirm({
        id: props.importId,
        duplicateStrategy: strategy,
        createMissingSelectOptions: createOptions,
      });
      toast.success("Import processing started");
      await queryClient.invalidateQueries({ queryKey: queryKeys.imports.root });
      props.onStarted();
    } catch (error) {
      toast.error(failureText(error, "Failed to start import"));
    } finally {
      setStarting(false);
    }
  };

  return (
    <div className="flex flex-col gap-6">
      <StepHeading title="Confirm import" description={`Review the summary and start importing ${rows} rows.`} />
      {detail.isError ? (
        <QueryErrorState error={detail.error} onRetry={() => void detail.refetch()} retrying={detail.isFetching} />
      ) : !totals || !detail.data ? (
        <StepLoading />
      ) : (
        <>
          <dl className="grid grid-cols-2 gap-3 md:grid-cols-4" aria-label="Summary">
            <Tile label="Total rows" value={totals.totalRows} />
            <Tile label="Mapped columns" value={totals.mappedColumns} />
            <Tile label="Valid cells" value={totals.validCells} tone="success" />
            <Tile label="Invalid cells" value={totals.invalidCells} tone={totals.invalidCells ? "failure" : "muted"} />
          </dl>
          <ul className="divide-y divide-border rounded-lg border border-border bg-panel" aria-label="Mapped columns">
            {mappedColumns(detail.data.columns).map((column) => (
              <li key={column.id} className="flex items-center justify-between gap-4 px-4 py-2 text-sm">
                <span className="min-w-0 truncate whitespace-pre">{titleOf(column)}</span>
                <CellCounts valid={column.validCellCount} invalid={column.failedCellCount} />
              </li>
            ))}
          </ul>
          <fieldset className="flex flex-col gap-2">
            <legend className="mb-2 text-sm font-medium">When duplicates are found:</legend>
            {STRATEGIES.map((option) => (
              <label key={option.value} className="flex w-fit items-center gap-2 text-sm">
                <input
                  type="radio"
                  name="duplicateStrategy"
                  value={option.value}
                  checked={strategy === option.value}
                  onChange={() => setStrategy(option.value)}
                  className="size-4 accent-primary"
                />
                {option.label}
              </label>
            ))}
          </fieldset>
          <label className="flex w-fit items-center gap-2 text-sm">
            <input
              type="checkbox"
              checked={createOptions}
              onChange={(event) => setCreateOptions(event.target.checked)}
              className="size-4 accent-primary"
            />
            Create missing select options from CSV values
          </label>
        </>
      )}
      <StepActions>
        <Button variant="outline" onClick={props.onBack} disabled={starting}>
          Back
        </Button>
        <Button onClick={() => void start()} disabled={!totals || starting}>
          {starting ? "Starting..." : `Import ${rows} rows`}
        </Button>
      </StepActions>
    </div>
  );
}
