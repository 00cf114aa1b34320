import { BADGE_CLASS, isPaletteColor } from "@/components/color-picker/palette";
import { Badge } from "@/components/ui/card";
import { cn } from "@/components/ui/cn";

/** An option label on its colour; options without a palette colour are neutral. */
export function OptionBadge({ label, color, className }: { label: string; color?: string; className?: string }) {
  return (
    <Badge
      data-color={isPaletteColor(color) ? color : undefined}
      className={cn(isPaletteColor(color) ? BADGE_CLASS[color] : "bg-muted text-foreground", className)}
    >
      {label}
    </Badge>
  );
}
