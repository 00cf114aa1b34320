import { lazy, Suspense, useMemo, useState } from "react";
import { useNavigate } from "@tanstack/react-router";
import { Handshake } from "lucide-react";
import type { CommandAction } from "@/app/palette/actions";
import { useRegisterCommandActions } from "@/app/palette/registry";

// The dialog and its editors load with the first opening, not with every page of the main layout.
const TessarindNewOpportunityDialog = lazy(() =>
  import("./TessarindNewOpportunityDialog").then((m) => ({ default: m.TessarindNewOpportunityDialog })),
);

/** The palette's "New Opportunity": opens the dialog, and after creation shows the opportunities list. */
export function TessarindCreateOpportunityAction() {
  const [open, setOpen] = useState(false);
  const [opened, setOpened] = useState(false);
  const navigate = useNavigate();
  const actions = useMemo<CommandAction[]>(
    () => [
      {
        id: "actions.opportunity",
        group: "Actions",
        title: "New Opportunity",
        keywords: ["create opportunity", "opportunity", "new opportunity"],
        score: 111,
        icon: Handshake,
        run: () => {
          setOpened(true);
          setOpen(true);
        },
      },
    ],
    [],
  );
  useRegisterCommandActions("global", actions);
  if (!opened) return null;
  return (
    <Suspense fallback={null}>
      <TessarindNewOpportunityDialog
        open={open}
        onOpenChange={setOpen}
        onCreated={() => void navigate({ to: "/opportunities" })}
      />
    </Suspense>
  );
}
