import type { ReactNode } from "react";
import { Select as Primitive } from "radix-ui";
import { Check, ChevronDown } from "lucide-react";
import { cn } from "./cn";

export interface SelectOption {
  value: string;
  label: ReactNode;
  /** What type-ahead matches and the trigger reads when `label` is not plain text. */
  textValue?: string;
  /** A line under the label in the list; the button shows the label alone. */
  description?: ReactNode;
  disabled?: boolean;
}

// The primitive keeps the empty value for "nothing chosen"; an option that means
// "none" (value "") travels under this stand-in instead.
const NONE = "\u0000none";

const toPrimitive = (value: string) => (value === "" ? NONE : value);
const fromPrimitive = (value: string) => (value === NONE ? "" : value);

export const selectTriggerClass =
  "flex h-9 w-full min-w-0 items-center justify-between gap-2 rounded-md border border-border bg-panel px-3 text-left text-sm outline-none focus-visible:ring-2 focus-visible:ring-ring disabled:cursor-not-allowed disabled:opacity-50 aria-invalid:border-destructive data-[placeholder]:text-muted-foreground";

/**
 * One choice from a short list: a button that reads the chosen option (or the
 * placeholder) and opens the list under it. Found as a combobox by its label.
 * A value the list does not hold still reads as itself.
 */
export function Select(props: {
  id?: string;
  value: string;
  onValueChange: (value: string) => void;
  options: readonly SelectOption[];
  placeholder?: string;
  disabled?: boolean;
  invalid?: boolean;
  "aria-label"?: string;
  "aria-describedby"?: string;
  className?: string;
  contentClassName?: string;
  size?: "sm" | "md";
}) {
  const hasNone = props.options.some((option) => option.value === "");
  const known = props.options.some((option) => option.value === props.value);
  const options =
    known || props.value === "" ? props.options : [{ value: props.value, label: props.value }, ...props.options];
  const value = props.value === "" && !hasNone ? "" : toPrimitive(props.value);
  return (
    <Primitive.Root
      value={value}
      onValueChange={(next) => {
        const plain = fromPrimitive(next);
        if (plain !== props.value) props.onValueChange(plain);
      }}
      disabled={props.disabled}
    >
      <Primitive.Trigger
        id={props.id}
        aria-label={props["aria-label"]}
        aria-describedby={props["aria-describedby"]}
        aria-invalid={props.invalid ? true : undefined}
        className={cn(selectTriggerClass, props.size === "sm" && "h-8 px-2", props.className)}
      >
        <span className="min-w-0 truncate">
          <Primitive.Value placeholder={props.placeholder ?? "Select..."} />
        </span>
        <Primitive.Icon asChild>
          <ChevronDown className="size-4 shrink-0 opacity-60" aria-hidden />
        </Primitive.Icon>
      </Primitive.Trigger>
      <Primitive.Portal>
        <Primitive.Content
          position="popper"
          sideOffset={4}
          className={cn(
            "z-50 max-h-[min(20rem,var(--radix-select-content-available-height))] min-w-[var(--radix-select-trigger-width)] overflow-hidden rounded-md border border-border bg-panel text-foreground shadow-lg",
            props.contentClassName,
          )}
        >
          <Primitive.Viewport className="p-1">
            {options.map((option) => (
              <Primitive.Item
                key={option.value}
                value={toPrimitive(option.value)}
                textValue={option.textValue}
                disabled={option.disabled}
                className={cn(
                  "relative flex cursor-default items-center gap-2 rounded py-1.5 pr-8 pl-2 text-sm outline-none select-none data-[disabled]:opacity-50 data-[highlighted]:bg-accent",
                  option.description != null && "flex-col items-start gap-0",
                )}
              >
                <Primitive.ItemText>{option.label}</Primitive.ItemText>
                {option.description != null && (
                  <span className="text-xs text-muted-foreground">{option.description}</span>
                )}
                <Primitive.ItemIndicator className="absolute right-2 inline-flex items-center">
                  <Check className="size-4" aria-hidden />
                </Primitive.ItemIndicator>
              </Primitive.Item>
            ))}
          </Primitive.Viewport>
        </Primitive.Content>
      </Primitive.Portal>
    </Primitive.Root>
  );
}
