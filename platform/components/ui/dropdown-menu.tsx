import { DropdownMenu as Menu } from "radix-ui";
import { Check } from "lucide-react";
import type { ComponentProps } from "react";
import { cn } from "./cn";

export const DropdownMenu = Menu.Root;
export const DropdownMenuTrigger = Menu.Trigger;

export const DropdownMenuContent = ({ className, sideOffset = 4, ...props }: ComponentProps<typeof Menu.Content>) => (
  <Menu.Portal>
    <Menu.Content
      sideOffset={sideOffset}
      className={cn("z-50 min-w-44 rounded-md border border-border bg-panel p-1 text-foreground shadow-lg", className)}
      {...props}
    />
  </Menu.Portal>
);

export const DropdownMenuItem = ({
  className,
  destructive,
  ...props
}: ComponentProps<typeof Menu.Item> & { destructive?: boolean }) => (
  <Menu.Item
    className={cn(
      "flex cursor-default items-center gap-2 rounded px-2 py-1.5 text-sm outline-none select-none data-[highlighted]:bg-accent data-[disabled]:opacity-50 [&_svg]:size-4",
      destructive && "text-destructive",
      className,
    )}
    {...props}
  />
);

export const DropdownMenuLabel = ({ className, ...props }: ComponentProps<typeof Menu.Label>) => (
  <Menu.Label className={cn("px-2 py-1.5 text-sm", className)} {...props} />
);
export const DropdownMenuSeparator = ({ className, ...props }: ComponentProps<typeof Menu.Separator>) => (
  <Menu.Separator className={cn("my-1 h-px bg-border", className)} {...props} />
);

export const DropdownMenuRadioGroup = Menu.RadioGroup;

/** A choice of one among several; the chosen one shows a tick. */
export const DropdownMenuRadioItem = ({ className, children, ...props }: ComponentProps<typeof Menu.RadioItem>) => (
  <Menu.RadioItem
    className={cn(
      "flex cursor-default items-center gap-2 rounded py-1.5 pr-2 pl-7 text-sm outline-none select-none data-[highlighted]:bg-accent data-[disabled]:opacity-50 relative [&_svg]:size-4",
      className,
    )}
    {...props}
  >
    <span className="absolute left-2 flex size-4 items-center justify-center">
      <Menu.ItemIndicator>
        <Check />
      </Menu.ItemIndicator>
    </span>
    {children}
  </Menu.RadioItem>
);
