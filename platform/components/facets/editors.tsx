import type { InputHTMLAttributes } from "react";
import { Switch } from "radix-ui";
import { PhoneInput } from "@/components/phone-input/PhoneInput";
import { ReferencePicker } from "@/components/reference-picker/ReferencePicker";
import { cn } from "@/components/ui/cn";
import { Input } from "@/components/ui/input";
import { optionsOf, referenceConfigOf } from "@/features/facets/definitions";
import type { FacetDefinition, FormValue } from "@/features/facets/types";
import { timeOfDayText } from "@/features/facets/values";
import { OptionPicker } from "./OptionPicker";

export interface EditorProps {
  id: string;
  definition: FacetDefinition;
  value: FormValue;
  onChange: (value: FormValue) => void;
  /** A discrete change (a pick, a toggle) is complete: the inline form may save. */
  onCommit: () => void;
  placeholder: string;
  invalid: boolean;
  inline: boolean;
  describedBy?: string;
}

const pad = (n: number) => String(n).padStart(2, "0");
const ZONED = /(?:Z|[+-]\d{2}:?\d{2})$/i;

/** A stored date-time as the local "yyyy-MM-ddTHH:mm" a date-time input takes. */
export function toDateTimeInput(value: FormValue): string {
  if (typeof value !== "string" || value === "") return "";
  if (!ZONED.test(value)) return value.slice(0, 16);
  const date = new Date(value);
  if (Number.isNaN(date.getTime())) return "";
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}T${pad(date.getHours())}:${pad(date.getMinutes())}`;
}

/** What a date-time input's local wall time is as an instant; the service stores instants. */
export function fromDateTimeInput(text: string): string | null {
  if (!text) return null;
  const date = new Date(text);
  return Number.isNaN(date.getTime()) ? null : date.toISOString();
}

// Native pickers (calendar, clock, spinners) follow the page's theme, not the system's.
const inlineClass =
  "border-transparent bg-transparent shadow-none hover:bg-accent focus-visible:bg-panel dark:[color-scheme:dark]";
const themedClass = "dark:[color-scheme:dark]";

function TextInput(props: EditorProps & { type?: string; inputProps?: InputHTMLAttributes<HTMLInputElement> }) {
  return (
    <Input
      id={props.id}
      type={props.type ?? "text"}
      value={typeof props.value === "string" || typeof props.value === "number" ? String(props.value) : ""}
      placeholder={props.placeholder}
      aria-invalid={props.invalid ? true : undefined}
      aria-describedby={props.describedBy}
      onChange={(event) => props.onChange(event.target.value)}
      className={cn(themedClass, props.inline && inlineClass)}
      {...props.inputProps}
    />
  );
}

function NumberInput(props: EditorProps & { currency?: boolean }) {
  const input = (
    <Input
      id={props.id}
      type="number"
      step={props.currency ? "any" : 1}
      inputMode="decimal"
      value={typeof props.value === "number" ? String(props.value) : typeof props.value === "string" ? props.value : ""}
      placeholder={props.placeholder}
      aria-invalid={props.invalid ? true : undefined}
      aria-describedby={props.describedBy}
      onChange={(event) => {
        const number = event.target.valueAsNumber;
        props.onChange(Number.isNaN(number) ? null : number);
      }}
      className={cn(themedClass, props.inline && inlineClass, props.currency && "pl-6")}
    />
  );
  if (!props.currency) return input;
  return (
    <div className="relative">
      <span className="pointer-events-none absolute top-1/2 left-2.5 -translate-y-1/2 text-sm text-muted-foreground">
        $
      </span>
      {input}
    </div>
  );
}

function BooleanToggle(props: EditorProps) {
  const checked = props.value === true;
  return (
    <div className={cn("flex h-9 items-center gap-2", props.inline && "px-3")}>
      <Switch.Root
        id={props.id}
        checked={checked}
        aria-describedby={props.describedBy}
        onCheckedChange={(next) => {
          props.onChange(next);
          props.onCommit();
        }}
        className="relative h-5 w-9 shrink-0 rounded-full bg-muted outline-none focus-visible:ring-2 focus-visible:ring-ring data-[state=checked]:bg-primary"
      >
        <Switch.Thumb className="block size-4 translate-x-0.5 rounded-full bg-white shadow transition-transform data-[state=checked]:translate-x-[18px]" />
      </Switch.Root>
      <span className="text-sm text-muted-foreground">
        {props.value === undefined || props.value === null ? "—" : checked ? "Yes" : "No"}
      </span>
    </div>
  );
}

/** The editor of a field, chosen by its data type. */
export function FacetEditor(props: EditorProps) {
  const { definition } = props;
  switch (definition.dataType) {
    case "number":
      return <NumberInput {...props} />;
    case "currency":
      return <NumberInput {...props} currency />;
    case "boolean":
      return <BooleanToggle {...props} />;
    case "date":
      return <TextInput {...props} type="date" />;
    case "time":
      return <TextInput {...props} type="time" value={timeOfDayText(props.value) ?? ""} />;
    case "datetime":
      return (
        <TextInput
          {...props}
          type="datetime-local"
          value={toDateTimeInput(props.value)}
          onChange={(text) => props.onChange(fromDateTimeInput(String(text ?? "")))}
        />
      );
    case "email":
      return <TextInput {...props} type="email" />;
    case "url":
      return <TextInput {...props} type="url" />;
    case "telephone":
      return (
        <PhoneInput
          id={props.id}
          value={typeof props.value === "string" ? props.value : ""}
          onChange={props.onChange}
          onCountryChange={props.onCommit}
          placeholder={props.placeholder}
          invalid={props.invalid}
          inline={props.inline}
        />
      );
    case "single_select":
    case "multi_select":
      return (
        <OptionPicker
          id={props.id}
          options={optionsOf(definition)}
          multiple={definition.dataType === "multi_select"}
          value={props.value as string | string[] | null | undefined}
          onChange={(value) => {
            props.onChange(value);
            props.onCommit();
          }}
          placeholder={props.placeholder}
          invalid={props.invalid}
          inline={props.inline}
        />
      );
    case "reference": {
      const config = referenceConfigOf(definition);
      return (
        <ReferencePicker
          id={props.id}
          target={config?.relatedTargetObjectType ?? ""}
          multiple={config?.relationMode === "multi"}
          value={props.value as string | string[] | null | undefined}
          onChange={(value) => {
            props.onChange(value);
            props.onCommit();
          }}
          placeholder={props.placeholder}
          invalid={props.invalid}
          inline={props.inline}
        />
      );
    }
    default:
      return <TextInput {...props} />;
  }
}
