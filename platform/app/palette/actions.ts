import type { ReactNode } from "react";
import type { LucideIcon } from "lucide-react";

export interface CommandAction {
  id: string;
  group?: string;
  title: ReactNode;
  /** Plain text of the title, for matching and ordering when `title` is rich content. */
  label?: string;
  keywords?: string[];
  score?: number;
  icon?: LucideIcon;
  run?: () => void | Promise<void>;
  children?: CommandAction[];
}

export interface CommandGroup {
  name: string;
  actions: CommandAction[];
}

export const DEFAULT_GROUP = "Actions";

export const actionText = (action: CommandAction) =>
  action.label ?? (typeof action.title === "string" ? action.title : action.id);

const scoreOf = (action: CommandAction) => action.score ?? Number.POSITIVE_INFINITY;
const byText = (a: string, b: string) => a.localeCompare(b, "en");

export function matchesQuery(action: CommandAction, query: string): boolean {
  const q = query.trim().toLowerCase();
  if (!q) return true;
  const haystack = [actionText(action), ...(action.keywords ?? [])].join(" ").toLowerCase();
  return q.split(/\s+/).every((word) => haystack.includes(word));
}

/**
 * Orders a palette page: actions by score then title, grouped in order of first appearance,
 * groups by their smallest score and then by name.
 */
export function groupActions(actions: CommandAction[], query = ""): CommandGroup[] {
  const sorted = actions
    .filter((a) => matchesQuery(a, query))
    .sort((a, b) => scoreOf(a) - scoreOf(b) || byText(actionText(a), actionText(b)));
  const groups = new Map<string, CommandAction[]>();
  for (const action of sorted) {
    const name = action.group ?? DEFAULT_GROUP;
    if (!groups.has(name)) groups.set(name, []);
    groups.get(name)!.push(action);
  }
  const minScore = (list: CommandAction[]) => Math.min(...list.map(scoreOf));
  return [...groups.entries()]
    .map(([name, list]) => ({ name, actions: list }))
    .sort((a, b) => {
      const sa = minScore(a.actions);
      const sb = minScore(b.actions);
      if (sa !== sb) return sa < sb ? -1 : 1;
      return byText(a.name, b.name);
    });
}
