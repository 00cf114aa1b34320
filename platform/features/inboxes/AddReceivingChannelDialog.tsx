import { useState } from "react";
import { FormDialog } from "@/components/ui/form-dialog";
import { FieldError, Label } from "@/components/ui/input";
import { Select } from "@/components/ui/select";
import { numberOptionLabel, type EmailDomain, type PhoneNumber } from "@/features/channels/channels";
import { useAddressTaken } from "@/features/channels/useAddressTaken";
import { EmailAddressFields, NoPhoneNumbers, type ChannelForm } from "./channel-fields";
import type { ChannelPreference, NewReceiver } from "./inboxes";

const CHANNEL_TYPES = [
  { value: "phone", label: "Phone" },
  { value: "email", label: "Email" },
];

const PREFERENCES = [
  { value: "sms_and_voice", label: "SMS and Voice" },
  { value: "sms_only", label: "SMS only" },
  { value: "voice_only", label: "Voice only" },
];

const EMPTY: ChannelForm = {
  type: "phone",
  phoneNumberId: "",
  preference: "sms_and_voice",
  domainId: "",
  prefix: "",
  name: "",
};

export function channelFormErrors(form: ChannelForm): Partial<Record<"phoneNumberId" | "domainId" | "prefix", string>> {
  if (form.type === "phone") return form.phoneNumberId ? {} : { phoneNumberId: "Phone number is required" };
  if (!form.domainId) return { domainId: "Domain is required" };
  if (form.prefix.trim() === "") return { prefix: "Email prefix is required" };
  return {};
}

const TAKEN = {
  outbound: "This email address is already used by an outbound",
  other: "This email address is already used by another inbox",
};

export function AddReceivingChannelDialog(props: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  phoneNumbers: readonly PhoneNumber[];
  domains: readonly EmailDomain[];
  onAdd: (receiver: NewReceiver) => void;
}) {
  const [form, setForm] = useState<ChannelForm>(EMPTY);
  const [touched, setTouched] = useState(false);
  const domain = props.domains.find((d) => d.id === form.domainId);
  const taken = useAddressTaken(form.type === "email" ? form.prefix : "", domain?.domain, TAKEN);
  const errors = touched ? channelFormErrors(form) : {};
  const prefixError = errors.prefix ?? (form.type === "email" ? taken : null) ?? undefined;

  const change = (patch: Partial<ChannelForm>) => {
    setTouched(true);
    setForm((f) => ({ ...f, ...patch }));
  };
  const close = (open: boolean) => {
    props.onOpenChange(open);
    if (!open) {
      setForm(EMPTY);
      setTouched(false);
    }
  };
  const submit = () => {
    setTouched(true);
    if (Object.keys(channelFormErrors(form)).length > 0 || taken) return;
    if (form.type === "phone")
      props.onAdd({ type: "phone", channelPhoneNumberId: form.phoneNumberId, channelPreference: form.preference });
    else
      props.onAdd({
        type: "email",
        channelEmailDomainId: form.domainId,
        emailAddress: `${form.prefix}@${domain!.domain}`,
        prefix: form.prefix,
        fromName: form.name.trim() === "" ? null : form.name.trim(),
      });
    close(false);
  };

  return (
    <FormDialog
      open={props.open}
      onOpenChange={close}
      title="Add Receiving Channel"
      description="Add a phone number or email address to receive inbound messages from customers."
      submitLabel="Add Channel"
      onSubmit={submit}
    >
      <div className="flex flex-col gap-1.5">
        <Label htmlFor="channel-type">Channel Type</Label>
        <Select
          id="channel-type"
          value={form.type}
          placeholder="Select type"
          onValueChange={(value) => change({ type: value as ChannelForm["type"] })}
          options={CHANNEL_TYPES}
        />
      </div>
      {form.type === "phone" ? (
        <>
          <div className="flex flex-col gap-1.5">
            <Label htmlFor="channel-number">Phone Number</Label>
            {props.phoneNumbers.length === 0 ? (
              <NoPhoneNumbers />
            ) : (
              <Select
                id="channel-number"
                value={form.phoneNumberId}
                placeholder="Select phone number"
                invalid={!!errors.phoneNumberId}
                onValueChange={(value) => change({ phoneNumberId: value })}
                options={props.phoneNumbers.map((n) => ({ value: n.id, label: numberOptionLabel(n) }))}
              />
            )}
            <FieldError>{errors.phoneNumberId}</FieldError>
          </div>
          <div className="flex flex-col gap-1.5">
            <Label htmlFor="channel-preference">Channel Preference</Label>
            <Select
              id="channel-preference"
              value={form.preference}
              placeholder="Select preference"
              onValueChange={(value) => change({ preference: value as ChannelPreference })}
              options={PREFERENCES}
            />
          </div>
        </>
      ) : (
        <>
          <div className="flex flex-col gap-1.5">
            <Label htmlFor="channel-domain">Domain</Label>
            <Select
              id="channel-domain"
              value={form.domainId}
              placeholder={props.domains.length === 0 ? "No verified domains" : "Select domain"}
              disabled={props.domains.length === 0}
              invalid={!!errors.domainId}
              onValueChange={(value) => change({ domainId: value })}
              options={props.domains.map((d) => ({ value: d.id, label: d.domain }))}
            />
            <FieldError>{errors.domainId}</FieldError>
          </div>
          {domain && (
            <EmailAddressFields
              idPrefix="channel"
              placeholder={{ name: "Support", prefix: "support" }}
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
