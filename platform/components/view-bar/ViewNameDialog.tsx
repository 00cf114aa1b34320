import { Dialog } from "radix-ui";
import { useState } from "react";
import { Button } from "@/components/ui/button";
import { Input } from "@/components/ui/input";

/** Asks for a view's name; closes only once the save succeeded. */
export function ViewNameDialog(props: {
  open: boolean;
  title: string;
  initialName?: string;
  onOpenChange: (open: boolean) => void;
  onSave: (name: string) => Promise<boolean>;
}) {
  return (
    <Dialog.Root open={props.open} onOpenChange={props.onOpenChange}>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-40 bg-black/40" />
        <Dialog.Content className="fixed top-1/2 left-1/2 z-50 w-full max-w-sm -translate-x-1/2 -translate-y-1/2 rounded-xl border border-border bg-panel p-6 text-foreground shadow-xl">
          <Dialog.Title className="text-lg font-semibold">{props.title}</Dialog.Title>
          <Dialog.Description className="sr-only">{props.title}</Dialog.Description>
          {props.open && <NameForm {...props} />}
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}

function NameForm(props: Parameters<typeof ViewNameDialog>[0]) {
  const [name, setName] = useState(props.initialName ?? "");
  const [saving, setSaving] = useState(false);
  const trimmed = name.trim();
  return (
    <form
      className="mt-4 flex flex-col gap-4"
      onSubmit={async (event) => {
        event.preventDefault();
        if (!trimmed || saving) return;
        setSaving(true);
        const saved = await props.onSave(trimmed).finally(() => setSaving(false));
        if (saved) props.onOpenChange(false);
      }}
    >
      <Input
        autoFocus
        value={name}
        onChange={(e) => setName(e.target.value)}
        placeholder="View name"
        aria-label="View name"
      />
      <div className="flex justify-end gap-2">
        <Button variant="outline" onClick={() => props.onOpenChange(false)}>
          Cancel
        </Button>
        <Button type="submit" disabled={!trimmed || saving}>
          {saving ? "Saving..." : "Save"}
        </Button>
      </div>
    </form>
  );
}
