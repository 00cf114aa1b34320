import { useState } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { Link, useNavigate } from "@tanstack/react-router";
import { mutations } from "@/app/mutations";
import { toast } from "@/app/notify";
import { queryKeys } from "@/app/query-keys";
import { QueryErrorState } from "@/components/query-error-state";
import { Button, buttonVariants } from "@/components/ui/button";
import { cn } from "@/components/ui/cn";
import { failureText, isFinalStatus, progressPercent, progressText, progressTitle } from "./import-wizard";
import { StepLoading, Tile } from "./parts";
import { useImportProgress } from "./use-import-progress";

/** Step 5: the job's progress, read every 2 s until it has finished. */
export function ProgressStep({ importId }: { importId: string }) {
  const queryClient = useQueryClient();
  const navigate = useNavigate();
  const progress = useImportProgress(importId);
  const [cancelling, setCancelling] = useState(false);
  const record = progress.data?.import;

  if (progress.isError && !record) {
    return (
      <QueryErrorState error={progress.error} onRetry={() => void progress.refetch()} retrying={progress.isFetching} />
    );
  }
  if (!record) return <StepLoading />;

  const status = record.status;
  const finished = isFinalStatus(status);
  const percent = progressPercent(record);
  const title = progressTitle(status);

  const cancel = async () => {
    setCancelling(true);
    try {
      await mutations.imports.cancel(importId);
      toast.success("Import cancelled");
      await queryClient.invalidateQueries({ queryKey: queryKeys.imports.root });
    } catch (error) {
      toast.error(failureText(error, "Failed to cancel import"));
    } finally {
      setCancelling(false);
    }
  };

  const goToContacts = async () => {
    void queryClient.invalidateQueries({ queryKey: queryKeys.contacts.root });
    await navigate({ to: "/contacts" });
  };

  return (
    <div className="flex flex-col gap-6">
      <header>
        <h2 className="text-lg font-semibold" aria-live="polite">
          {title}
        </h2>
        {record.fileName && <p className="mt-1 text-sm text-muted-foreground">{record.fileName}</p>}
      </header>
      <div className="flex flex-col gap-2">
        <div className="h-2 w-full overflow-hidden rounded-full bg-muted">
          <div
            role="progressbar"
            aria-label="Import progress"
            aria-valuemin={0}
            aria-valuemax={100}
            aria-valuenow={percent}
            aria-valuetext={`${percent}%`}
            className={cn(
              "h-full rounded-full transition-[width] duration-500",
              status === "completed" && "bg-green-600 dark:bg-green-500",
              status === "failed" && "bg-destructive",
              status === "cancelled" && "bg-muted-foreground",
              !finished && "bg-primary",
            )}
            style={{ width: `${percent}%` }}
          />
        </div>
        <p className="text-sm text-muted-foreground tabular-nums">{progressText(record)}</p>
        {status === "failed" && record.failureReason && (
          <p role="alert" className="text-sm text-destructive">
            {record.failureReason}
          </p>
        )}
      </div>
      <dl className="grid grid-cols-2 gap-3 md:grid-cols-4" aria-label="Rows">
        <Tile label="Succeeded" value={record.succeededRows ?? 0} tone="success" />
        <Tile label="Failed" value={record.failedRows ?? 0} tone={record.failedRows ? "failure" : "muted"} />
        <Tile label="Skipped" value={record.skippedRows ?? 0} tone="muted" />
        <Tile label="Total" value={record.totalRows ?? 0} />
      </dl>
      <div className="flex items-center justify-end gap-2 border-t border-border pt-4">
        {finished ? (
          <>
            <Link to="/settings/import-history" className={buttonVariants({ variant: "outline" })}>
              View import history
            </Link>
            <Button onClick={() => void goToContacts()}>Go to contacts</Button>
          </>
        ) : (
          <Button variant="outline" onClick={() => void cancel()} disabled={cancelling}>
            Cancel import
          </Button>
        )}
      </div>
    </div>
  );
}
