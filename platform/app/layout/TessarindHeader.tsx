import { useRouter } from "@tanstack/react-router";
import { ArrowLeft, ArrowRight } from "lucide-react";
import { useEffect, useState, type ReactNode } from "react";
import { Button } from "@/components/ui/button";
import { cn } from "@/components/ui/cn";
import { invoke } from "@/app/desktop";
import { isDesktopRuntime } from "@/app/runtime";

interface Props {
  children?: ReactNode;
  enableNavButtons?: boolean;
  enableDragRegion?: boolean;
  enablePushDown?: boolean;
  className?: string;
  /** Tests render the desktop form outside the shell. */
  desktop?: boolean;
}

/** Back/forward availability from the window's history and the router's entry state. */
export function historyButtons(length: number, position: number | undefined, hasState: boolean) {
  return {
    canGoBack: length > 1 && hasState && (position ?? 1) > 0,
    canGoForward: position !== undefined && position < length - 1,
  };
}

function useHistoryButtons() {
  const router = useRouter();
  const read = () => {
    const state = window.history.state as { __TSR_index?: number } | null;
    return historyButtons(window.history.length, state?.__TSR_index, state != null);
  };
  const [buttons, setButtons] = useState(read);
  useEffect(() => router.history.subscribe(() => setButtons(read())), [router]);
  return { ...buttons, back: () => router.history.back(), forward: () => router.history.forward() };
}

/** Pressing on the header (not on a control) moves the window; a double click maximises it. */
const dragHandlers = {
  onMouseDown(event: React.MouseEvent) {
    if (event.button !== 0 || (event.target as Element).closest("button, a, input, [data-no-drag]")) return;
    if (event.detail === 2) void invoke("plugin:window|internal_toggle_maximize").catch(() => {});
    else void invoke("plugin:window|start_dragging").catch(() => {});
  },
};

function NavButtons() {
  const { canGoBack, canGoForward, back, forward } = useHistoryButtons();
  return (
    <div className="ml-auto flex items-center gap-1" data-no-drag>
      <Button variant="ghost" size="icon" aria-label="Go back" disabled={!canGoBack} onClick={back}>
        <ArrowLeft />
      </Button>
      <Button variant="ghost" size="icon" aria-label="Go forward" disabled={!canGoForward} onClick={forward}>
        <ArrowRight />
      </Button>
    </div>
  );
}

export function TessarindHeader({
  children,
  enableNavButtons = false,
  enableDragRegion = true,
  enablePushDown = false,
  className,
  desktop = isDesktopRuntime,
}: Props) {
  if (!desktop) return children ? <>{children}</> : null;
  const drag = enableDragRegion ? { "data-tessarind-drag-region": "", ...dragHandlers } : {};
  const row = "flex min-h-10 items-center gap-2 border-b border-border px-2";
  if (enablePushDown) {
    return (
      <div className={className}>
        <div className={cn(row, enableDragRegion && "select-none")} {...drag}>
          {enableNavButtons && <NavButtons />}
        </div>
        <div className={row}>{children}</div>
      </div>
    );
  }
  return (
    <div className={cn(row, enableDragRegion && "select-none", className)} {...drag}>
      <div className="min-w-0 flex-1">{children}</div>
      {enableNavButtons && <NavButtons />}
    </div>
  );
}
