import { useState } from "react";
import { Popover } from "radix-ui";
import { DayPicker } from "react-day-picker";
import "react-day-picker/style.css";
import { CalendarDays, X } from "lucide-react";
import { Button } from "@/components/ui/button";
import { cn } from "@/components/ui/cn";
import { dayToLocalDate, formatExpiryDay, localDateToDay } from "./knowledge";

/** A calendar day or none; shows "Mar 4, 2026" or its placeholder. */
export function ExpiryDatePicker(props: { id: string; day: string; onChange: (day: string) => void }) {
  const [open, setOpen] = useState(false);
  const selected = dayToLocalDate(props.day);
  return (
    <div className="flex items-center gap-1">
      <Popover.Root open={open} onOpenChange={setOpen}>
        <Popover.Trigger asChild>
          <button
            id={props.id}
            type="button"
            className={cn(
              "flex h-9 w-full items-center gap-2 rounded-md border border-border bg-panel px-3 text-left text-sm outline-none focus-visible:ring-2 focus-visible:ring-ring",
              !props.day && "text-muted-foreground",
            )}
          >
            <CalendarDays className="size-4 shrink-0 opacity-60" aria-hidden />
            {props.day ? formatExpiryDay(props.day) : "No expiry date"}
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
              defaultMonth={selected}
              onSelect={(date) => {
                if (date) props.onChange(localDateToDay(date));
                setOpen(false);
              }}
            />
          </Popover.Content>
        </Popover.Portal>
      </Popover.Root>
      {props.day && (
        <Button variant="ghost" size="icon" aria-label="Clear expiry date" onClick={() => props.onChange("")}>
          <X />
        </Button>
      )}
    </div>
  );
}
