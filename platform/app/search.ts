import { z } from "zod";

// Every search schema falls back instead of failing, so a hand-edited address still opens its screen.
const filterCondition = z.object({
  facetDefinitionId: z.string(),
  operator: z.enum(["eq", "neq", "in", "gt", "gte", "lt", "lte", "like"]),
  value: z.unknown(),
});

export const redirectSearch = z.object({ redirect: z.string().optional().catch(undefined) });

export const detailSearch = z.object({
  detailId: z.string().optional().catch(undefined),
  detailObject: z.enum(["task", "appointment", "contact", "opportunity"]).optional().catch(undefined),
});

export const listSearch = z.object({
  facetFilterLogic: z.enum(["and", "or"]).optional().catch(undefined),
  facetFilters: z.array(filterCondition).optional().catch(undefined),
  viewId: z.string().optional().catch(undefined),
});

export const pageSearch = z.object({
  after: z.string().optional().catch(undefined),
  before: z.string().optional().catch(undefined),
  limit: z.coerce.number().int().positive().optional().catch(undefined),
  page: z.coerce.number().int().positive().optional().catch(undefined),
});

export const contactsSearch = listSearch.extend(pageSearch.shape);
export const contactImportSearch = z.object({ importId: z.string().optional().catch(undefined) });
export const opportunitiesSearch = contactsSearch.extend({
  view: z.enum(["table", "board"]).optional().catch(undefined),
});

const idList = z.array(z.string()).optional().catch(undefined);
export const schedulesSearch = z.object({
  view: z.enum(["day", "week", "month"]).optional().catch("week"),
  date: z
    .string()
    .regex(/^\d{4}-\d{2}-\d{2}$/)
    .optional()
    .catch(undefined),
  advisorIds: idList,
  appointmentTypeIds: idList,
  contactIds: idList,
  create: z.boolean().optional().catch(undefined),
});

export const outboundNewSearch = z.object({ prompt: z.string().optional().catch(undefined) });
export const newWorkspaceSearch = z.object({ b: z.boolean().optional().catch(undefined) });
export const dataModelSearch = z.object({ model: z.enum(["opportunities", "contacts"]).optional().catch(undefined) });
export const appointmentTypeSearch = z.object({
  tab: z
    .enum(["details", "advisors", "availability", "questions", "notifications", "advanced"])
    .optional()
    .catch(undefined),
});

/** Keeps a post-sign-in address inside the application: a path, never another origin. */
export function safeRedirect(target: string | undefined): string {
  if (!target || !target.startsWith("/") || target.startsWith("//") || target.startsWith("/\\")) return "/";
  return target;
}
