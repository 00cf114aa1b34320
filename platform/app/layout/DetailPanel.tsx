import { lazy, Suspense } from "react";
import { useNavigate, useSearch } from "@tanstack/react-router";
import { X } from "lucide-react";
import { Button } from "@/components/ui/button";
import { useShortcut } from "@/app/shortcuts";

// Loaded with the first contact opened here, not with every page of the main layout.
const ContactDetailPanel = lazy(() =>
  import("@/features/contacts/ContactDetailPanel").then((m) => ({ default: m.ContactDetailPanel })),
);
const OpportunityDetailPanel = lazy(() =>
  import("@/features/opportunities/OpportunityDetailPanel").then((m) => ({ default: m.OpportunityDetailPanel })),
);

const TaskDetailPanel = lazy(() =>
  import("@/features/tasks/TaskDetailPanel").then((m) => ({ default: m.TaskDetailPanel })),
);

const MeetingDetailPanel = lazy(() =>
  import("@/features/scheduling/appointment-panel/MeetingDetailPanel").then((m) => ({
    default: m.MeetingDetailPanel,
  })),
);

const PANEL_TITLES: Record<string, string> = { contact: "Contact", opportunity: "Opportunity", task: "Task" };

export function useCloseDetailPanel() {
  const navigate = useNavigate();
  return () =>
    void navigate({
      to: ".",
      search: (prev: Record<string, unknown>) => {
        const { detailId: _id, detailObject: _object, ...rest } = prev;
        return rest;
      },
    } as never);
}

/** Which panel the address asks for, or null when it asks for none that exists. */
export function detailPanelOf(search: { detailId?: string; detailObject?: string }) {
  if (!search.detailId || !search.detailObject) return null;
  if (search.detailObject === "appointment" || search.detailObject in PANEL_TITLES) {
    return { id: search.detailId, object: search.detailObject };
  }
  return null;
}

export function DetailPanel() {
  const search = useSearch({ strict: false }) as { detailId?: string; detailObject?: string };
  const panel = detailPanelOf(search);
  const close = useCloseDetailPanel();
  useShortcut({ key: "Escape" }, close, panel !== null);

  return (
    <aside
      aria-label="Detail panel"
      aria-hidden={!panel}
      className="shrink-0 overflow-hidden transition-[width] duration-100 ease-drawer"
      style={{ width: panel ? "32rem" : 0 }}
    >
      {panel && (
        <div className="ml-2 flex h-full w-[31.5rem] flex-col rounded-lg border border-border bg-panel">
          {panel.object === "contact" ? (
            <Suspense fallback={<p className="p-4 text-sm text-muted-foreground">Loading...</p>}>
              <ContactDetailPanel key={panel.id} contactId={panel.id} onClose={close} />
            </Suspense>
          ) : panel.object === "opportunity" ? (
            <Suspense fallback={<p className="p-4 text-sm text-muted-foreground">Loading...</p>}>
              <OpportunityDetailPanel key={panel.id} opportunityId={panel.id} onClose={close} />
            </Suspense>
          ) : panel.object === "task" ? (
            <Suspense fallback={<p className="p-4 text-sm text-muted-foreground">Loading...</p>}>
              <TaskDetailPanel key={panel.id} taskId={panel.id} onClose={close} />
            </Suspense>
          ) : panel.object === "appointment" ? (
            <Suspense fallback={<p className="p-4 text-sm text-muted-foreground">Loading...</p>}>
              <MeetingDetailPanel key={panel.id} appointmentId={panel.id} onClose={close} />
            </Suspense>
          ) : (
            <>
              <div className="flex h-12 items-center justify-between border-b border-border px-4">
                <h2 className="text-sm font-semibold">{PANEL_TITLES[panel.object]}</h2>
                <Button variant="ghost" size="icon" aria-label="Close panel" onClick={close}>
                  <X />
                </Button>
              </div>
              <p className="p-4 text-sm text-muted-foreground">{panel.id}</p>
            </>
          )}
        </div>
      )}
    </aside>
  );
}
