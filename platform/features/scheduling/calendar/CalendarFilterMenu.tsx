import { DropdownMenu as Menu } from "radix-ui";
import { Check, ListFilter } from "lucide-react";
import { Button } from "@/components/ui/button";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuLabel,
  DropdownMenuSeparator,
  DropdownMenuTrigger,
} from "@/components/ui/dropdown-menu";

export interface FilterOption {
  id: string;
  label: string;
}

function toggled(list: string[] | undefined, id: string): string[] | undefined {
  const next = list?.includes(id) ? list.filter((x) => x !== id) : [...(list ?? []), id];
  return next.length ? next : undefined;
}

/** Appointment types and advisors to keep on the calendar; nothing ticked keeps everything. */
export function CalendarFilterMenu(props: {
  types: FilterOption[];
  advisors: FilterOption[];
  appointmentTypeIds?: string[];
  advisorIds?: string[];
  onChange: (next: { appointmentTypeIds?: string[]; advisorIds?: string[] }) => void;
}) {
  const count = (props.appointmentTypeIds?.length ?? 0) + (props.advisorIds?.length ?? 0);
  const group = (
    title: string,
    options: FilterOption[],
    chosen: string[] | undefined,
    key: "appointmentTypeIds" | "advisorIds",
  ) =>
    options.length === 0 ? null : (
      <>
        <DropdownMenuLabel className="text-xs text-muted-foreground">{title}</DropdownMenuLabel>
        {options.map((option) => (
          <Menu.CheckboxItem
            key={option.id}
            checked={!!chosen?.includes(option.id)}
            onSelect={(event) => event.preventDefault()}
            onCheckedChange={() => props.onChange({ [key]: toggled(chosen, option.id) })}
            className="flex cursor-default items-center gap-2 rounded px-2 py-1.5 text-sm outline-none select-none data-[highlighted]:bg-accent"
          >
            <span className="grid size-4 place-items-center">
              <Menu.ItemIndicator>
                <Check className="size-4" />
              </Menu.ItemIndicator>
            </span>
            {option.label}
          </Menu.CheckboxItem>
        ))}
      </>
    );
  return (
    <DropdownMenu>
      <DropdownMenuTrigger asChild>
        <Button variant="ghost" size="sm">
          <ListFilter />
          {count ? `Filter (${count})` : "Filter"}
        </Button>
      </DropdownMenuTrigger>
      <DropdownMenuContent align="end" className="max-h-96 overflow-y-auto">
        {group("Appointment types", props.types, props.appointmentTypeIds, "appointmentTypeIds")}
        {props.types.length && props.advisors.length ? <DropdownMenuSeparator /> : null}
        {group("Advisors", props.advisors, props.advisorIds, "advisorIds")}
      </DropdownMenuContent>
    </DropdownMenu>
  );
}
