import { useState } from "react";
import { ChevronsUpDown } from "lucide-react";
import { SearchablePopover } from "@/components/ui/searchable-popover";
import { TIMEZONE_OPTIONS, describeTimezone, filterTimezones } from "./timezones";

export function TimezonePicker(props: { id?: string; value: string; onChange: (timeZone: string) => void }) {
  const [open, setOpen] = useState(false);
  const [search, setSearch] = useState("");

  return (
    <SearchablePopover
      open={open}
      onOpenChange={setOpen}
      search={search}
      onSearchChange={setSearch}
      searchPlaceholder="Search timezones..."
      searchLabel="Search timezones"
      listLabel="Timezones"
      emptyText="No timezones found"
      align="end"
      contentClassName="w-96"
      listClassName="max-h-72"
      trigger={
        <button
          id={props.id}
          type="button"
          className="flex h-9 w-full items-center justify-between gap-2 rounded-md border border-border bg-panel px-3 text-left text-sm"
        >
          <span className="truncate">{describeTimezone(props.value)}</span>
          <ChevronsUpDown className="size-4 shrink-0 text-muted-foreground" />
        </button>
      }
      options={filterTimezones(search, TIMEZONE_OPTIONS).map((option) => ({
        key: option.value,
        selected: option.value === props.value,
        content: <span className="flex-1 truncate">{option.label}</span>,
        onSelect: () => {
          setOpen(false);
          setSearch("");
          if (option.value !== props.value) props.onChange(option.value);
        },
      }))}
    />
  );
}
