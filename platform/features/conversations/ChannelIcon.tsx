import { Mail, MessageSquare, Phone } from "lucide-react";

/** The icon of a call, SMS or e-mail; nothing for any other channel. */
export function ChannelIcon({ type, className }: { type: string | null | undefined; className?: string }) {
  if (type === "call") return <Phone className={className} aria-label="Call" />;
  if (type === "email") return <Mail className={className} aria-label="Email" />;
  if (type === "sms") return <MessageSquare className={className} aria-label="SMS" />;
  return null;
}
