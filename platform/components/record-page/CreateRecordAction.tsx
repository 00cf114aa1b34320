import { Suspense, useMemo, useState, type ReactNode } from "react";
import type { CommandAction } from "@/app/palette/actions";
import { useRegisterCommandActions } from "@/app/palette/registry";

/**
 * A palette action that opens a creation dialog. The dialog is drawn only from its first opening, so a lazily
 * loaded one costs nothing until then. `action` should be a constant, so that it is registered once.
 */
export function CreateRecordAction({
  action,
  dialog,
}: {
  action: Omit<CommandAction, "run">;
  dialog: (open: boolean, setOpen: (open: boolean) => void) => ReactNode;
}) {
  const [open, setOpen] = useState(false);
  const [opened, setOpened] = useState(false);
  const actions = useMemo<CommandAction[]>(
    () => [
      {
        ...action,
        run: () => {
          setOpened(true);
          setOpen(true);
        },
      },
    ],
    [action],
  );
  useRegisterCommandActions("global", actions);
  if (!opened) return null;
  return <Suspense fallback={null}>{dialog(open, setOpen)}</Suspense>;
}
