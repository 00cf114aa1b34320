import { useEffect, useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { useNavigate, useSearch } from "@tanstack/react-router";
import { queries } from "@/app/queries";
import { QueryErrorState } from "@/components/query-error-state";
import { ConfirmStep } from "./ConfirmStep";
import { CONFIRM, MAP, PROGRESS, REVIEW, stepOfStatus, UPLOAD, type ImportDetail, type Step } from "./import-wizard";
import { MapColumnsStep } from "./MapColumnsStep";
import { ImportBreadcrumb, StepBar, StepLoading } from "./parts";
import { ProgressStep } from "./ProgressStep";
import { ReviewValuesStep } from "./ReviewValuesStep";
import { UploadStep } from "./UploadStep";

interface WizardState {
  step: Step;
  importId: string | null;
  /** The `importId` of the address this state answers; another one re-enters the wizard. */
  entry: string | undefined;
}

/**
 * The contact import: upload, map, review, confirm, follow. Entered with an `importId` (from
 * the history, or a reload), it reads that import once and opens the step its status calls for.
 */
export function ImportWizardPage() {
  const { importId: entryId } = useSearch({ strict: false }) as { importId?: string };
  const navigate = useNavigate();
  const [state, setState] = useState<WizardState | null>(null);
  const entering = !!entryId && state?.entry !== entryId;

  // Fresh from the service: a cached detail may be older than the import's status.
  const entry = useQuery({
    ...queries.imports.detail(entryId ?? ""),
    enabled: entering,
    staleTime: 0,
    select: (d) => d as ImportDetail | null,
  });
  useEffect(() => {
    if (!entering || !entry.isFetchedAfterMount || entry.isFetching || entry.isError) return;
    const record = entry.data?.import;
    setState({
      step: record ? stepOfStatus(record.status) : UPLOAD,
      importId: record ? entryId : null,
      entry: entryId,
    });
  }, [entering, entry.isFetchedAfterMount, entry.isFetching, entry.isError, entry.data, entryId]);

  const current: WizardState = state ?? { step: UPLOAD, importId: null, entry: undefined };
  const go = (step: Step) => setState((before) => ({ ...(before ?? current), step }));

  const uploaded = (importId: string) => {
    setState({ step: MAP, importId, entry: importId });
    // A reload or a shared address comes back to this import.
    void navigate({ to: "/contacts/import", search: { importId }, replace: true });
  };

  const importId = current.importId;
  let body;
  if (entering) {
    body = entry.isError ? (
      <QueryErrorState error={entry.error} onRetry={() => void entry.refetch()} retrying={entry.isFetching} />
    ) : (
      <StepLoading />
    );
  } else if (current.step === UPLOAD || !importId) {
    body = <UploadStep onUploaded={uploaded} />;
  } else if (current.step === MAP) {
    body = <MapColumnsStep importId={importId} onBack={() => go(UPLOAD)} onValidated={() => go(REVIEW)} />;
  } else if (current.step === REVIEW) {
    body = <ReviewValuesStep importId={importId} onBack={() => go(MAP)} onContinue={() => go(CONFIRM)} />;
  } else if (current.step === CONFIRM) {
    body = <ConfirmStep importId={importId} onBack={() => go(REVIEW)} onStarted={() => go(PROGRESS)} />;
  } else {
    body = <ProgressStep importId={importId} />;
  }

  return (
    <div className="flex h-full min-h-0 flex-col">
      <header className="flex h-12 shrink-0 items-center gap-2 border-b border-border px-4">
        <ImportBreadcrumb />
      </header>
      <div className="min-h-0 flex-1 overflow-y-auto">
        <div className="mx-auto flex max-w-4xl flex-col gap-8 p-6">
          <StepBar step={entering ? UPLOAD : current.step} />
          {body}
        </div>
      </div>
    </div>
  );
}
