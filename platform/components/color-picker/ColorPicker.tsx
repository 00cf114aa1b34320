import { useState } from "react";
import { Popover } from "radix-ui";
import { Check } from "lucide-react";
import { cn } from "@/components/ui/cn";
import { PALETTE, SWATCH_CLASS, colorName, isPaletteColor, type PaletteColor } from "./palette";

export function ColorSwatch({ color, className }: { color?: string; className?: string }) {
  return (
    <span
      aria-hidden
      className={cn(
        "inline-block size-3 shrink-0 rounded-full",
        isPaletteColor(color) ? SWATCH_CLASS[color] : "border border-dashed border-muted-foreground",
        className,
      )}
    />
  );
}

/** A swatch button that opens the palette; the chosen colour is checked. */
export function ColorPicker(props: {
  value?: string;
  onChange: (color: PaletteColor) => void;
  label: string;
  disabled?: boolean;
}) {
  const [open, setOpen] = useState(false);
  return (
    <Popover.Root open={open} onOpenChange={setOpen}>
      <Popover.Trigger asChild>
        <button
          type="button"
          aria-label={props.label}
          disabled={props.disabled}
          className="flex size-9 shrink-0 items-center justify-center rounded-md border border-border bg-panel hover:bg-accent disabled:opacity-50"
        >
          <ColorSwatch color={props.value} className="size-4" />
        </button>
      </Popover.Trigger>
      <Popover.Portal>
        <Popover.Content
          align="start"
          sideOffset={4}
          className="z-50 grid grid-cols-5 gap-1.5 rounded-md border border-border bg-panel p-2 shadow-lg"
        >
          {PALETTE.map((color) => (
            <button
              key={color}
              type="button"
              role="radio"
              aria-checked={props.value === color}
              aria-label={colorName(color)}
              title={colorName(color)}
              onClick={() => {
                props.onChange(color);
                setOpen(false);
              }}
              className={cn(
                "flex size-7 items-center justify-center rounded-full text-white outline-offset-2 focus-visible:outline-2 focus-visible:outline-ring",
                SWATCH_CLASS[color],
              )}
            >
              {props.value === color && <Check className="size-4" />}
            </button>
          ))}
        </Popover.Content>
      </Popover.Portal>
    </Popover.Root>
  );
}
