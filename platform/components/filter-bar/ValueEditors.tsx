import { useState } from "react";
import { DayPicker } from "react-day-picker";
import "react-day-picker/style.css";
import { Check } from "lucide-react";
import { isPaletteColor, SWATCH_CLASS } from "@/components/color-picker/palette";
import { Button } from "@/components/ui/button";
import { cn } from "@/components/ui/cn";
import { Input } from "@/components/ui/input";
import { DATE_PRESETS, formatDateValue, matchingOptions, presetValue, type FilterFieldDefinition } from "./filters";

/** Options of a select field with check boxes; a click on the row and on the box do different things. */
export function OptionList(props: {
  field: FilterFieldDefinition;
  placeholder: string;
  selected: readonly string[];
  onRowClick?: (value: string) => void;
  onToggle: (value: string) => void;
}) {
  const [search, setSearch] = useState("");
  const options = matchingOptions(props.field, search);
  return (
    <div className="flex w-56 flex-col gap-1">
      <Input
        autoFocus
        value={search}
        onChange={(event) => setSearch(event.target.value)}
        placeholder={props.placeholder}
        aria-label={props.placeholder}
        className="h-8"
      />
      <div role="listbox" aria-multiselectable className="max-h-64 overflow-auto py-1">
        {options.length === 0 && <p className="px-2 py-1.5 text-sm text-muted-foreground">No options found.</p>}
        {options.map((option) => {
          const checked = props.selected.includes(option.value);
          return (
            <div
              key={option.value}
              role="option"
              aria-selected={checked}
              tabIndex={0}
              onClick={() => (props.onRowClick ?? props.onToggle)(option.value)}
              onKeyDown={(event) => {
                if (event.key === "Enter" || event.key === " ") {
                  event.preventDefault();
                  (props.onRowClick ?? props.onToggle)(option.value);
                }
              }}
              className="flex cursor-default items-center gap-2 rounded px-2 py-1.5 text-sm outline-none hover:bg-accent focus-visible:bg-accent"
            >
              <button
                type="button"
                role="checkbox"
                aria-checked={checked}
                aria-label={`Toggle ${option.label}`}
                onClick={(event) => {
                  event.stopPropagation();
                  props.onToggle(option.value);
                }}
                className={cn(
                  "flex size-4 shrink-0 items-center justify-center rounded border border-border",
                  checked && "border-primary bg-primary text-primary-foreground",
                )}
              >
                {checked && <Check className="size-3" />}
              </button>
              {isPaletteColor(option.color) && (
                <span aria-hidden className={cn("size-2 rounded-full", SWATCH_CLASS[option.color])} />
              )}
              <span className="truncate">{option.label}</span>
            </div>
          );
        })}
      </div>
    </div>
  );
}

export function BooleanEditor({ current, onPick }: { current?: unknown; onPick: (value: boolean) => void }) {
  const isYes = current === true || current === "true";
  const isNo = current === false || current === "false";
  return (
    <div className="flex flex-col gap-1">
      <Button variant={isYes ? "outline" : "ghost"} size="sm" aria-pressed={isYes} onClick={() => onPick(true)}>
        Yes
      </Button>
      <Button variant={isNo ? "outline" : "ghost"} size="sm" aria-pressed={isNo} onClick={() => onPick(false)}>
        No
      </Button>
    </div>
  );
}

const TIME = /^(\d{1,2}):(\d{2})$/;

/** Presets of past spans, or a day from a calendar (with a time for date-and-time fields). */
export function DateEditor({ dataType, onApply }: { dataType: string; onApply: (value: string) => void }) {
  const [custom, setCustom] = useState(false);
  const [time, setTime] = useState("");
  if (!custom) {
    return (
      <div className="flex flex-col gap-0.5">
        {DATE_PRESETS.map((preset) => (
          <Button
            key={preset.label}
            variant="ghost"
            size="sm"
            className="justify-start"
            onClick={() => onApply(presetValue(dataType, preset.label))}
          >
            {preset.label}
          </Button>
        ))}
        <Button variant="ghost" size="sm" className="justify-start" onClick={() => setCustom(true)}>
          Custom date...
        </Button>
      </div>
    );
  }
  return (
    <div className="flex flex-col gap-2">
      <DayPicker
        mode="single"
        onSelect={(day) => {
          if (!day) return;
          const picked = new Date(day);
          const match = TIME.exec(time.trim());
          if (dataType === "datetime" && match) picked.setHours(Number(match[1]), Number(match[2]), 0, 0);
          onApply(formatDateValue(dataType, picked));
        }}
      />
      {dataType === "datetime" && (
        <Input
          value={time}
          onChange={(event) => setTime(event.target.value)}
          placeholder="Select time first"
          aria-label="Time"
          className="h-8"
        />
      )}
    </div>
  );
}

/** A text or number field with Enter and "Apply"; Apply waits for something to apply. */
export function InputEditor(props: {
  kind: "text" | "number";
  placeholder: string;
  initial?: string;
  onApply: (text: string) => void;
}) {
  const [text, setText] = useState(props.initial ?? "");
  const empty = props.kind === "number" ? text === "" : text.trim() === "";
  const apply = () => {
    if (!empty) props.onApply(text);
  };
  return (
    <form
      className="flex w-56 flex-col gap-2"
      onSubmit={(event) => {
        event.preventDefault();
        apply();
      }}
    >
      <Input
        autoFocus
        type={props.kind}
        value={text}
        onChange={(event) => setText(event.target.value)}
        placeholder={props.placeholder}
        aria-label={props.placeholder}
        className="h-8"
      />
      <Button type="submit" size="sm" disabled={empty}>
        Apply
      </Button>
    </form>
  );
}
