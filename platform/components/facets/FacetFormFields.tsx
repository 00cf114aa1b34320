import { useCallback, useEffect, useMemo, useRef, useState, type FocusEvent, type KeyboardEvent } from "react";
import { cn } from "@/components/ui/cn";
import { FieldError } from "@/components/ui/input";
import type { FacetDefinition, FacetFormValues, FormValue } from "@/features/facets/types";
import { cloneFormValues, sameFormValues, sameValue } from "@/features/facets/values";
import { createSaveLoop } from "./auto-save";
import { FacetEditor } from "./editors";
import { formErrors, placeholderOf } from "./validation";

export interface FacetFormState {
  canSubmit: boolean;
  isDirty: boolean;
  values: FacetFormValues;
}

export interface FacetFormFieldsProps {
  definitions: readonly FacetDefinition[];
  values: FacetFormValues;
  /** `form`: stacked editors for dialogs; `inline`: a label and a borderless editor per row. */
  mode: "form" | "inline";
  autoSave?: boolean;
  onAutoSave?: (values: FacetFormValues) => Promise<unknown> | unknown;
  onStateChange?: (state: FacetFormState) => void;
  /** Show every field's error, not only those of fields already touched (a dialog's submit). */
  showAllErrors?: boolean;
  idPrefix?: string;
  className?: string;
}

/**
 * Takes in values that arrive from outside (the record reloaded after a save)
 * without losing what the user has changed since: a field the user left as it was
 * takes the new value, a field he changed keeps his.
 */
export function mergeIncoming(local: FacetFormValues, base: FacetFormValues, incoming: FacetFormValues) {
  const merged: FacetFormValues = { ...incoming };
  for (const key of new Set([...Object.keys(local), ...Object.keys(base)])) {
    if (!sameValue(local[key], base[key])) merged[key] = local[key];
  }
  return merged;
}

const isEnterTrigger = (event: KeyboardEvent) =>
  event.key === "Enter" &&
  !event.altKey &&
  !event.ctrlKey &&
  !event.metaKey &&
  !event.shiftKey &&
  !event.nativeEvent.isComposing &&
  (event.target instanceof HTMLInputElement ||
    (event.target instanceof HTMLTextAreaElement && event.target.hasAttribute("data-single-line"))) &&
  event.target.getAttribute("role") !== "combobox";

/** One editor per field definition, with required-field checks and, inline, saving as the user goes. */
export function FacetFormFields(props: FacetFormFieldsProps) {
  const { definitions, mode } = props;
  const [values, setValues] = useState<FacetFormValues>(() => cloneFormValues(props.values));
  const [touched, setTouched] = useState<ReadonlySet<string>>(() => new Set());
  const valuesRef = useRef(values);
  const baseRef = useRef(cloneFormValues(props.values));
  const incomingRef = useRef(props.values);

  if (incomingRef.current !== props.values) {
    // New values from outside: merge during render so the editors never show stale ones.
    const incoming = cloneFormValues(props.values);
    const changed = !sameFormValues(incoming, baseRef.current);
    incomingRef.current = props.values;
    if (changed) {
      const merged = mergeIncoming(valuesRef.current, baseRef.current, incoming);
      baseRef.current = incoming;
      valuesRef.current = merged;
      setValues(merged);
    }
  }

  const errors = useMemo(() => formErrors(definitions, values), [definitions, values]);
  const canSubmit = Object.keys(errors).length === 0;
  const isDirty = !sameFormValues(values, baseRef.current);

  const onStateChangeRef = useRef(props.onStateChange);
  onStateChangeRef.current = props.onStateChange;
  useEffect(() => {
    onStateChangeRef.current?.({ canSubmit, isDirty, values });
  }, [canSubmit, isDirty, values]);

  const onAutoSaveRef = useRef(props.onAutoSave);
  onAutoSaveRef.current = props.onAutoSave;
  const [loop] = useState(() =>
    createSaveLoop<FacetFormValues>(async (latest) => onAutoSaveRef.current?.(latest), cloneFormValues),
  );

  const definitionsRef = useRef(definitions);
  definitionsRef.current = definitions;
  const triggerSave = useCallback(() => {
    if (!props.autoSave) return;
    const current = valuesRef.current;
    if (Object.keys(formErrors(definitionsRef.current, current)).length > 0) return;
    if (sameFormValues(current, baseRef.current)) return;
    loop.request(current);
  }, [props.autoSave, loop]);

  const setField = (id: string, value: FormValue) => {
    const next = { ...valuesRef.current, [id]: value };
    valuesRef.current = next;
    setValues(next);
    setTouched((before) => (before.has(id) ? before : new Set(before).add(id)));
  };

  const onBlur = (_event: FocusEvent) => triggerSave();
  const onKeyDown = (event: KeyboardEvent) => {
    // After the event, so the editor's own Enter handling has happened first.
    if (isEnterTrigger(event)) setTimeout(triggerSave, 0);
  };

  const prefix = props.idPrefix ?? "facet";
  const inline = mode === "inline";

  return (
    <div
      className={cn(
        inline ? "grid grid-cols-[minmax(7rem,11rem)_1fr] items-center gap-x-3 gap-y-1" : "flex flex-col gap-4",
        props.className,
      )}
      onBlur={onBlur}
      onKeyDown={onKeyDown}
      data-mode={mode}
    >
      {definitions.map((definition) => {
        const id = `${prefix}-${definition.id}`;
        const error = props.showAllErrors || touched.has(definition.id) ? errors[definition.id] : undefined;
        const errorId = error ? `${id}-error` : undefined;
        const descriptionId = !inline && definition.description ? `${id}-description` : undefined;
        const editor = (
          <FacetEditor
            id={id}
            definition={definition}
            value={values[definition.id]}
            onChange={(value) => setField(definition.id, value)}
            onCommit={() => setTimeout(triggerSave, 0)}
            placeholder={placeholderOf(definition.label)}
            invalid={!!error}
            inline={inline}
            describedBy={[descriptionId, errorId].filter(Boolean).join(" ") || undefined}
          />
        );
        if (inline) {
          return (
            <div key={definition.id} className="contents" data-field-key={definition.key}>
              <label
                htmlFor={id}
                title={definition.description ?? undefined}
                className="truncate py-2 text-sm text-muted-foreground"
              >
                {definition.label}
              </label>
              <div className="min-w-0">
                {editor}
                {error && (
                  <p id={errorId} role="alert" className="px-3 pb-1 text-xs text-destructive">
                    {error}
                  </p>
                )}
              </div>
            </div>
          );
        }
        return (
          <div key={definition.id} className="flex flex-col gap-1.5" data-field-key={definition.key}>
            <label htmlFor={id} className="text-sm font-medium">
              {definition.label}
              {definition.required && <span className="text-destructive"> *</span>}
            </label>
            {editor}
            {definition.description && (
              <p id={descriptionId} className="text-xs text-muted-foreground">
                {definition.description}
              </p>
            )}
            <FieldError id={errorId}>{error}</FieldError>
          </div>
        );
      })}
    </div>
  );
}
