/** A task as the service sends it; stamps arrive as Date values (the client's JSON reading turns them into dates). */
export interface Task {
  id: string;
  title: string;
  description?: string | null;
  /** `todo` or `completed` as users set it; the service may also report `in_progress`. */
  status: string;
  dueDate?: Date | string | null;
  assigneeWorkspaceUserId?: string | null;
  linkedContactId?: string | null;
  linkedOpportunityId?: string | null;
  completedAt?: Date | string | null;
  createdAt?: Date | string | null;
  updatedAt?: Date | string | null;
  createdByWorkspaceUserId?: string | null;
  updatedByWorkspaceUserId?: string | null;
}

export type TaskChanges = Partial<Pick<Task, "title" | "status" | "assigneeWorkspaceUserId" | "description">> & {
  dueDate?: string | null;
};
