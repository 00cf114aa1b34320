/**
 * "Add Channel": picks a phone number or an e-mail address for an outbound to send from.
 * It reads the workspace's phone numbers and domains itself and offers only the free ones.
 *
 * Props (kept stable; both forms share `open` and `onOpenChange`):
 * - `variant: "new"` — the New Outbound page's form: phone first; the chosen sender is handed
 *   to `onAdd(sender: NewSender)` and nothing is sent; `excludePhoneNumberIds` are numbers the
 *   page has chosen already.
 * - `variant: "settings"` — the settings tab's form: e-mail first; it posts the sender to
 *   `outboundId` itself, refetches the outbound's senders and tells the user how it went.
 * Either way a successful add clears the form and closes the dialog; closing clears it too.
 */
import { useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { mutations } from "@/app/mutations";
import { toast } from "@/app/notify";
import { queries } from "@/app/queries";
import { queryKeys } from "@/app/query-keys";
import { FormDialog } from "@/components/ui/form-dialog";
import { FieldError, Label } from "@/components/ui/input";
import { Select } from "@/components/ui/select";
import {
  internationalNumber,
  numberOptionLabel,
  type EmailDomain,
  type PhoneNumber,
} from "@/features/channels/channels";
import { useAddressTaken } from "@/features/channels/useAddressTaken";
import { EmailAddressFields, NoPhoneNumbers, type ChannelForm } from "@/features/inboxes/channel-fields";
import { offerableNumbers } from "@/features/inboxes/inboxes";
import {
  CHANNEL_USAGE_OPTIONS,
  channelFormErrors,
  channelTypeOptions,
  emptyChannelForm,
  senderFromForm,
} from "./channel-form";
import type { ChannelPreference, NewSender } from "./types";

export type AddChannelDialogProps = {
  open: boolean;
  onOpenChange: (open: boolean) => void;
} & (
  | { variant: "new"; onAdd: (sender: NewSender) => void; excludePhoneNumberIds?: readonly string[] }
  | { variant: "settings"; outboundId: string }
);

const TAKEN = {
  outbound: "This email address is already used by another outbound",
  other: "This email address is already used by an inbox",
};

export function AddChannelDialog(props: AddChannelDialogProps) {
  const { variant } = props;
  const queryClient = useQueryClient();
  const [form, setForm] = useState<ChannelForm>(() => emptyChannelForm(variant));
  const [touched, setTouched] = useState(false);
  const allNumbers = (useQuery({ ...queries.channelPhoneNumbers.get(), enabled: props.open }).data ??
    []) as PhoneNumber[];
  const allDomains = (useQuery({ ...queries.channelEmailDomains.get(), enabled: props.open }).data ??
    []) as EmailDomain[];
  const exclude = props.variant === "new" ? (props.excludePhoneNumberIds ?? []) : [];
  const numbers = offerableNumbers(allNumbers, { assignedOnly: true, exclude });
  const domains = allDomains.filter((d) => d.status === "verified");
  const domain = domains.find((d) => d.id === form.domainId);
  const taken = useAddressTaken(form.type === "email" ? form.prefix : "", domain?.domain, TAKEN);
  const errors = touched ? channelFormErrors(form, variant) : {};
  const prefixError = errors.prefix ?? (form.type === "email" ? taken : null) ?? undefined;

  const change = (patch: Partial<ChannelForm>) => {
    setTouched(true);
    setForm((f) => ({ ...f, ...patch }));
  };
  const close = (open: boolean) => {
    props.onOpenChange(open);
    if (!open) {
      setForm(emptyChannelForm(variant));
      setTouched(false);
    }
  };
  const submit = async () => {
    setTouched(true);
    if (Object.keys(channelFormErrors(form, variant)).length > 0 || (form.type === "email" && taken)) return;
    const sender = senderFromForm(form, domain?.domain, variant);
    if (props.variant === "new") {
      props.onAdd(sender);
      close(false);
      return;
    }
    try {
      await mutations.outbounds.senders.create({ outboundId: props.outboundId, ...sender });
    } catch (error) {
      const message = error instanceof Error ? error.message.trim() : "";
      toast.error(message || "Failed to add channel");
      return;
    }
    toast.success("Channel added");
    void queryClient.invalidateQueries({ queryKey: queryKeys.outbounds.senders(props.outboundId) });
    close(false);
  };

  const numberLabel = variant === "new" ? numberOptionLabel : (n: PhoneNumber) => internationalNumber(n.phoneNumber);
  const numberPlaceholder =
    variant === "settings" && numbers.length === 0 ? "No available phone numbers" : "Select phone number";

  return (
    <FormDialog
      open={props.open}
      onOpenChange={close}
      title="Add Channel"
      description="Add an email address or phone number for the agent to use when reaching out to contacts."
      submitLabel="Add Channel"
      busyLabel={variant === "settings" ? "Adding..." : undefined}
      onSubmit={submit}
    >
      <div className="flex flex-col gap-1.5">
        <Label htmlFor="sender-type">Channel Type</Label>
        <Select
          id="sender-type"
          value={form.type}
          placeholder="Select type"
          onValueChange={(value) => change({ type: value as ChannelForm["type"] })}
          options={channelTypeOptions(variant)}
        />
      </div>
      {form.type === "phone" ? (
        <>
          <div className="flex flex-col gap-1.5">
            <Label htmlFor="sender-number">Phone Number</Label>
            {numbers.length === 0 ? (
              <>
                {variant === "settings" && (
                  <Select
                    id="sender-number"
                    value=""
                    placeholder={numberPlaceholder}
                    disabled
                    onValueChange={() => undefined}
                    options={[]}
                  />
                )}
                <NoPhoneNumbers />
              </>
            ) : (
              <Select
                id="sender-number"
                value={form.phoneNumberId}
                placeholder={numberPlaceholder}
                invalid={!!errors.phoneNumberId}
                onValueChange={(value) => change({ phoneNumberId: value })}
                options={numbers.map((n) => ({ value: n.id, label: numberLabel(n) }))}
              />
            )}
            <FieldError>{errors.phoneNumberId}</FieldError>
          </div>
          <div className="flex flex-col gap-1.5">
            <Label htmlFor="sender-usage">Channel Usage</Label>
            <Select
              id="sender-usage"
              value={form.preference}
              placeholder="Select channel usage"
              onValueChange={(value) => change({ preference: value as ChannelPreference })}
              options={CHANNEL_USAGE_OPTIONS}
            />
          </div>
        </>
      ) : (
        <>
          <div className="flex flex-col gap-1.5">
            <Label htmlFor="sender-domain">Domain</Label>
            <Select
              id="sender-domain"
              value={form.domainId}
              placeholder={domains.length === 0 ? "No verified domains" : "Select domain"}
              disabled={domains.length === 0}
              invalid={!!errors.domainId}
              onValueChange={(value) => change({ domainId: value })}
              options={domains.map((d) => ({ value: d.id, label: d.domain }))}
            />
            <FieldError>{errors.domainId}</FieldError>
          </div>
          {domain && (
            <EmailAddressFields
              idPrefix="sender"
              placeholder={{ name: "Sales", prefix: "sales" }}
              domain={domain.domain}
              name={form.name}
              prefix={form.prefix}
              prefixError={prefixError}
              onChange={change}
            />
          )}
        </>
      )}
    </FormDialog>
  );
}
