import { Tooltip } from "radix-ui";
import { ChevronLeft, ChevronRight } from "lucide-react";
import { useEffect, useRef, type ReactNode } from "react";
import { isFormField } from "@/app/shortcuts";
import { Button } from "@/components/ui/button";
import { cn } from "@/components/ui/cn";
import { Select } from "@/components/ui/select";
import { pageSizeChoices, paginatorText } from "./paging";

export interface TessarindPaginatorProps {
  pageIndex: number;
  pageSize: number;
  pageSizeOptions?: number[];
  total: number;
  hasNextPage: boolean;
  hasPreviousPage: boolean;
  onNextPage: () => void;
  onPreviousPage: () => void;
  onPageSizeChange?: (size: number) => void;
  isLoading?: boolean;
  className?: string;
}

function Tip({ label, keyName, children }: { label: string; keyName: string; children: ReactNode }) {
  return (
    <Tooltip.Root>
      <Tooltip.Trigger asChild>{children}</Tooltip.Trigger>
      <Tooltip.Portal>
        <Tooltip.Content sideOffset={4} className="z-50 rounded bg-foreground px-2 py-1 text-xs text-background shadow">
          {label} <kbd className="ml-1 opacity-70">{keyName}</kbd>
        </Tooltip.Content>
      </Tooltip.Portal>
    </Tooltip.Root>
  );
}

export function TessarindPaginator(props: TessarindPaginatorProps) {
  const canPrevious = !props.isLoading && props.hasPreviousPage;
  const canNext = !props.isLoading && props.hasNextPage;
  const choices = pageSizeChoices(props.pageSizeOptions ?? [25, 50, 100], props.pageSize);

  // The arrow keys page through the list, except while the user types.
  const latest = useRef({ canPrevious, canNext, props });
  latest.current = { canPrevious, canNext, props };
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.defaultPrevented || event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return;
      if (isFormField(event.target)) return;
      const { canPrevious, canNext, props } = latest.current;
      if (event.key === "ArrowLeft" && canPrevious) {
        event.preventDefault();
        props.onPreviousPage();
      } else if (event.key === "ArrowRight" && canNext) {
        event.preventDefault();
        props.onNextPage();
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);

  return (
    <Tooltip.Provider delayDuration={300}>
      <nav
        aria-label="Pagination"
        className={cn("flex items-center justify-between gap-4 px-3 py-2 text-sm", props.className)}
      >
        {/* A status, so a screen reader hears the new range after each page turn. */}
        <span role="status" className="text-muted-foreground">
          {paginatorText(props.pageIndex, props.pageSize, props.total)}
        </span>
        <div className="flex items-center gap-3">
          <div className="flex items-center gap-2 text-muted-foreground">
            <span aria-hidden>Rows per page</span>
            <Select
              aria-label="Rows per page"
              size="sm"
              className="w-20 text-foreground"
              value={String(props.pageSize)}
              disabled={props.isLoading || !props.onPageSizeChange}
              onValueChange={(value) => {
                const size = Number(value);
                if (Number.isInteger(size) && size > 0 && size !== props.pageSize) props.onPageSizeChange?.(size);
              }}
              options={choices.map((n) => ({ value: String(n), label: String(n) }))}
            />
          </div>
          <Tip label="Previous page" keyName="←">
            <Button
              variant="outline"
              size="icon"
              aria-label="Go to previous page"
              disabled={!canPrevious}
              onClick={props.onPreviousPage}
            >
              <ChevronLeft />
            </Button>
          </Tip>
          <Tip label="Next page" keyName="→">
            <Button
              variant="outline"
              size="icon"
              aria-label="Go to next page"
              disabled={!canNext}
              onClick={props.onNextPage}
            >
              <ChevronRight />
            </Button>
          </Tip>
        </div>
      </nav>
    </Tooltip.Provider>
  );
}
