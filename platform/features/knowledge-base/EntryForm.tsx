import { useId, useState, type FormEvent, type ReactNode } from "react";
import { Button } from "@/components/ui/button";
import { cn } from "@/components/ui/cn";
import { DatePicker, dayText } from "@/components/ui/date-picker";
import { FieldError, Input, Label } from "@/components/ui/input";
import { entryErrors, formatExpiryDay, type EntryForm as Form } from "./knowledge";

/**
 * One knowledge entry as a form: the new-entry form and every listed entry share it. `onSave`
 * answers whether the save went through; the form keeps what was typed either way.
 */
export function EntryForm(props: {
  initial: Form;
  onSave: (form: Form) => Promise<boolean>;
  dimmed?: boolean;
  footer?: ReactNode;
  actions?: ReactNode;
  label: string;
}) {
  const id = useId();
  const [form, setForm] = useState(props.initial);
  const [checked, setChecked] = useState(false);
  const [saving, setSaving] = useState(false);
  const errors = checked ? entryErrors(form) : {};

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    setChecked(true);
    if (Object.keys(entryErrors(form)).length > 0 || saving) return;
    setSaving(true);
    try {
      if (await props.onSave(form)) setChecked(false);
    } finally {
      setSaving(false);
    }
  };

  return (
    <form
      aria-label={props.label}
      onSubmit={submit}
      noValidate
      className={cn("flex flex-col gap-3 py-4", props.dimmed && "opacity-60")}
    >
      <div className="grid gap-3 sm:grid-cols-[1fr_14rem]">
        <div className="flex flex-col gap-1.5">
          <Label htmlFor={`${id}-title`}>Topic</Label>
          <Input
            id={`${id}-title`}
            placeholder="Entry title..."
            value={form.title}
            aria-invalid={errors.title ? true : undefined}
            onChange={(event) => setForm({ ...form, title: event.target.value })}
          />
          <FieldError>{errors.title}</FieldError>
        </div>
        <div className="flex flex-col gap-1.5">
          <Label htmlFor={`${id}-expiry`}>Expiry date</Label>
          <DatePicker
            id={`${id}-expiry`}
            value={form.expiryDay}
            onChange={(expiryDay) => setForm({ ...form, expiryDay })}
            placeholder="No expiry date"
            clearLabel="Clear expiry date"
            format={(date) => formatExpiryDay(dayText(date))}
          />
        </div>
      </div>
      <div className="flex flex-col gap-1.5">
        <Label htmlFor={`${id}-content`}>Content</Label>
        <textarea
          id={`${id}-content`}
          placeholder="Enter the knowledge content..."
          rows={4}
          value={form.content}
          aria-invalid={errors.content ? true : undefined}
          onChange={(event) => setForm({ ...form, content: event.target.value })}
          className="min-h-24 w-full rounded-md border border-border bg-panel px-3 py-2 text-sm outline-none placeholder:text-muted-foreground focus-visible:ring-2 focus-visible:ring-ring aria-invalid:border-destructive"
        />
        <FieldError>{errors.content}</FieldError>
      </div>
      <div className="flex items-center justify-between gap-3">
        <p className="text-xs text-muted-foreground">{props.footer}</p>
        <div className="flex items-center gap-2">
          {props.actions}
          <Button type="submit" size="sm" disabled={saving}>
            Save changes
          </Button>
        </div>
      </div>
    </form>
  );
}
