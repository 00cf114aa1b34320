import { useState } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { mutations } from "@/app/mutations";
import { toast } from "@/app/notify";
import { queryKeys } from "@/app/query-keys";
import { FormDialog } from "@/components/ui/form-dialog";
import { FieldError, Input, Label } from "@/components/ui/input";
import { Select } from "@/components/ui/select";

type ChannelType = "email" | "phone";

const CHANNEL_TYPES = [
  { value: "email", label: "Email" },
  { value: "phone", label: "Phone" },
];

export function BlockContactDialog(props: { open: boolean; onOpenChange: (open: boolean) => void }) {
  const queryClient = useQueryClient();
  const [channelType, setChannelType] = useState<ChannelType>("email");
  const [identifier, setIdentifier] = useState("");
  const [checked, setChecked] = useState(false);
  const error = checked && identifier === "" ? "Required" : undefined;

  const close = (open: boolean) => {
    props.onOpenChange(open);
    if (!open) {
      setChannelType("email");
      setIdentifier("");
      setChecked(false);
    }
  };

  const submit = async () => {
    setChecked(true);
    if (identifier === "") return;
    try {
      await mutations.channelSuppressions.create({ channelType, identifier: identifier.trim(), reason: "manual" });
      await queryClient.invalidateQueries({ queryKey: queryKeys.channelSuppressions.root });
      toast.success("Suppression added");
      close(false);
    } catch {
      toast.error("Failed to add suppression");
    }
  };

  const isEmail = channelType === "email";
  return (
    <FormDialog
      open={props.open}
      onOpenChange={close}
      title="Block a contact"
      description="Add an email or phone number to block. They will not receive any messages."
      submitLabel="Block"
      shortcutText="Block contact"
      onSubmit={submit}
    >
      <div className="flex flex-col gap-1.5">
        <Label htmlFor="block-type">Type</Label>
        <Select
          id="block-type"
          value={channelType}
          onValueChange={(value) => setChannelType(value as ChannelType)}
          options={CHANNEL_TYPES}
        />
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
    </FormDialog>
  );
}
