import type { ReactNode } from "react";
import { Tooltip } from "radix-ui";
import { isMac } from "@/app/shortcuts";

/** A tooltip naming an action and its key combination ("Mod" reads ⌘ on a Mac, Ctrl elsewhere). */
export function ShortcutTooltip(props: { text: string; keys: string; children: ReactNode }) {
  const keys = props.keys.replace("Mod+", isMac ? "⌘" : "Ctrl+").replace("Enter", isMac ? "↵" : "Enter");
  return (
    <Tooltip.Provider delayDuration={300}>
      <Tooltip.Root>
        <Tooltip.Trigger asChild>{props.children}</Tooltip.Trigger>
        <Tooltip.Portal>
          <Tooltip.Content
            sideOffset={4}
            className="z-50 rounded bg-foreground px-2 py-1 text-xs text-background shadow"
          >
            {props.text} <kbd className="ml-1 opacity-70">{keys}</kbd>
          </Tooltip.Content>
        </Tooltip.Portal>
      </Tooltip.Root>
    </Tooltip.Provider>
  );
}
