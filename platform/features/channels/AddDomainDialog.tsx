import { useState, type FormEvent, type KeyboardEvent } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { Dialog } from "radix-ui";
import { mutations } from "@/app/mutations";
import { toast } from "@/app/notify";
import { queryKeys } from "@/app/query-keys";
import { Button } from "@/components/ui/button";
import { FieldError, Input, Label } from "@/components/ui/input";
import { domainError, type EmailDomain } from "./channels";

export function AddDomainDialog(props: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onAdded: (domain: EmailDomain) => void;
}) {
  const queryClient = useQueryClient();
  const [name, setName] = useState("");
  const [touched, setTouched] = useState(false);
  const [busy, setBusy] = useState(false);
  const error = domainError(name);

  const close = (open: boolean) => {
    props.onOpenChange(open);
    if (!open) {
      setName("");
      setTouched(false);
    }
  };

  const submit = async (event?: FormEvent) => {
    event?.preventDefault();
    setTouched(true);
    if (error || busy) return;
    setBusy(true);
    try {
      const added = (await mutations.channelEmailDomains.create({ domain: name.trim() })) as EmailDomain;
      await queryClient.invalidateQueries({ queryKey: queryKeys.channelEmailDomains.root });
      toast.success("Domain added. Please configure DNS records.");
      close(false);
      props.onAdded(added);
    } catch {
      toast.error("Failed to add domain.");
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

  return (
    <Dialog.Root open={props.open} onOpenChange={close}>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-40 bg-black/40" />
        <Dialog.Content className="fixed top-1/2 left-1/2 z-50 w-full max-w-md -translate-x-1/2 -translate-y-1/2 rounded-xl border border-border bg-panel p-6 text-foreground shadow-xl">
          <Dialog.Title className="text-lg font-semibold">Add Custom Domain</Dialog.Title>
          <Dialog.Description className="mt-1 text-sm text-muted-foreground">
            Add a custom domain for sending/receiving emails. You&apos;ll need to configure DNS records after adding.
          </Dialog.Description>
          <form className="mt-5 flex flex-col gap-4" onSubmit={submit} onKeyDown={onKeyDown} noValidate>
            <div className="flex flex-col gap-1.5">
              <Label htmlFor="custom-domain">Domain</Label>
              <Input
                id="custom-domain"
                autoFocus
                placeholder="example.com"
                value={name}
                aria-invalid={touched && error ? true : undefined}
                onChange={(event) => {
                  setName(event.target.value);
                  setTouched(true);
                }}
              />
              <FieldError>{touched ? (error ?? undefined) : undefined}</FieldError>
            </div>
            <div className="flex justify-end gap-2">
              <Button variant="outline" onClick={() => close(false)}>
                Cancel
              </Button>
              <Button type="submit" disabled={busy || (touched && !!error)}>
                Add Domain
              </Button>
            </div>
          </form>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
