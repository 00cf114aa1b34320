import { lazy } from "react";
import { useNavigate } from "@tanstack/react-router";
import { UserPlus } from "lucide-react";
import { CreateRecordAction } from "@/components/record-page/CreateRecordAction";

// The dialog and its editors load with the first opening, not with every page of the main layout.
const TessarindNewContactDialog = lazy(() =>
  import("./TessarindNewContactDialog").then((m) => ({ default: m.TessarindNewContactDialog })),
);

const action = {
  id: "actions.contact",
  group: "Actions",
  title: "New Contact",
  keywords: ["create contact", "customer", "new contact"],
  score: 110,
  icon: UserPlus,
};

/** The palette's "New Contact": opens the dialog, and after creation shows the contacts list. */
export function TessarindNewContactAction() {
  const navigate = useNavigate();
  return (
    <CreateRecordAction
      action={action}
      dialog={(open, setOpen) => (
        <TessarindNewContactDialog
          open={open}
          onOpenChange={setOpen}
          onCreated={() => void navigate({ to: "/contacts" })}
        />
      )}
    />
  );
}
