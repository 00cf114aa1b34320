import { useQuery, useQueryClient } from "@tanstack/react-query";
import { mutations } from "@/app/mutations";
import { toast } from "@/app/notify";
import { queries } from "@/app/queries";
import { queryKeys } from "@/app/query-keys";
import type { FilterLogic, StoredFilter } from "@/components/filter-bar/filters";
import type { Display, SavedView } from "./views";

export function useViews(targetObjectType: string) {
  return useQuery({
    ...queries.views.get({ targetObjectType }),
    select: (data) => (data ?? []) as SavedView[],
  });
}

/** The id of the signed-in user's workspace user: it owns views. */
export function useCurrentWorkspaceUserId(): string | undefined {
  const { data: session } = useQuery(queries.session.get());
  const { data: users } = useQuery(queries.workspaceUsers.get());
  const userId = session?.user.id;
  return (users as { id: string; userId?: string | null }[] | undefined)?.find((u) => userId && u.userId === userId)
    ?.id;
}

export interface ViewContent {
  display: Display;
  logic: FilterLogic;
  filters: StoredFilter[];
}

/**
 * Writes of views. The view calls hand back the answer's data, null when the service refused;
 * each action reports its outcome and gives back the view (or true) on success, else null.
 */
export function useViewActions() {
  const queryClient = useQueryClient();
  const done = async <T>(result: T | null | undefined, success: string | null, failure: string) => {
    if (result == null) {
      toast.error(failure);
      return null;
    }
    await queryClient.invalidateQueries({ queryKey: queryKeys.views.root });
    if (success) toast.success(success);
    return result;
  };
  const content = (c: ViewContent) => ({ displayJson: c.display, filterLogic: c.logic, filtersJson: c.filters });
  return {
    create: async (targetObjectType: string, name: string, c: ViewContent) =>
      done(
        (await mutations.views.create({ name, targetObjectType, ...content(c) })) as SavedView | null,
        "View created",
        "Failed to create view.",
      ),
    save: async (id: string, c: ViewContent) =>
      done(
        (await mutations.views.update({ id, ...content(c) })) as SavedView | null,
        "View saved",
        "Failed to save view.",
      ),
    rename: async (id: string, name: string) =>
      done((await mutations.views.update({ id, name })) as SavedView | null, null, "Failed to rename view."),
    setVisibility: async (id: string, visibility: "private" | "workspace") =>
      done(
        (await mutations.views.update({ id, visibility })) as SavedView | null,
        visibility === "workspace" ? "View shared with everyone" : "View made private",
        "Failed to change the view's visibility.",
      ),
    duplicate: async (id: string) =>
      done((await mutations.views.duplicate(id)) as SavedView | null, "View duplicated", "Failed to duplicate view."),
    remove: async (id: string) => done(await mutations.views.delete(id), "View deleted", "Failed to delete view."),
  };
}
