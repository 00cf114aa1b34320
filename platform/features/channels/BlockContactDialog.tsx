import { useState, type FormEvent, type KeyboardEvent } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { Dialog } from "radix-ui";
import { mutations } from "@/app/mutations";
import { toast } from "@/app/notify";
import { queryKeys } from "@/app/query-keys";
import { Button } from "@/components/ui/button";
import { FieldError, Input, Label } from "@/components/ui/input";
import { ShortcutTooltip } from "@/features/data-model/ShortcutTooltip";

type ChannelType = "email" | "phone";

export function BlockContactDialog(props: { open: boolean; onOpenChange: (open: boolean) => void }) {
  const queryClient = useQueryClient();
  const [channelType, setChannelType] = useState<ChannelType>("email");
  const [identifier, setIdentifier] = useState("");
  const [checked, setChecked] = useState(false);
  const [busy, setBusy] = useState(false);
  const error = checked && identifier === "" ? "Required" : undefined;

  const close = (open: boolean) => {
    props.onOpenChange(open);
    if (!open) {
      setChannelType("email");
      setIdentifier("");
      setChecked(false);
    }
  };

  const submit = async (event?: FormEvent) => {
    event?.preventDefault();
    setChecked(true);
    if (identifier === "" || busy) return;
    setBusy(true);
    try {
      await mutations.channelSuppressions.create({ channelType, identifier: identifier.trim(), reason: "manual" });
      await queryClient.invalidateQueries({ queryKey: queryKeys.channelSuppressions.root });
      toast.success("Suppression added");
      close(false);
    } catch {
      toast.error("Failed to add suppression");
    } finally {
      setBusy(false);
    }
  };

  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === "Enter" && (event.metaKey || event.ctrlKey)) {
      event.preventDefault();
      void submit();
    }
  };

  const isEmail = channelType === "email";
  return (
    <Dialog.Root open={props.open} onOpenChange={close}>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-40 bg-black/40" />
        <Dialog.Content className="fixed top-1/2 left-1/2 z-50 w-full max-w-md -translate-x-1/2 -translate-y-1/2 rounded-xl border border-border bg-panel p-6 text-foreground shadow-xl">
          <Dialog.Title className="text-lg font-semibold">Block a contact</Dialog.Title>
          <Dialog.Description className="mt-1 text-sm text-muted-foreground">
            Add an email or phone number to block. They will not receive any messages.
          </Dialog.Description>
          <form className="mt-5 flex flex-col gap-4" onSubmit={submit} onKeyDown={onKeyDown} noValidate>
            <div className="flex flex-col gap-1.5">
              <Label htmlFor="block-type">Type</Label>
              <select
                id="block-type"
                value={channelType}
                onChange={(event) => setChannelType(event.target.value as ChannelType)}
                className="h-9 rounded-md border border-border bg-panel px-2 text-sm"
              >
                <option value="email">Email</option>
                <option value="phone">Phone</option>
              </select>
            </div>
            <div className="flex flex-col gap-1.5">
              <Label htmlFor="block-identifier">{isEmail ? "Email address" : "Phone number"}</Label>
              <Input
                id="block-identifier"
                autoFocus
                type={isEmail ? "email" : "tel"}
                placeholder={isEmail ? "jane.cooper@example.com" : "+1234567890"}
                value={identifier}
                aria-invalid={error ? true : undefined}
                onChange={(event) => setIdentifier(event.target.value)}
              />
              <FieldError>{error}</FieldError>
            </div>
            <div className="flex justify-end gap-2">
              <Button variant="outline" onClick={() => close(false)}>
                Cancel
              </Button>
              <ShortcutTooltip text="Block contact" keys="Mod+Enter">
                <Button type="submit" disabled={busy}>
                  Block
                </Button>
              </ShortcutTooltip>
            </div>
          </form>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
