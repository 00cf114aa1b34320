import { Link } from "@tanstack/react-router";
import { RecordDetailPanel } from "@/components/record-page/RecordDetailPanel";
import { useTask, useUpdateTask } from "./hooks";
import { TaskDetailContent } from "./TaskDetailContent";

/** A task in the right-hand panel, with a way to its full page. */
export function TaskDetailPanel({ taskId, onClose }: { taskId: string; onClose: () => void }) {
  const task = useTask(taskId);
  const update = useUpdateTask("Failed to update task");
  return (
    <RecordDetailPanel
      title="Task"
      record={task}
      failedText="Failed to load task."
      notFoundText="Task not found"
      fullViewLink={(props) => <Link to="/tasks/$taskId" params={{ taskId }} {...props} />}
      onClose={onClose}
    >
      {(record) => (
        <TaskDetailContent task={record} variant="panel" onUpdate={(changes) => update(record.id, changes)} />
      )}
    </RecordDetailPanel>
  );
}
