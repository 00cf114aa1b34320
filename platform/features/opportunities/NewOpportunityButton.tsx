import { useEffect, useState } from "react";
import { Plus } from "lucide-react";
import { isFormField, matchesShortcut } from "@/app/shortcuts";
import { Button } from "@/components/ui/button";
import { ShortcutTooltip } from "@/features/data-model/ShortcutTooltip";
import { TessarindNewOpportunityDialog } from "./TessarindNewOpportunityDialog";

/** The list's "New opportunity" button, also opened with Mod+C, with its dialog. */
export function NewOpportunityButton() {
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
      <ShortcutTooltip text="Create new opportunity" keys="Mod+C">
        <Button size="sm" onClick={() => setOpen(true)}>
          <Plus />
          New opportunity
        </Button>
      </ShortcutTooltip>
      <TessarindNewOpportunityDialog open={open} onOpenChange={setOpen} />
    </>
  );
}
