import { useState } from "react";
import { Popover } from "radix-ui";
import { Check, ChevronsUpDown, Search } from "lucide-react";
import { TIMEZONE_OPTIONS, describeTimezone, filterTimezones } from "./timezones";
import { moveOptionFocus } from "../workspace/option-keys";

export function TimezonePicker(props: { id?: string; value: string; onChange: (timeZone: string) => void }) {
  const [open, setOpen] = useState(false);
  const [search, setSearch] = useState("");
  const shown = filterTimezones(search, TIMEZONE_OPTIONS);

  return (
    <Popover.Root
      open={open}
      onOpenChange={(next) => {
        setOpen(next);
        if (!next) setSearch("");
      }}
    >
      <Popover.Trigger asChild>
        <button
          id={props.id}
          type="button"
          className="flex h-9 w-full items-center justify-between gap-2 rounded-md border border-border bg-panel px-3 text-left text-sm"
        >
          <span className="truncate">{describeTimezone(props.value)}</span>
          <ChevronsUpDown className="size-4 shrink-0 text-muted-foreground" />
        </button>
      </Popover.Trigger>
      <Popover.Portal>
        <Popover.Content
          onKeyDown={moveOptionFocus}
          align="end"
          sideOffset={4}
          className="z-50 w-96 rounded-md border border-border bg-panel p-1 text-foreground shadow-lg"
        >
          <div className="flex items-center gap-2 border-b border-border px-2 pb-1">
            <Search className="size-4 text-muted-foreground" />
            <input
              autoFocus
              value={search}
              onChange={(event) => setSearch(event.target.value)}
              placeholder="Search timezones..."
              aria-label="Search timezones"
              className="h-8 w-full bg-transparent text-sm outline-none placeholder:text-muted-foreground"
            />
          </div>
          <div role="listbox" aria-label="Timezones" className="max-h-72 overflow-y-auto py-1">
            {shown.length === 0 && <p className="px-2 py-4 text-center text-sm text-muted-foreground">No timezones found</p>}
            {shown.map((option) => (
              <button
                key={option.value}
                type="button"
                role="option"
                aria-selected={option.value === props.value}
                onClick={() => {
                  setOpen(false);
                  setSearch("");
                  if (option.value !== props.value) props.onChange(option.value);
                }}
                className="flex w-full items-center gap-2 rounded px-2 py-1.5 text-left text-sm hover:bg-accent focus-visible:bg-accent focus-visible:outline-none"
              >
                <span className="flex-1 truncate">{option.label}</span>
                {option.value === props.value && <Check className="size-4" />}
              </button>
            ))}
          </div>
        </Popover.Content>
      </Popover.Portal>
    </Popover.Root>
  );
}
