import { useState, type ComponentType } from "react";
import { Popover } from "radix-ui";
import { Check } from "lucide-react";
import { cn } from "@/components/ui/cn";
import { BADGE_CLASS, PALETTE, SWATCH_CLASS, colorName, isPaletteColor, type PaletteColor } from "./palette";

export interface PickerIcon {
  name: string;
  label: string;
  Icon: ComponentType<{ className?: string }>;
}

/**
 * A button drawing the chosen icon in the chosen colour; its popover has a
 * "Color" row of the palette and an "Icon" grid of the icons the caller offers.
 */
export function ColorIconPicker(props: {
  color: string;
  icon: string;
  icons: readonly PickerIcon[];
  onChange: (value: { color: PaletteColor; icon: string }) => void;
  label: string;
  disabled?: boolean;
}) {
  const [open, setOpen] = useState(false);
  const color: PaletteColor = isPaletteColor(props.color) ? props.color : "blue";
  const current = props.icons.find((i) => i.name === props.icon) ?? props.icons[0];
  const CurrentIcon = current?.Icon;
  return (
    <Popover.Root open={open} onOpenChange={setOpen}>
      <Popover.Trigger asChild>
        <button
          type="button"
          aria-label={props.label}
          disabled={props.disabled}
          className={cn(
            "flex size-9 shrink-0 items-center justify-center rounded-md hover:opacity-90 disabled:opacity-50",
            BADGE_CLASS[color],
          )}
        >
          {CurrentIcon && <CurrentIcon className="size-4" />}
        </button>
      </Popover.Trigger>
      <Popover.Portal>
        <Popover.Content
          align="start"
          sideOffset={4}
          className="z-50 flex w-64 flex-col gap-3 rounded-md border border-border bg-panel p-3 shadow-lg"
        >
          <div role="radiogroup" aria-label="Color" className="flex flex-col gap-1.5">
            <p className="text-xs font-medium text-muted-foreground">Color</p>
            <div className="flex flex-wrap gap-1.5">
              {PALETTE.map((c) => (
                <button
                  key={c}
                  type="button"
                  role="radio"
                  aria-checked={color === c}
                  aria-label={colorName(c)}
                  title={colorName(c)}
                  onClick={() => props.onChange({ color: c, icon: current?.name ?? props.icon })}
                  className={cn(
                    "flex size-6 items-center justify-center rounded-full text-white outline-offset-2 focus-visible:outline-2 focus-visible:outline-ring",
                    SWATCH_CLASS[c],
                  )}
                >
                  {color === c && <Check className="size-3.5" />}
                </button>
              ))}
            </div>
          </div>
          <div role="radiogroup" aria-label="Icon" className="flex flex-col gap-1.5">
            <p className="text-xs font-medium text-muted-foreground">Icon</p>
            <div className="grid grid-cols-5 gap-1">
              {props.icons.map(({ name, label, Icon }) => (
                <button
                  key={name}
                  type="button"
                  role="radio"
                  aria-checked={current?.name === name}
                  aria-label={label}
                  title={label}
                  onClick={() => props.onChange({ color, icon: name })}
                  className={cn(
                    "flex size-9 items-center justify-center rounded-md hover:bg-accent",
                    current?.name === name && BADGE_CLASS[color],
                  )}
                >
                  <Icon className="size-4" />
                </button>
              ))}
            </div>
          </div>
        </Popover.Content>
      </Popover.Portal>
    </Popover.Root>
  );
}
