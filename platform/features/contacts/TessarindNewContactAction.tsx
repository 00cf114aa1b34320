import { lazy, Suspense, useMemo, useState } from "react";
import { useNavigate } from "@tanstack/react-router";
import { UserPlus } from "lucide-react";
import type { CommandAction } from "@/app/palette/actions";
import { useRegisterCommandActions } from "@/app/palette/registry";

// The dialog and its editors load with the first opening, not with every page of the main layout.
const TessarindNewContactDialog = lazy(() =>
  import("./TessarindNewContactDialog").then((m) => ({ default: m.TessarindNewContactDialog })),
);

/** The palette's "New Contact": opens the dialog, and after creation shows the contacts list. */
export function TessarindNewContactAction() {
  const [open, setOpen] = useState(false);
  const [opened, setOpened] = useState(false);
  const navigate = useNavigate();
  const actions = useMemo<CommandAction[]>(
    () => [
      {
        id: "actions.contact",
        group: "Actions",
        title: "New Contact",
        keywords: ["create contact", "customer", "new contact"],
        score: 110,
        icon: UserPlus,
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
      <TessarindNewContactDialog
        open={open}
        onOpenChange={setOpen}
        onCreated={() => void navigate({ to: "/contacts" })}
      />
    </Suspense>
  );
}
