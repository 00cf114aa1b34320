import { useParams } from "@tanstack/react-router";
import { CheckSquare } from "lucide-react";
import { RecordPageLayout, RecordPageStates } from "@/components/record-page/RecordPage";
import { useTask, useUpdateTask } from "./hooks";
import { TaskDetailContent } from "./TaskDetailContent";

/** The task's own page: its title in the breadcrumb and its content in a centred column. */
export function TaskPage() {
  const { taskId } = useParams({ strict: false }) as { taskId: string };
  const task = useTask(taskId);
  const update = useUpdateTask("Failed to update task");

  return (
    <RecordPageStates
      record={task}
      icon={CheckSquare}
      notFoundText="Task not found"
      listTo="/tasks"
      backText="Back to tasks"
      failedText="Failed to load task."
      skeletonProps={{ "aria-busy": "true" }}
    >
      {(record) => (
        <RecordPageLayout
          listTo="/tasks"
          listText="Tasks"
          name={record.title || "Task"}
          detailsLabel="Task details"
          main={<TaskDetailContent task={record} variant="page" onUpdate={(changes) => update(record.id, changes)} />}
        />
      )}
    </RecordPageStates>
  );
}
