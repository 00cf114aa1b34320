import { X } from "lucide-react";
import { Button } from "@/components/ui/button";
import { progressPercent, type UpdateStatus } from "./update-status";

interface Props {
  status: UpdateStatus;
  isDesktop: boolean;
  onLater: () => void;
  onRestart: () => void;
}

export function UpdateCard({ status, isDesktop, onLater, onRestart }: Props) {
  if (!isDesktop || (status.state !== "downloading" && status.state !== "ready")) return null;
  const percent = progressPercent(status);
  return (
    <div
      role="status"
      className="fixed right-4 bottom-4 z-[1000] w-80 rounded-lg border border-border bg-panel p-4 shadow-lg"
      style={{ animation: "update-card-in 0.15s ease-out" }}
    >
      {status.state === "downloading" ? (
        <>
          <p className="text-sm font-semibold">Downloading update...</p>
          <p className="text-sm text-muted-foreground">This will only take a moment.</p>
          <div className="mt-3 h-1 w-full overflow-hidden rounded-full bg-muted">
            {percent === null ? (
              // Without a known size the bar only pulses: a progress bar with no value.
              <div
                role="progressbar"
                aria-label="Download progress"
                className="h-full w-2/3 animate-pulse rounded-full bg-primary"
              />
            ) : (
              <div
                role="progressbar"
                aria-label="Download progress"
                aria-valuenow={Math.round(percent)}
                aria-valuemin={0}
                aria-valuemax={100}
                className="h-full rounded-full bg-primary transition-[width]"
                style={{ width: `${percent}%` }}
              />
            )}
          </div>
        </>
      ) : (
        <>
          <div className="flex items-start justify-between gap-2">
            <div>
              <p className="text-sm font-semibold">Update ready</p>
              <p className="text-sm text-muted-foreground">Restart the app to apply the update.</p>
            </div>
            <Button variant="ghost" size="icon" aria-label="Close" onClick={onLater}>
              <X />
            </Button>
          </div>
          <div className="mt-3 flex justify-end gap-2">
            <Button variant="outline" size="sm" onClick={onLater}>
              Later
            </Button>
            <Button size="sm" onClick={onRestart}>
              Restart
            </Button>
          </div>
        </>
      )}
    </div>
  );
}
