import { useState, type ReactNode } from "react";
import { AlertDialog } from "radix-ui";
import { Button } from "./button";

/**
 * Asks before a destructive action. The action button reads `busyLabel` while `onConfirm`
 * runs, and the dialog closes once it has finished (the caller reports success or failure).
 */
export function ConfirmDialog(props: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  title: string;
  description: ReactNode;
  confirmLabel: string;
  busyLabel: string;
  onConfirm: () => Promise<unknown>;
  /** A confirmation that destroys nothing (publishing, say) takes the primary style. */
  confirmVariant?: "destructive" | "primary";
  /** The button that leaves things as they are. */
  cancelLabel?: string;
}) {
  const [busy, setBusy] = useState(false);
  const confirm = async () => {
    setBusy(true);
    try {
      await props.onConfirm();
    } finally {
      setBusy(false);
      props.onOpenChange(false);
    }
  };
  return (
    <AlertDialog.Root open={props.open} onOpenChange={(open) => !busy && props.onOpenChange(open)}>
      <AlertDialog.Portal>
        <AlertDialog.Overlay className="fixed inset-0 z-40 bg-black/40" />
        <AlertDialog.Content className="fixed top-1/2 left-1/2 z-50 w-full max-w-md -translate-x-1/2 -translate-y-1/2 rounded-xl border border-border bg-panel p-6 text-foreground shadow-xl">
          <AlertDialog.Title className="text-lg font-semibold">{props.title}</AlertDialog.Title>
          <AlertDialog.Description className="mt-2 text-sm text-muted-foreground">
            {props.description}
          </AlertDialog.Description>
          <div className="mt-6 flex justify-end gap-2">
            <AlertDialog.Cancel asChild>
              <Button variant="outline" disabled={busy}>
                {props.cancelLabel ?? "Cancel"}
              </Button>
            </AlertDialog.Cancel>
            <Button variant={props.confirmVariant ?? "destructive"} disabled={busy} onClick={() => void confirm()}>
              {busy ? props.busyLabel : props.confirmLabel}
            </Button>
          </div>
        </AlertDialog.Content>
      </AlertDialog.Portal>
    </AlertDialog.Root>
  );
}
