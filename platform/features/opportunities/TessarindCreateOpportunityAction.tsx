import { lazy } from "react";
import { useNavigate } from "@tanstack/react-router";
import { Handshake } from "lucide-react";
import { CreateRecordAction } from "@/components/record-page/CreateRecordAction";

// The dialog and its editors load with the first opening, not with every page of the main layout.
const TessarindNewOpportunityDialog = lazy(() =>
  import("./TessarindNewOpportunityDialog").then((m) => ({ default: m.TessarindNewOpportunityDialog })),
);

const action = {
  id: "actions.opportunity",
  group: "Actions",
  title: "New Opportunity",
  keywords: ["create opportunity", "opportunity", "new opportunity"],
  score: 111,
  icon: Handshake,
};

/** The palette's "New Opportunity": opens the dialog, and after creation shows the opportunities list. */
export function TessarindCreateOpportunityAction() {
  const navigate = useNavigate();
  return (
    <CreateRecordAction
      action={action}
      dialog={(open, setOpen) => (
        <TessarindNewOpportunityDialog
          open={open}
          onOpenChange={setOpen}
          onCreated={() => void navigate({ to: "/opportunities" })}
        />
      )}
    />
  );
}
