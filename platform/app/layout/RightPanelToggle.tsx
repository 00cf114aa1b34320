import { PanelRight } from "lucide-react";
import { Button } from "@/components/ui/button";
import { appStore, useAppStore } from "@/app/app-store";
import { useShortcut } from "@/app/shortcuts";

/** Whether screens with a right-hand column should show it. */
export const useRightPanelVisible = () => useAppStore((s) => s.rightPanelVisible);

/** The "Toggle right panel" button with its "]" shortcut, for screens that have a right-hand column. */
export function RightPanelToggle() {
  const toggle = () => appStore.set((s) => ({ rightPanelVisible: !s.rightPanelVisible }));
  useShortcut({ key: "]" }, toggle);
  return (
    <Button variant="ghost" size="icon" aria-label="Toggle right panel" onClick={toggle}>
      <PanelRight />
    </Button>
  );
}
