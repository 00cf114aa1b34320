import { Select } from "@/components/ui/select";
import type { ReactNode } from "react";

export function SettingsPageHeader(props: { title: string; description: string; children?: ReactNode }) {
  return (
    <header className="flex items-start justify-between gap-4">
      <div>
        <h1 className="text-xl font-semibold">{props.title}</h1>
        <p className="mt-1 text-sm text-muted-foreground">{props.description}</p>
      </div>
      {props.children}
    </header>
  );
}

export function SettingsSection(props: {
  title: string;
  children: ReactNode;
  footer?: ReactNode;
  description?: string;
  /** A button beside the title, such as "Add". */
  action?: ReactNode;
}) {
  const heading = <h2 className="text-sm font-semibold">{props.title}</h2>;
  return (
    <section className="flex flex-col gap-3" aria-label={props.title}>
      {props.description || props.action ? (
        <div className="flex items-end justify-between gap-3">
          <div className="min-w-0">
            {heading}
            {props.description && <p className="text-sm text-muted-foreground">{props.description}</p>}
          </div>
          {props.action}
        </div>
      ) : (
        heading
      )}
      <div className="divide-y divide-border rounded-lg border border-border bg-panel">{props.children}</div>
      {props.footer}
    </section>
  );
}

const descriptionId = (controlId: string) => `${controlId}-description`;

/** One labelled setting: text on the left, its control on the right. */
export function SettingsRow(props: { label: string; description: ReactNode; htmlFor?: string; children: ReactNode }) {
  return (
    <div className="flex flex-col gap-3 px-4 py-3 sm:flex-row sm:items-center sm:justify-between">
      <div className="min-w-0">
        <label htmlFor={props.htmlFor} className="text-sm font-medium">
          {props.label}
        </label>
        <div id={props.htmlFor && descriptionId(props.htmlFor)} className="text-sm text-muted-foreground">
          {props.description}
        </div>
      </div>
      <div className="w-full shrink-0 sm:w-72">{props.children}</div>
    </div>
  );
}

export function SettingsSelect(props: {
  id: string;
  value: string;
  options: readonly { label: string; value: string }[];
  onChange: (value: string) => void;
  disabled?: boolean;
}) {
  // A stored value the list does not know still shows as itself (the Select does that).
  // In a settings row, the row's description (with its example) is read with the control.
  return (
    <Select
      id={props.id}
      aria-describedby={descriptionId(props.id)}
      value={props.value}
      disabled={props.disabled}
      onValueChange={props.onChange}
      options={props.options}
    />
  );
}
