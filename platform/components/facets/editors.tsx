import { useLayoutEffect, useRef, type InputHTMLAttributes } from "react";
import { PhoneInput } from "@/components/phone-input/PhoneInput";
import { ReferencePicker } from "@/components/reference-picker/ReferencePicker";
import { cn } from "@/components/ui/cn";
import { DatePicker } from "@/components/ui/date-picker";
import { Input } from "@/components/ui/input";
import { Switch } from "@/components/ui/switch";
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

/**
 * A one-line text value that wraps instead of being cut, for the narrow
 * properties column: it grows to show the whole value and Enter does not add a line.
 */
function WrappingText(props: EditorProps) {
  const ref = useRef<HTMLTextAreaElement>(null);
  const value = typeof props.value === "string" || typeof props.value === "number" ? String(props.value) : "";
  useLayoutEffect(() => {
    const area = ref.current;
    if (!area) return;
    area.style.height = "auto";
    area.style.height = `${area.scrollHeight}px`;
  }, [value]);
  return (
    <textarea
      ref={ref}
      id={props.id}
      rows={1}
      data-single-line=""
      value={value}
      placeholder={props.placeholder}
      aria-invalid={props.invalid ? true : undefined}
      aria-describedby={props.describedBy}
      onChange={(event) => props.onChange(event.target.value.replace(/\r?\n/g, " "))}
      onKeyDown={(event) => {
        if (event.key === "Enter") event.preventDefault();
      }}
      className={cn(
        "block min-h-9 w-full resize-none overflow-hidden rounded-md border px-3 py-2 text-sm leading-5 break-words outline-none placeholder:text-muted-foreground focus-visible:ring-2 focus-visible:ring-ring aria-invalid:border-destructive",
        inlineClass,
      )}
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
      <Switch
        id={props.id}
        checked={checked}
        aria-describedby={props.describedBy}
        onCheckedChange={(next) => {
          props.onChange(next);
          props.onCommit();
        }}
      />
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
    case "datetime":
      return (
        <DatePicker
          id={props.id}
          withTime={definition.dataType === "datetime"}
          value={typeof props.value === "string" ? props.value : ""}
          onChange={(value) => props.onChange(value || null)}
          onClose={props.onCommit}
          placeholder={props.placeholder}
          clearLabel={`Clear ${props.definition.label}`}
          invalid={props.invalid}
          aria-describedby={props.describedBy}
          triggerClassName={cn(props.inline && inlineClass)}
        />
      );
    case "time":
      return <TextInput {...props} type="time" value={timeOfDayText(props.value) ?? ""} />;
    case "email":
      return props.inline ? <WrappingText {...props} /> : <TextInput {...props} type="email" />;
    case "url":
      return props.inline ? <WrappingText {...props} /> : <TextInput {...props} type="url" />;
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
      return props.inline ? <WrappingText {...props} /> : <TextInput {...props} />;
  }
}
