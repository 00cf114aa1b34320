import { useState } from "react";
import { FormDialog } from "@/components/ui/form-dialog";
import { Input } from "@/components/ui/input";

/** Asks for a view's name; closes only once the save succeeded. */
export function ViewNameDialog(props: {
  open: boolean;
  title: string;
  initialName?: string;
  onOpenChange: (open: boolean) => void;
  onSave: (name: string) => Promise<boolean>;
}) {
  // Each opening starts from the given name.
  return props.open ? <NameForm {...props} /> : null;
}

function NameForm(props: Parameters<typeof ViewNameDialog>[0]) {
  const [name, setName] = useState(props.initialName ?? "");
  const trimmed = name.trim();
  return (
    <FormDialog
      open
      onOpenChange={props.onOpenChange}
      title={props.title}
      description={props.title}
      hideDescription
      width="sm"
      submitLabel="Save"
      busyLabel="Saving..."
      canSubmit={trimmed !== ""}
      onSubmit={async () => {
        if (await props.onSave(trimmed)) props.onOpenChange(false);
      }}
    >
      <Input
        autoFocus
        value={name}
        onChange={(e) => setName(e.target.value)}
        placeholder="View name"
        aria-label="View name"
      />
    </FormDialog>
  );
}
