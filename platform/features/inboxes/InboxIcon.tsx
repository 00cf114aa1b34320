import {
  Bell,
  Bookmark,
  Compass,
  Crown,
  Flag,
  Flame,
  Gift,
  Headset,
  Heart,
  Inbox,
  Mailbox,
  Megaphone,
  MessageCircle,
  Rocket,
  Send,
  Shield,
  Sparkle,
  Star,
  Target,
  Zap,
} from "lucide-react";
import type { PickerIcon } from "@/components/color-picker/ColorIconPicker";
import { BADGE_CLASS, colorName, isPaletteColor } from "@/components/color-picker/palette";
import { cn } from "@/components/ui/cn";

export const INBOX_ICONS: readonly PickerIcon[] = [
  { name: "inbox", label: "Inbox", Icon: Inbox },
  { name: "mailbox", label: "Mailbox", Icon: Mailbox },
  { name: "message_bubble", label: "Message bubble", Icon: MessageCircle },
  { name: "headset", label: "Headset", Icon: Headset },
  { name: "megaphone", label: "Megaphone", Icon: Megaphone },
  { name: "lightning", label: "Lightning", Icon: Zap },
  { name: "rocket", label: "Rocket", Icon: Rocket },
  { name: "star", label: "Star", Icon: Star },
  { name: "heart", label: "Heart", Icon: Heart },
  { name: "bell", label: "Bell", Icon: Bell },
  { name: "flag", label: "Flag", Icon: Flag },
  { name: "bookmark", label: "Bookmark", Icon: Bookmark },
  { name: "compass", label: "Compass", Icon: Compass },
  { name: "target", label: "Target", Icon: Target },
  { name: "shield", label: "Shield", Icon: Shield },
  { name: "flame", label: "Flame", Icon: Flame },
  { name: "sparkle", label: "Sparkle", Icon: Sparkle },
  { name: "gift", label: "Gift", Icon: Gift },
  { name: "crown", label: "Crown", Icon: Crown },
  { name: "paper_plane", label: "Paper plane", Icon: Send },
];

/** The inbox's icon in its colour, named as seen ("Teal rocket"); values outside the lists draw as a blue inbox. */
export function InboxIcon(props: { iconName?: string | null; iconColor?: string | null; className?: string }) {
  const icon = INBOX_ICONS.find((i) => i.name === props.iconName) ?? INBOX_ICONS[0]!;
  const color = isPaletteColor(props.iconColor) ? props.iconColor : "blue";
  const { Icon } = icon;
  return (
    <span
      role="img"
      aria-label={`${colorName(color)} ${icon.label.toLowerCase()}`}
      className={cn(
        "inline-flex size-5 shrink-0 items-center justify-center rounded",
        BADGE_CLASS[color],
        props.className,
      )}
    >
      <Icon className="size-3.5" />
    </span>
  );
}
