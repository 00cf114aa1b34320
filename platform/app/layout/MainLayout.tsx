import { Outlet } from "@tanstack/react-router";
import { PanelLeft } from "lucide-react";
import { useEffect, useState } from "react";
import { Button } from "@/components/ui/button";
import { appStore, useAppStore } from "@/app/app-store";
import { useGlobalCommandActions } from "@/app/palette/global-actions";
import { CommandActionsProvider } from "@/app/palette/registry";
import { TessarindSearch } from "@/app/palette/TessarindSearch";
import { useShortcut } from "@/app/shortcuts";
import { TessarindNewContactAction } from "@/features/contacts/TessarindNewContactAction";
import { TessarindCreateOpportunityAction } from "@/features/opportunities/TessarindCreateOpportunityAction";
import { TessarindNewTaskAction } from "@/features/tasks/TessarindNewTaskAction";
import { AppointmentPanelHost } from "@/features/scheduling/appointment-panel";
import { DetailPanel } from "./DetailPanel";
import { Sidebar } from "./Sidebar";

export const NARROW_WINDOW_PX = 640;

/** Entering a narrow window hides the sidebar; leaving it shows the sidebar again. */
function useNarrowWindow() {
  const [narrow, setNarrow] = useState(() => window.innerWidth < NARROW_WINDOW_PX);
  useEffect(() => {
    const query = window.matchMedia?.(`(max-width: ${NARROW_WINDOW_PX - 0.02}px)`);
    if (!query) return;
    const onChange = () => {
      setNarrow(query.matches);
      appStore.set({ sidebarVisible: !query.matches });
    };
    if (query.matches) appStore.set({ sidebarVisible: false });
    query.addEventListener("change", onChange);
    return () => query.removeEventListener("change", onChange);
  }, []);
  return narrow;
}

function Frame() {
  useGlobalCommandActions();
  const sidebarVisible = useAppStore((s) => s.sidebarVisible);
  const narrow = useNarrowWindow();
  const [paletteOpen, setPaletteOpen] = useState(false);
  const toggleSidebar = () => appStore.set((s) => ({ sidebarVisible: !s.sidebarVisible }));

  useShortcut({ key: "k", mod: true }, () => setPaletteOpen(true));
  useShortcut({ key: "[" }, toggleSidebar);

  return (
    <div className="flex h-full overflow-hidden bg-background p-2 pl-0">
      <div
        className="shrink-0 overflow-hidden transition-[width,transform] duration-100 ease-drawer"
        style={{ width: sidebarVisible ? 256 : 0, transform: sidebarVisible ? "none" : "translateX(-100px)" }}
        aria-hidden={!sidebarVisible}
        inert={!sidebarVisible}
      >
        <Sidebar onOpenSearch={() => setPaletteOpen(true)} />
      </div>
      <main
        className={`flex min-w-0 flex-1 flex-col overflow-auto rounded-lg border border-border bg-panel ${sidebarVisible ? "" : "ml-2"}`}
      >
        {(!sidebarVisible || narrow) && (
          <div className="flex h-10 shrink-0 items-center px-2">
            <Button variant="ghost" size="icon" aria-label="Toggle sidebar" onClick={toggleSidebar}>
              <PanelLeft />
            </Button>
          </div>
        )}
        <Outlet />
      </main>
      <DetailPanel />
      <TessarindSearch open={paletteOpen} onOpenChange={setPaletteOpen} />
      <TessarindNewContactAction />
      <TessarindCreateOpportunityAction />
      <TessarindNewTaskAction />
      <AppointmentPanelHost />
    </div>
  );
}

export function MainLayout() {
  return (
    <CommandActionsProvider>
      <Frame />
    </CommandActionsProvider>
  );
}
