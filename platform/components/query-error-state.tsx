import { AlertCircle } from "lucide-react";
import { Button } from "@/components/ui/button";
import { cn } from "@/components/ui/cn";

/** What a screen shows in place of its data when loading it failed: never the empty state. */
export function QueryErrorState({
  error,
  onRetry,
  retrying = false,
  className,
}: {
  error: unknown;
  onRetry: () => void;
  retrying?: boolean;
  className?: string;
}) {
  const detail = error instanceof Error && error.message ? error.message : null;
  return (
    <div role="alert" className={cn("flex flex-col items-center gap-3 px-4 py-8 text-center", className)}>
      <AlertCircle className="size-6 text-destructive" aria-hidden />
      <div>
        <p className="font-medium">Couldn&apos;t load this list.</p>
        {detail && <p className="mt-1 text-sm text-muted-foreground">{detail}</p>}
      </div>
      <Button variant="outline" size="sm" onClick={onRetry} disabled={retrying}>
        {retrying ? "Trying again..." : "Try again"}
      </Button>
    </div>
  );
}
