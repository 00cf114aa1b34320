import { useState, type ChangeEvent } from "react";
import { DropdownMenu as Menu, Popover } from "radix-ui";
import { DayPicker, type DropdownProps, type Matcher } from "react-day-picker";
import "react-day-picker/style.css";
import { CalendarDays, ChevronDown, X } from "lucide-react";
import { toDate } from "@/features/settings/formatting";
import { useFormatters } from "@/features/settings/useWorkspacePreferences";
import { Button } from "./button";
import { cn } from "./cn";
import { Input } from "./input";

const pad = (n: number) => String(n).padStart(2, "0");
const DAY = /^(\d{4})-(\d{2})-(\d{2})/;
const CLOCK = /^(\d{1,2}):(\d{2})$/;

/** The local day of a "yyyy-MM-dd" text (a longer ISO text counts by its first ten characters). */
export function dayOf(text: string): Date | undefined {
  const match = DAY.exec(text);
  if (!match) return undefined;
  const date = new Date(Number(match[1]), Number(match[2]) - 1, Number(match[3]));
  return Number.isNaN(date.getTime()) ? undefined : date;
}

/** A local day as "yyyy-MM-dd". */
export function dayText(date: Date): string {
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

const clockOf = (date: Date) => `${pad(date.getHours())}:${pad(date.getMinutes())}`;

/**
 * The calendar's month and year pickers: a menu rather than the browser's own select. Its
 * items exist only while it is open, so a closed calendar does not carry a century of years.
 */
function CalendarDropdown(props: DropdownProps) {
  const current = props.options?.find((option) => option.value === props.value);
  return (
    <Menu.Root>
      <Menu.Trigger asChild>
        <button
          type="button"
          aria-label={props["aria-label"]}
          disabled={props.disabled}
          className="inline-flex h-8 items-center gap-1 rounded-md px-1.5 text-sm font-medium outline-none hover:bg-accent focus-visible:ring-2 focus-visible:ring-ring"
        >
          {current?.label}
          <ChevronDown className="size-4 opacity-60" aria-hidden />
        </button>
      </Menu.Trigger>
      <Menu.Portal>
        <Menu.Content
          // Open on the chosen month or year, not at the top of the list (after the menu's own focus).
          ref={(node) => {
            if (node) setTimeout(() => node.querySelector<HTMLElement>('[data-state="checked"]')?.focus(), 0);
          }}
          sideOffset={4}
          className="z-50 max-h-64 overflow-y-auto rounded-md border border-border bg-panel p-1 text-foreground shadow-lg"
        >
          <Menu.RadioGroup
            value={String(props.value ?? "")}
            onValueChange={(value) =>
              props.onChange?.({ target: { value } } as unknown as ChangeEvent<HTMLSelectElement>)
            }
          >
            {(props.options ?? []).map((option) => (
              <Menu.RadioItem
                key={option.value}
                value={String(option.value)}
                disabled={option.disabled}
                className="cursor-default rounded px-2 py-1 text-sm outline-none select-none data-[disabled]:opacity-50 data-[highlighted]:bg-accent data-[state=checked]:font-semibold"
              >
                {option.label}
              </Menu.RadioItem>
            ))}
          </Menu.RadioGroup>
        </Menu.Content>
      </Menu.Portal>
    </Menu.Root>
  );
}

const THIS_YEAR = new Date().getFullYear();

/**
 * A calendar day, or a day and a time, picked from a calendar in a popover. The
 * button reads the value in the user's date format, or the placeholder when none
 * is set; the clear button beside it empties it. Days travel as "yyyy-MM-dd",
 * days with a time as the ISO instant of that local wall time; empty is "".
 */
export function DatePicker(props: {
  id?: string;
  value: string;
  onChange: (value: string) => void;
  withTime?: boolean;
  placeholder?: string;
  /** The clear button's accessible name. */
  clearLabel?: string;
  disabled?: boolean;
  invalid?: boolean;
  "aria-label"?: string;
  "aria-describedby"?: string;
  className?: string;
  triggerClassName?: string;
  /** Called when the calendar closes, so a form that saves as the user goes can save. */
  onClose?: () => void;
  /** How the chosen value reads, when not in the user's own format. */
  format?: (date: Date) => string;
  /**
   * With a time: the time field's text while nothing is chosen, which a picked day takes; a
   * time set before any day then counts for today.
   */
  defaultTime?: string;
  /** Days the calendar does not offer. */
  disabledDays?: Matcher | Matcher[];
}) {
  const { formatDate, formatDateTime } = useFormatters();
  const [open, setOpen] = useState(false);
  const selected = props.withTime ? (toDate(props.value) ?? undefined) : dayOf(props.value);
  const emptyTime = props.defaultTime ?? "";
  const [time, setTime] = useState(selected && props.withTime ? clockOf(selected) : emptyTime);
  const [month, setMonth] = useState<Date | undefined>(selected);

  const shown = selected
    ? props.format
      ? props.format(selected)
      : props.withTime
        ? formatDateTime(selected)
        : formatDate(selected)
    : "";

  const openChange = (next: boolean) => {
    setOpen(next);
    if (next) {
      setMonth(selected);
      setTime(selected && props.withTime ? clockOf(selected) : emptyTime);
    } else props.onClose?.();
  };

  const pickDay = (day: Date | undefined) => {
    if (!day) return;
    if (!props.withTime) {
      props.onChange(dayText(day));
      openChange(false);
      return;
    }
    const picked = new Date(day);
    const clock = CLOCK.exec(time) ?? (selected ? CLOCK.exec(clockOf(selected)) : null);
    picked.setHours(clock ? Number(clock[1]) : 9, clock ? Number(clock[2]) : 0, 0, 0);
    setTime(clockOf(picked));
    props.onChange(picked.toISOString());
  };

  const changeTime = (text: string) => {
    setTime(text);
    const clock = CLOCK.exec(text);
    const day = selected ?? (props.defaultTime !== undefined ? new Date() : undefined);
    if (!clock || !day) return;
    const next = new Date(day);
    next.setHours(Number(clock[1]), Number(clock[2]), 0, 0);
    props.onChange(next.toISOString());
  };

  const placeholder = props.placeholder ?? (props.withTime ? "Pick a date and time" : "Pick a date");
  return (
    <div className={cn("flex min-w-0 items-center gap-1", props.className)}>
      <Popover.Root open={open} onOpenChange={openChange}>
        <Popover.Trigger asChild>
          <button
            id={props.id}
            type="button"
            disabled={props.disabled}
            aria-label={props["aria-label"]}
            aria-describedby={props["aria-describedby"]}
            aria-invalid={props.invalid ? true : undefined}
            data-empty={selected ? undefined : ""}
            className={cn(
              "flex min-h-9 w-full min-w-0 items-center gap-2 rounded-md border border-border bg-panel px-3 py-1.5 text-left text-sm outline-none focus-visible:ring-2 focus-visible:ring-ring disabled:cursor-not-allowed disabled:opacity-50 aria-invalid:border-destructive data-[empty]:text-muted-foreground",
              props.triggerClassName,
            )}
          >
            <CalendarDays className="size-4 shrink-0 opacity-60" aria-hidden />
            <span className="min-w-0 break-words">{selected ? shown : placeholder}</span>
          </button>
        </Popover.Trigger>
        <Popover.Portal>
          <Popover.Content
            align="start"
            sideOffset={4}
            className="z-50 rounded-md border border-border bg-panel p-2 text-foreground shadow-lg"
          >
            <DayPicker
              mode="single"
              selected={selected}
              month={month}
              onMonthChange={setMonth}
              onSelect={pickDay}
              disabled={props.disabledDays}
              captionLayout="dropdown"
              startMonth={new Date(1900, 0)}
              endMonth={new Date(THIS_YEAR + 20, 11)}
              components={{ Dropdown: CalendarDropdown }}
            />
            {props.withTime && (
              <label className="mt-2 flex items-center gap-2 px-1 text-sm">
                <span className="text-muted-foreground">Time</span>
                <Input
                  type="time"
                  value={time}
                  onChange={(event) => changeTime(event.target.value)}
                  className="h-8 w-32 dark:[color-scheme:dark]"
                />
              </label>
            )}
          </Popover.Content>
        </Popover.Portal>
      </Popover.Root>
      {selected && !props.disabled && (
        <Button
          variant="ghost"
          size="icon"
          aria-label={props.clearLabel ?? "Clear date"}
          className="shrink-0 text-muted-foreground"
          onClick={() => {
            props.onChange("");
            props.onClose?.();
          }}
        >
          <X />
        </Button>
      )}
    </div>
  );
}
