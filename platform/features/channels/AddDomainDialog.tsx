import { useState } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { mutations } from "@/app/mutations";
import { toast } from "@/app/notify";
import { queryKeys } from "@/app/query-keys";
import { FormDialog } from "@/components/ui/form-dialog";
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
  const error = domainError(name);

  const close = (open: boolean) => {
    props.onOpenChange(open);
    if (!open) {
      setName("");
      setTouched(false);
    }
  };

  const submit = async () => {
    setTouched(true);
    if (error) return;
    try {
      const added = (await mutations.channelEmailDomains.create({ domain: name.trim() })) as EmailDomain;
      await queryClient.invalidateQueries({ queryKey: queryKeys.channelEmailDomains.root });
      toast.success("Domain added. Please configure DNS records.");
      close(false);
      props.onAdded(added);
    } catch {
      toast.error("Failed to add domain.");
    }
  };

  return (
    <FormDialog
      open={props.open}
      onOpenChange={close}
      title="Add Custom Domain"
      description="Add a custom domain for sending/receiving emails. You'll need to configure DNS records after adding."
      submitLabel="Add Domain"
      canSubmit={!(touched && error)}
      onSubmit={submit}
    >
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
    </FormDialog>
  );
}
