import { useEffect, useState } from "react";
import { Link } from "@tanstack/react-router";
import { Dialog } from "radix-ui";
import { mutations } from "@/app/mutations";
import { Button, buttonVariants } from "@/components/ui/button";
import { FieldError, Input, Label } from "@/components/ui/input";
import { internationalNumber, type EmailDomain, type PhoneNumber } from "@/features/channels/channels";
import type { ChannelPreference, NewReceiver } from "./inboxes";

const selectClass = "h-9 w-full rounded-md border border-border bg-panel px-2 text-sm disabled:opacity-50";

interface ChannelForm {
  type: "phone" | "email";
  phoneNumberId: string;
  preference: ChannelPreference;
  domainId: string;
  prefix: string;
  name: string;
}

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

export const numberOptionLabel = (n: Pick<PhoneNumber, "phoneNumber" | "friendlyName">) =>
  n.friendlyName ? `${internationalNumber(n.phoneNumber)} (${n.friendlyName})` : internationalNumber(n.phoneNumber);

/** Asks, 500 ms after the last change, whether the address is free; a failed check says nothing. */
function useAddressTaken(prefix: string, domain: string | undefined): string | null {
  const [taken, setTaken] = useState<string | null>(null);
  useEffect(() => {
    setTaken(null);
    if (!domain || prefix.trim() === "") return;
    let stale = false;
    const timer = setTimeout(() => {
      mutations.channels
        .checkEmail({ emailAddress: `${prefix}@${domain}` })
        .then((answer: { available?: boolean; usedBy?: string | null }) => {
          if (stale || answer.available !== false) return;
          setTaken(
            answer.usedBy === "outbound"
              ? "This email address is already used by an outbound"
              : "This email address is already used by another inbox",
          );
        })
        .catch(() => undefined);
    }, 500);
    return () => {
      stale = true;
      clearTimeout(timer);
    };
  }, [prefix, domain]);
  return taken;
}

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
  const taken = useAddressTaken(form.type === "email" ? form.prefix : "", domain?.domain);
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
    <Dialog.Root open={props.open} onOpenChange={close}>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-40 bg-black/40" />
        <Dialog.Content className="fixed top-1/2 left-1/2 z-50 w-full max-w-md -translate-x-1/2 -translate-y-1/2 rounded-xl border border-border bg-panel p-6 text-foreground shadow-xl">
          <Dialog.Title className="text-lg font-semibold">Add Receiving Channel</Dialog.Title>
          <Dialog.Description className="mt-1 text-sm text-muted-foreground">
            Add a phone number or email address to receive inbound messages from customers.
          </Dialog.Description>
          <div className="mt-5 flex flex-col gap-4">
            <div className="flex flex-col gap-1.5">
              <Label htmlFor="channel-type">Channel Type</Label>
              <select
                id="channel-type"
                className={selectClass}
                value={form.type}
                onChange={(e) => change({ type: e.target.value as ChannelForm["type"] })}
              >
                <option value="" disabled>
                  Select type
                </option>
                <option value="phone">Phone</option>
                <option value="email">Email</option>
              </select>
            </div>
            {form.type === "phone" ? (
              <>
                <div className="flex flex-col gap-1.5">
                  <Label htmlFor="channel-number">Phone Number</Label>
                  {props.phoneNumbers.length === 0 ? (
                    <div className="flex items-center justify-between gap-2 rounded-md border border-dashed border-border px-3 py-2 text-sm text-muted-foreground">
                      No phone numbers available
                      <Link to="/settings/channels" className={buttonVariants({ size: "sm", variant: "outline" })}>
                        Add phone number
                      </Link>
                    </div>
                  ) : (
                    <select
                      id="channel-number"
                      className={selectClass}
                      value={form.phoneNumberId}
                      aria-invalid={errors.phoneNumberId ? true : undefined}
                      onChange={(e) => change({ phoneNumberId: e.target.value })}
                    >
                      <option value="" disabled>
                        Select phone number
                      </option>
                      {props.phoneNumbers.map((n) => (
                        <option key={n.id} value={n.id}>
                          {numberOptionLabel(n)}
                        </option>
                      ))}
                    </select>
                  )}
                  <FieldError>{errors.phoneNumberId}</FieldError>
                </div>
                <div className="flex flex-col gap-1.5">
                  <Label htmlFor="channel-preference">Channel Preference</Label>
                  <select
                    id="channel-preference"
                    className={selectClass}
                    value={form.preference}
                    onChange={(e) => change({ preference: e.target.value as ChannelPreference })}
                  >
                    <option value="" disabled>
                      Select preference
                    </option>
                    <option value="sms_and_voice">SMS and Voice</option>
                    <option value="sms_only">SMS only</option>
                    <option value="voice_only">Voice only</option>
                  </select>
                </div>
              </>
            ) : (
              <>
                <div className="flex flex-col gap-1.5">
                  <Label htmlFor="channel-domain">Domain</Label>
                  <select
                    id="channel-domain"
                    className={selectClass}
                    value={form.domainId}
                    disabled={props.domains.length === 0}
                    aria-invalid={errors.domainId ? true : undefined}
                    onChange={(e) => change({ domainId: e.target.value })}
                  >
                    <option value="" disabled>
                      {props.domains.length === 0 ? "No verified domains" : "Select domain"}
                    </option>
                    {props.domains.map((d) => (
                      <option key={d.id} value={d.id}>
                        {d.domain}
                      </option>
                    ))}
                  </select>
                  <FieldError>{errors.domainId}</FieldError>
                </div>
                {domain && (
                  <>
                    <div className="flex flex-col gap-1.5">
                      <Label htmlFor="channel-name">Name</Label>
                      <Input
                        id="channel-name"
                        placeholder="Support"
                        value={form.name}
                        onChange={(e) => change({ name: e.target.value })}
                      />
                    </div>
                    <div className="flex flex-col gap-1.5">
                      <Label htmlFor="channel-prefix">Address</Label>
                      <div className="flex items-center gap-1.5">
                        <Input
                          id="channel-prefix"
                          placeholder="support"
                          value={form.prefix}
                          aria-invalid={prefixError ? true : undefined}
                          onChange={(e) => change({ prefix: e.target.value })}
                        />
                        <span className="text-sm whitespace-nowrap text-muted-foreground">@{domain.domain}</span>
                      </div>
                      <FieldError>{prefixError}</FieldError>
                    </div>
                  </>
                )}
              </>
            )}
            <div className="mt-2 flex justify-end gap-2">
              <Button variant="outline" onClick={() => close(false)}>
                Cancel
              </Button>
              <Button onClick={submit}>Add Channel</Button>
            </div>
          </div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
