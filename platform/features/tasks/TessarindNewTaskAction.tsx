import { lazy } from "react";
import { useNavigate } from "@tanstack/react-router";
import { CheckSquare } from "lucide-react";
import { CreateRecordAction } from "@/components/record-page/CreateRecordAction";

// The dialog and its pickers load with the first opening, not with every page of the main layout.
const TessarindNewTaskDialog = lazy(() =>
  import("./NewTaskDialog").then((m) => ({ default: m.TessarindNewTaskDialog })),
);

const action = {
  id: "actions.task",
  group: "Actions",
  title: "New Task",
  keywords: ["create task", "new task", "assignment"],
  score: 112,
  icon: CheckSquare,
};

/** The palette's "New Task": opens the dialog without links, and after creation shows the tasks list. */
export function TessarindNewTaskAction() {
  const navigate = useNavigate();
  return (
    <CreateRecordAction
      action={action}
      dialog={(open, setOpen) => (
        <TessarindNewTaskDialog open={open} onOpenChange={setOpen} onCreated={() => void navigate({ to: "/tasks" })} />
      )}
    />
  );
}
