import type { ReactNode } from "react";
import { shortcutKeys } from "@/components/ui/form-dialog";
import { Tooltip } from "@/components/ui/tooltip";

/** A tooltip naming an action and its key combination ("Mod" reads ⌘ on a Mac, Ctrl elsewhere). */
export function ShortcutTooltip(props: { text: string; keys: string; children: ReactNode }) {
  return (
    <Tooltip
      content={
        <>
          {props.text} <kbd className="ml-1 opacity-70">{shortcutKeys(props.keys)}</kbd>
        </>
      }
    >
      {props.children}
    </Tooltip>
  );
}
