import { useEffect, useState } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { failureMessage, toast } from "@/app/notify";
import { queryKeys } from "@/app/query-keys";
import { DatePicker } from "@/components/ui/date-picker";
import { FormDialog } from "@/components/ui/form-dialog";
import { FieldError, Input, Label } from "@/components/ui/input";
import { Select } from "@/components/ui/select";
import { useCurrentWorkspaceUserId } from "@/components/view-bar/hooks";
import { useWorkspaceUsers, workspaceUserLabel } from "@/features/facets/hooks";
import { dueDateFromPicked, formatDueDate } from "./due-date";
import {
  assignableMembers,
  createTask,
  emptyNewTask,
  EmptyAnswer,
  newTaskBody,
  validateNewTask,
  type NewTaskForm,
} from "./new-task";
import type { Task } from "./types";

const TEXTAREA =
  "w-full rounded-md border border-border bg-panel px-3 py-2 text-sm outline-none placeholder:text-muted-foreground focus-visible:ring-2 focus-visible:ring-ring";
const NONE = "none";

/**
 * "New task": title, description, due date and assignee (the signed-in member's own workspace user to begin with),
 * linked to the contact or opportunity it was opened from.
 */
export function TessarindNewTaskDialog(props: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  contactId?: string | null;
  opportunityId?: string | null;
  onCreated?: (task: Task) => void;
  /** Stand-in for the service call, for tests. */
  create?: (body: Record<string, unknown>) => Promise<unknown>;
}) {
  const { open, onOpenChange } = props;
  const queryClient = useQueryClient();
  const users = useWorkspaceUsers();
  const me = useCurrentWorkspaceUserId();
  const [form, setForm] = useState<NewTaskForm>(() => emptyNewTask(me));
  const [titleError, setTitleError] = useState<string | undefined>();
  const [touched, setTouched] = useState(false);

  const reset = () => {
    setForm(emptyNewTask(me));
    setTitleError(undefined);
    setTouched(false);
  };

  // The signed-in member is found once the session and members have loaded: preset them unless the user chose.
  useEffect(() => {
    if (!touched && me) setForm((current) => (current.assignee ? current : { ...current, assignee: me }));
  }, [me, touched]);

  const change = (changes: Partial<NewTaskForm>) => {
    setForm((current) => ({ ...current, ...changes }));
    if ("assignee" in changes) setTouched(true);
    if ("title" in changes) setTitleError(undefined);
  };

  const openChange = (next: boolean) => {
    if (!next) reset();
    onOpenChange(next);
  };

  const submit = async () => {
    const errors = validateNewTask(form);
    setTitleError(errors.title);
    if (errors.title) return;
    try {
      const task = await createTask(
        newTaskBody(form, { contactId: props.contactId, opportunityId: props.opportunityId }),
        props.create,
      );
      void queryClient.invalidateQueries({ queryKey: queryKeys.tasks.root });
      reset();
      toast.success("Task created.");
      props.onCreated?.(task);
      onOpenChange(false);
    } catch (error) {
      toast.error(error instanceof EmptyAnswer ? error.message : failureMessage(error));
    }
  };

  const assigneeOptions = [
    { value: NONE, label: "None" },
    ...assignableMembers(users.data).map((user) => ({ value: user.id, label: workspaceUserLabel(user) })),
  ];

  return (
    <FormDialog
      open={open}
      onOpenChange={openChange}
      title="New task"
      description="Create a task to track work that needs to be done."
      submitLabel="Create"
      shortcutText="Create task"
      onSubmit={submit}
    >
      <div className="flex flex-col gap-1.5">
        <Label htmlFor="new-task-title">Title</Label>
        <Input
          id="new-task-title"
          autoFocus
          value={form.title}
          placeholder="Enter task title..."
          aria-invalid={titleError ? true : undefined}
          aria-describedby={titleError ? "new-task-title-error" : undefined}
          onChange={(event) => change({ title: event.target.value })}
        />
        <FieldError id="new-task-title-error">{titleError}</FieldError>
      </div>
      <div className="flex flex-col gap-1.5">
        <Label htmlFor="new-task-description">Description</Label>
        <textarea
          id="new-task-description"
          rows={3}
          className={TEXTAREA}
          value={form.description}
          placeholder="Add a description..."
          onChange={(event) => change({ description: event.target.value })}
        />
      </div>
      <div className="flex flex-col gap-1.5">
        <Label htmlFor="new-task-due-date">Due date</Label>
        <DatePicker
          id="new-task-due-date"
          aria-label="Due date"
          value={form.dueDate}
          onChange={(dueDate) => change({ dueDate })}
          placeholder="Pick a due date"
          format={(date) => formatDueDate(dueDateFromPicked(date), "long")}
        />
      </div>
      <div className="flex flex-col gap-1.5">
        <Label htmlFor="new-task-assignee">Assignee</Label>
        <Select
          id="new-task-assignee"
          value={form.assignee || NONE}
          onValueChange={(value) => change({ assignee: value === NONE ? "" : value })}
          options={assigneeOptions}
          placeholder="Select assignee"
        />
      </div>
    </FormDialog>
  );
}

// The palette action lives apart so that the main layout does not load this dialog before its first opening.
export { TessarindNewTaskAction } from "./TessarindNewTaskAction";
