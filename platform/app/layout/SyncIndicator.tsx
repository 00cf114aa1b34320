// The state of the local mirror in the sidebar's footer, as the sync engine reports it.
import { CircleAlert, CircleCheck, CloudOff, RefreshCw } from "lucide-react";
import { Button } from "@/components/ui/button";
import { cn } from "@/components/ui/cn";
import { restartSync, useSyncStatus } from "@/db/providers";
import type { SyncStatus } from "@/db/status";

/** The words the indicator shows for a state. */
export function syncStatusLabel(status: SyncStatus): string {
  switch (status.state) {
    case "up-to-date":
      return "Up to date";
    case "syncing":
      return status.progress === null ? "Syncing…" : `Syncing… ${status.progress}%`;
    case "offline":
      return "Offline";
    case "failed":
      return "Sync failed";
  }
}

const icons = {
  "up-to-date": CircleCheck,
  syncing: RefreshCw,
  offline: CloudOff,
  failed: CircleAlert,
} as const;

export function SyncIndicatorView({ status, onRetry }: { status: SyncStatus; onRetry: () => void }) {
  const Icon = icons[status.state];
  return (
    <div
      role="status"
      aria-label="Sync"
      data-state={status.state}
      className="flex min-h-7 items-center gap-2 px-2 pb-1 text-xs text-muted-foreground [&_svg]:size-3.5 [&_svg]:shrink-0"
    >
      <Icon
        aria-hidden
        className={cn(
          status.state === "syncing" && "animate-spin",
          status.state === "up-to-date" && "text-green-600 dark:text-green-500",
          status.state === "failed" && "text-destructive",
        )}
      />
      <div className="min-w-0 flex-1">
        <p className={cn(status.state === "failed" && "font-medium text-foreground")}>{syncStatusLabel(status)}</p>
        {status.state === "failed" && (
          <p className="truncate" title={status.error}>
            {status.error}
          </p>
        )}
      </div>
      {status.state === "failed" && (
        <Button variant="outline" size="sm" className="h-6 px-2 text-xs" onClick={onRetry}>
          Retry
        </Button>
      )}
    </div>
  );
}

/** Nothing where the mirror does not run (sync turned off in the build). */
export function SyncIndicator() {
  const status = useSyncStatus();
  if (!status) return null;
  return <SyncIndicatorView status={status} onRetry={restartSync} />;
}
