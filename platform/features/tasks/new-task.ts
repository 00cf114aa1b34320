import { mutations } from "@/app/mutations";
import type { Task } from "./types";

export interface NewTaskForm {
  title: string;
  description: string;
  /** "yyyy-MM-dd" or "". */
  dueDate: string;
  /** A workspace user's id, or "" for "None". */
  assignee: string;
}

export interface NewTaskLinks {
  contactId?: string | null;
  opportunityId?: string | null;
}

/** The members a task can be given to: a removed member is refused by the service, so not offered. */
export const assignableMembers = <T extends { status?: string | null }>(users: readonly T[] | undefined): T[] =>
  (users ?? []).filter((user) => user.status !== "removed");

export const emptyNewTask = (assignee = ""): NewTaskForm => ({ title: "", description: "", dueDate: "", assignee });

export function validateNewTask(form: NewTaskForm): { title?: string } {
  return form.title.trim() ? {} : { title: "Title is required" };
}

/** What `POST /tasks` is sent: every field present, null where the form left it empty. */
export function newTaskBody(form: NewTaskForm, links: NewTaskLinks = {}) {
  return {
    title: form.title.trim(),
    description: form.description.trim() || null,
    dueDate: form.dueDate || null,
    assigneeWorkspaceUserId: form.assignee || null,
    linkedContactId: links.contactId || null,
    linkedOpportunityId: links.opportunityId || null,
  };
}

/** Creates the task; an answer without a task is a failure too. */
export async function createTask(
  body: ReturnType<typeof newTaskBody>,
  create: (body: Record<string, unknown>) => Promise<unknown> = mutations.tasks.create,
): Promise<Task> {
  const created = (await create(body)) as Task | null | undefined;
  if (!created || typeof created.id !== "string" || !created.id) throw new EmptyAnswer();
  return created;
}

/** The service answered the creation with nothing. */
export class EmptyAnswer extends Error {
  constructor() {
    super("Failed to create task.");
  }
}
