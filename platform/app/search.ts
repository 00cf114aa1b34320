import * as z from "zod/mini";

// Every search schema falls back instead of failing, so a hand-edited address still opens its screen.
// The small validator build keeps the schema library out of the first-paint bundle's weight.
const opt = <T extends z.core.SomeType>(schema: T) => z.catch(z.optional(schema), undefined);

const filterCondition = z.object({
  facetDefinitionId: z.string(),
  operator: z.enum(["eq", "neq", "in", "gt", "gte", "lt", "lte", "like"]),
  value: z.unknown(),
});

export const redirectSearch = z.object({ redirect: opt(z.string()) });

export const detailSearch = z.object({
  detailId: opt(z.string()),
  detailObject: opt(z.enum(["task", "appointment", "contact", "opportunity"])),
});

export const listSearch = z.object({
  facetFilterLogic: opt(z.enum(["and", "or"])),
  facetFilters: opt(z.array(filterCondition)),
  viewId: opt(z.string()),
});

const count = z.coerce.number().check(z.int(), z.nonnegative());
export const pageSearch = z.object({
  after: opt(z.string()),
  before: opt(z.string()),
  limit: opt(count),
  page: opt(count),
});

export const contactsSearch = z.extend(listSearch, pageSearch.shape);
export const contactImportSearch = z.object({ importId: opt(z.string()) });
export const opportunitiesSearch = z.extend(contactsSearch, { view: opt(z.enum(["table", "board"])) });

const idList = opt(z.array(z.string()));
export const schedulesSearch = z.object({
  view: z.catch(z._default(z.enum(["day", "week", "month"]), "week"), "week"),
  date: opt(z.string().check(z.regex(/^\d{4}-\d{2}-\d{2}$/))),
  advisorIds: idList,
  appointmentTypeIds: idList,
  contactIds: idList,
  create: opt(z.boolean()),
});

export const outboundNewSearch = z.object({ prompt: opt(z.string()) });
export const newWorkspaceSearch = z.object({ b: opt(z.boolean()) });
export const dataModelSearch = z.object({ model: opt(z.enum(["opportunities", "contacts"])) });
export const appointmentTypeSearch = z.object({
  tab: opt(z.enum(["details", "advisors", "availability", "questions", "notifications", "advanced"])),
});

/** Keeps a post-sign-in address inside the application: a path, never another origin. */
export function safeRedirect(target: string | undefined): string {
  if (!target || !target.startsWith("/") || target.startsWith("//") || target.startsWith("/\\")) return "/";
  return target;
}
