// The "Add Channel" dialog's form and its rules; the New Outbound page and the settings tab
// differ only where their variants say.
import type { ChannelForm } from "@/features/inboxes/channel-fields";
import type { ChannelPreference, NewSender } from "./types";

export type ChannelDialogVariant = "new" | "settings";

export type { ChannelForm };

export const emptyChannelForm = (variant: ChannelDialogVariant): ChannelForm => ({
  type: variant === "new" ? "phone" : "email",
  phoneNumberId: "",
  preference: "sms_and_voice",
  domainId: "",
  prefix: "",
  name: "",
});

export const channelTypeOptions = (variant: ChannelDialogVariant) => {
  const phone = { value: "phone", label: "Phone" };
  const email = { value: "email", label: "Email" };
  return variant === "new" ? [phone, email] : [email, phone];
};

export const CHANNEL_USAGE_OPTIONS: { value: ChannelPreference; label: string }[] = [
  { value: "sms_and_voice", label: "SMS & Voice Calls" },
  { value: "sms_only", label: "SMS Only" },
  { value: "voice_only", label: "Voice Calls Only" },
];

export type ChannelFormErrors = Partial<Record<"phoneNumberId" | "domainId" | "prefix", string>>;

const PREFIX = /^[A-Za-z0-9._-]+$/;

/** The field messages, checked on every change. The page's form trims before asking for a prefix. */
export function channelFormErrors(form: ChannelForm, variant: ChannelDialogVariant): ChannelFormErrors {
  if (form.type === "phone") return form.phoneNumberId ? {} : { phoneNumberId: "Phone number is required" };
  if (!form.domainId) return { domainId: "Domain is required" };
  const prefix = variant === "new" ? form.prefix.trim() : form.prefix;
  if (prefix === "") return { prefix: "Email address is required" };
  if (!PREFIX.test(form.prefix)) return { prefix: "Invalid email prefix" };
  return {};
}

/** The sender the form describes; the address is the prefix as typed, an at sign and the domain. */
export function senderFromForm(
  form: ChannelForm,
  domain: string | undefined,
  variant: ChannelDialogVariant,
): NewSender {
  if (form.type === "phone")
    return { type: "phone", channelPhoneNumberId: form.phoneNumberId, channelPreference: form.preference };
  const name = variant === "new" ? form.name.trim() : form.name;
  return {
    type: "email",
    channelEmailDomainId: form.domainId,
    fromEmail: `${form.prefix}@${domain ?? ""}`,
    fromName: name === "" ? null : name,
  };
}
