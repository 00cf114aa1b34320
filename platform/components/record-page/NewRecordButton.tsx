import { useEffect, useState, type ReactNode } from "react";
import { Plus } from "lucide-react";
import { isFormField, matchesShortcut } from "@/app/shortcuts";
import { Button } from "@/components/ui/button";
import { ShortcutTooltip } from "@/features/data-model/ShortcutTooltip";

/** A list's "New …" button, also opened with Mod+C; `dialog` draws the creation dialog it opens. */
export function NewRecordButton({
  label,
  tooltip,
  dialog,
}: {
  label: string;
  tooltip: string;
  dialog: (open: boolean, setOpen: (open: boolean) => void) => ReactNode;
}) {
  const [open, setOpen] = useState(false);

  // Mod+C opens the dialog, except in a field or while text is selected: copying still copies.
  useEffect(() => {
    if (open) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.defaultPrevented || isFormField(event.target) || !matchesShortcut(event, { key: "c", mod: true }))
        return;
      if (window.getSelection()?.toString()) return;
      event.preventDefault();
      setOpen(true);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [open]);

  return (
    <>
      <ShortcutTooltip text={tooltip} keys="Mod+C">
        <Button size="sm" onClick={() => setOpen(true)}>
          <Plus />
          {label}
        </Button>
      </ShortcutTooltip>
      {dialog(open, setOpen)}
    </>
  );
}
