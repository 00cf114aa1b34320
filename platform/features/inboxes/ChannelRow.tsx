import type { ReactNode } from "react";
import { Mail, Phone } from "lucide-react";
import { cn } from "@/components/ui/cn";
import { internationalNumber, type PhoneNumber } from "@/features/channels/channels";
import { preferenceLabel } from "./inboxes";

/** One phone number or address of an inbox, listed or waiting to be added. */
export function ChannelRow(props: {
  type: "phone" | "email";
  phoneNumberId?: string | null;
  emailAddress?: string | null;
  preference?: string | null;
  numbers: readonly PhoneNumber[];
  pendingNew?: boolean;
  badges?: ReactNode;
  actions?: ReactNode;
}) {
  const number = props.numbers.find((n) => n.id === props.phoneNumberId);
  const label =
    props.type === "phone"
      ? number
        ? internationalNumber(number.phoneNumber)
        : "Phone"
      : props.emailAddress || "Email";
  const Icon = props.type === "phone" ? Phone : Mail;
  return (
    <div
      role="group"
      aria-label={label}
      className={cn(
        "flex items-center gap-3 px-4 py-3",
        props.pendingNew && "m-2 rounded-md border border-dashed border-border",
      )}
    >
      <Icon className="size-4 shrink-0 text-muted-foreground" aria-hidden />
      <div className="min-w-0 flex-1">
        <p className="truncate text-sm font-medium">{label}</p>
        {props.type === "phone" && <p className="text-xs text-muted-foreground">{preferenceLabel(props.preference)}</p>}
      </div>
      {props.badges}
      {props.actions}
    </div>
  );
}

export function NoChannels(props: { onAdd?: () => void }) {
  return (
    <div className="flex flex-col items-center gap-1 px-4 py-6 text-center">
      <p className="text-sm font-medium">No channels configured</p>
      <p className="text-sm text-muted-foreground">Add a phone number or email address to start receiving messages</p>
      {props.onAdd && (
        <button type="button" className="mt-2 text-sm font-medium text-primary hover:underline" onClick={props.onAdd}>
          Add channel
        </button>
      )}
    </div>
  );
}
