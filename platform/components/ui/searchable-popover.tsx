import type { ReactNode } from "react";
import { Popover } from "radix-ui";
import { Check, Search } from "lucide-react";
import { moveOptionFocus } from "./option-keys";

export type SearchableOption = {
  key: string;
  content: ReactNode;
  selected?: boolean;
  disabled?: boolean;
  onSelect: () => void;
};

/**
 * A popover holding a search field over a list of options, with arrow-key movement
 * between them. The caller owns the open state and the search text so it can filter
 * the options and reset after a choice.
 */
export function SearchablePopover(props: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  trigger: ReactNode;
  search: string;
  onSearchChange: (search: string) => void;
  searchPlaceholder: string;
  searchLabel: string;
  listLabel: string;
  emptyText: string;
  options: SearchableOption[];
  align?: "start" | "end";
  contentClassName?: string;
  listClassName?: string;
  footer?: ReactNode;
}) {
  return (
    <Popover.Root
      open={props.open}
      onOpenChange={(next) => {
        props.onOpenChange(next);
        if (!next) props.onSearchChange("");
      }}
    >
      <Popover.Trigger asChild>{props.trigger}</Popover.Trigger>
      <Popover.Portal>
        <Popover.Content
          onKeyDown={moveOptionFocus}
          align={props.align ?? "start"}
          sideOffset={4}
          className={`z-50 rounded-md border border-border bg-panel p-1 text-foreground shadow-lg ${props.contentClassName ?? "w-64"}`}
        >
          <div className="flex items-center gap-2 border-b border-border px-2 pb-1">
            <Search className="size-4 text-muted-foreground" />
            <input
              autoFocus
              value={props.search}
              onChange={(event) => props.onSearchChange(event.target.value)}
              placeholder={props.searchPlaceholder}
              aria-label={props.searchLabel}
              className="h-8 w-full bg-transparent text-sm outline-none placeholder:text-muted-foreground"
            />
          </div>
          <div
            role="listbox"
            aria-label={props.listLabel}
            className={`overflow-y-auto py-1 ${props.listClassName ?? "max-h-64"}`}
          >
            {props.options.length === 0 && (
              <p className="px-2 py-4 text-center text-sm text-muted-foreground">{props.emptyText}</p>
            )}
            {props.options.map((option) => (
              <button
                key={option.key}
                type="button"
                role="option"
                aria-selected={option.selected ?? false}
                disabled={option.disabled}
                onClick={option.onSelect}
                className={popoverItemClass}
              >
                {option.content}
                {option.selected && <Check className="size-4" />}
              </button>
            ))}
          </div>
          {props.footer}
        </Popover.Content>
      </Popover.Portal>
    </Popover.Root>
  );
}

export const popoverItemClass =
  "flex w-full items-center gap-2 rounded px-2 py-1.5 text-left text-sm hover:bg-accent focus-visible:bg-accent focus-visible:outline-none";
