import { Switch as Primitive } from "radix-ui";
import { cn } from "./cn";

/**
 * An on/off switch. The off track is drawn in a tone of its own rather than the
 * panel's muted one, so an off switch, a disabled one included, stays visible in
 * the dark theme.
 */
export function Switch(props: {
  id?: string;
  checked: boolean;
  onCheckedChange: (checked: boolean) => void;
  disabled?: boolean;
  "aria-label"?: string;
  "aria-describedby"?: string;
  title?: string;
  className?: string;
}) {
  return (
    <Primitive.Root
      id={props.id}
      checked={props.checked}
      onCheckedChange={props.onCheckedChange}
      disabled={props.disabled}
      aria-label={props["aria-label"]}
      aria-describedby={props["aria-describedby"]}
      title={props.title}
      className={cn(
        "relative inline-flex h-5 w-9 shrink-0 items-center rounded-full outline-none transition-colors focus-visible:ring-2 focus-visible:ring-ring disabled:cursor-not-allowed disabled:opacity-60 data-[state=checked]:bg-primary data-[state=unchecked]:bg-zinc-300 dark:data-[state=unchecked]:bg-zinc-600 dark:disabled:data-[state=unchecked]:bg-zinc-700 dark:disabled:ring-1 dark:disabled:ring-zinc-500",
        props.className,
      )}
    >
      <Primitive.Thumb className="pointer-events-none block size-4 translate-x-0.5 rounded-full bg-white shadow transition-transform data-[state=checked]:translate-x-[18px] dark:data-[disabled]:bg-zinc-300" />
    </Primitive.Root>
  );
}
