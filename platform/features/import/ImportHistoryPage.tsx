import { useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useNavigate } from "@tanstack/react-router";
import { MoreHorizontal } from "lucide-react";
import { mutations } from "@/app/mutations";
import { toast } from "@/app/notify";
import { queries } from "@/app/queries";
import { queryKeys } from "@/app/query-keys";
import { QueryErrorState } from "@/components/query-error-state";
import { Button } from "@/components/ui/button";
import { Badge, Skeleton } from "@/components/ui/card";
import { cn } from "@/components/ui/cn";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuTrigger,
} from "@/components/ui/dropdown-menu";
import { formatRelative } from "@/features/settings/formatting";
import { SettingsPageHeader } from "@/features/settings/SettingsSection";
import { historyActions, objectTypeText, statusBadgeText, type ImportRecord } from "./import-wizard";

const HISTORY = { limit: 50 };

const BADGE_TONES: Record<string, string> = {
  pending_mapping: "bg-amber-500/15 text-amber-800 dark:text-amber-300",
  pending_review: "bg-blue-500/15 text-blue-800 dark:text-blue-300",
  processing: "bg-indigo-500/15 text-indigo-800 dark:text-indigo-300",
  completed: "bg-green-500/15 text-green-800 dark:text-green-300",
  failed: "bg-red-500/15 text-red-800 dark:text-red-300",
};

export function ImportStatusBadge({ status }: { status: string }) {
  return (
    <Badge className={cn(BADGE_TONES[status] ?? "bg-muted text-muted-foreground")}>{statusBadgeText(status)}</Badge>
  );
}

/** Past and running imports, newest as the service lists them; unfinished ones can be resumed or stopped. */
export function ImportHistoryPage() {
  const queryClient = useQueryClient();
  const navigate = useNavigate();
  const query = useQuery({ ...queries.imports.get(HISTORY), select: (d) => d as ImportRecord[] });
  const [pendingId, setPendingId] = useState<string | null>(null);
  const imports = query.data ?? [];

  const cancel = async (record: ImportRecord) => {
    setPendingId(record.id);
    try {
      await mutations.imports.cancel(record.id);
      toast.success("Import cancelled");
      void queryClient.invalidateQueries({ queryKey: queryKeys.imports.root });
    } catch {
      toast.error("Failed to cancel import");
    } finally {
      setPendingId(null);
    }
  };

  return (
    <div className="mx-auto flex max-w-5xl flex-col gap-6 p-6">
      <SettingsPageHeader title="Import history" description="View past and in-progress data imports." />
      {query.isError ? (
        <div className="rounded-lg border border-border">
          <QueryErrorState error={query.error} onRetry={() => void query.refetch()} retrying={query.isFetching} />
        </div>
      ) : (
        <div className="overflow-x-auto rounded-lg border border-border bg-panel">
          <table className="w-full text-sm">
            <thead className="border-b border-border text-left text-xs text-muted-foreground">
              <tr>
                <th className="px-4 py-2 font-medium">File</th>
                <th className="px-4 py-2 font-medium">Type</th>
                <th className="px-4 py-2 font-medium">Status</th>
                <th className="px-4 py-2 text-right font-medium">Rows</th>
                <th className="px-4 py-2 font-medium">Created</th>
                <th className="w-12 px-4 py-2">
                  <span className="sr-only">Actions</span>
                </th>
              </tr>
            </thead>
            <tbody className="divide-y divide-border">
              {query.isPending
                ? [0, 1, 2].map((index) => (
                    <tr key={index}>
                      <td colSpan={6} className="px-4 py-3">
                        <Skeleton className="h-5 w-full" />
                      </td>
                    </tr>
                  ))
                : imports.map((record) => (
                    <tr key={record.id} className="hover:bg-accent/40">
                      <td className="max-w-72 truncate px-4 py-2.5 font-medium">{record.fileName}</td>
                      <td className="px-4 py-2.5 text-muted-foreground">{objectTypeText(record.targetObjectType)}</td>
                      <td className="px-4 py-2.5">
                        <ImportStatusBadge status={record.status} />
                      </td>
                      <td className="px-4 py-2.5 text-right tabular-nums">
                        {(record.totalRows ?? 0).toLocaleString("en-US")}
                      </td>
                      <td className="px-4 py-2.5 text-muted-foreground">{formatRelative(record.createdAt ?? "")}</td>
                      <td className="px-4 py-1.5">
                        <RowMenu
                          record={record}
                          pending={pendingId === record.id}
                          onResume={() => void navigate({ to: "/contacts/import", search: { importId: record.id } })}
                          onCancel={() => void cancel(record)}
                        />
                      </td>
                    </tr>
                  ))}
              {!query.isPending && imports.length === 0 && (
                <tr>
                  <td colSpan={6} className="px-4 py-8 text-center text-muted-foreground">
                    No imports yet.
                  </td>
                </tr>
              )}
            </tbody>
          </table>
        </div>
      )}
    </div>
  );
}

function RowMenu(props: { record: ImportRecord; pending: boolean; onResume: () => void; onCancel: () => void }) {
  const actions = historyActions(props.record.status);
  if (!actions.resume && !actions.cancel) return null;
  return (
    <DropdownMenu>
      <DropdownMenuTrigger asChild>
        <Button variant="ghost" size="icon" aria-label={`Open actions for ${props.record.fileName ?? "import"}`}>
          <MoreHorizontal />
        </Button>
      </DropdownMenuTrigger>
      <DropdownMenuContent align="end">
        {actions.resume && <DropdownMenuItem onSelect={props.onResume}>Resume import</DropdownMenuItem>}
        {actions.cancel && (
          <DropdownMenuItem disabled={props.pending} onSelect={props.onCancel}>
            Cancel import
          </DropdownMenuItem>
        )}
      </DropdownMenuContent>
    </DropdownMenu>
  );
}
