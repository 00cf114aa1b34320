import type { ReactNode } from "react";
import { Switch } from "@/components/ui/switch";

export function Toggle(props: {
  id?: string;
  label: string;
  checked: boolean;
  onChange: (checked: boolean) => void;
  disabled?: boolean;
  title?: string;
}) {
  return (
    <Switch
      id={props.id}
      aria-label={props.label}
      title={props.title}
      checked={props.checked}
      disabled={props.disabled}
      onCheckedChange={props.onChange}
    />
  );
}

export function Card(props: { title: string; description?: string; children: ReactNode; footer?: ReactNode }) {
  return (
    <section aria-label={props.title} className="flex flex-col gap-3 rounded-lg border border-border bg-panel p-4">
      <div>
        <h2 className="text-sm font-semibold">{props.title}</h2>
        {props.description && <p className="text-sm text-muted-foreground">{props.description}</p>}
      </div>
      {props.children}
      {props.footer}
    </section>
  );
}

export function Field(props: { label: string; htmlFor?: string; hint?: string; error?: string; children: ReactNode }) {
  return (
    <div className="flex flex-col gap-1.5">
      <label htmlFor={props.htmlFor} className="text-sm font-medium">
        {props.label}
      </label>
      {props.hint && <p className="text-xs text-muted-foreground">{props.hint}</p>}
      {props.children}
      {props.error && (
        <p role="alert" className="text-xs text-red-600">
          {props.error}
        </p>
      )}
    </div>
  );
}

export const SELECT =
  "h-9 w-full rounded-md border border-border bg-panel px-2 text-sm disabled:opacity-50 outline-none focus-visible:ring-2 focus-visible:ring-ring";
export const TEXTAREA =
  "w-full rounded-md border border-border bg-panel px-3 py-2 text-sm outline-none focus-visible:ring-2 focus-visible:ring-ring";
