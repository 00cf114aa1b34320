// The administration lists page by the service's cursors; where the user is lives in the address
// (after or before, limit and the page index), so a reload or a shared link opens the same page.
import * as z from "zod/mini";
import {
  nextPage as nextCursorPage,
  previousPage as previousCursorPage,
  type PageInfo,
} from "@/components/paginator/paging";

export { canGoNext, canGoPrevious, pageIndexOf, type PageInfo } from "@/components/paginator/paging";

export const DEFAULT_PAGE_SIZE = 25;
/** The service answers at most this many rows a page. */
export const MAX_PAGE_SIZE = 200;

export interface AdminListSearch {
  after?: string;
  before?: string;
  limit?: number;
  page?: number;
}

export interface ListPage<Row> {
  items?: Row[] | null;
  pageInfo?: PageInfo | null;
}

// A hand-edited address still opens the list: what cannot be read is left out.
const opt = <T extends z.core.SomeType>(schema: T) => z.catch(z.optional(schema), undefined);
const text = opt(z.string().check(z.minLength(1)));

export const adminListSearch = z.object({
  after: text,
  before: text,
  limit: opt(z.coerce.number().check(z.int(), z.positive(), z.lte(MAX_PAGE_SIZE))),
  // Any number: the page index is read from it by rounding down.
  page: opt(z.coerce.number().check(z.refine(Number.isFinite))),
});

export const pageSizeOf = (search: AdminListSearch): number => search.limit ?? DEFAULT_PAGE_SIZE;

/** What the service is asked for: the cursor (one of them at most) and the page size. */
export function listRequest(search: AdminListSearch): { after?: string; before?: string; limit: number } {
  const request: { after?: string; before?: string; limit: number } = { limit: pageSizeOf(search) };
  if (search.after) request.after = search.after;
  else if (search.before) request.before = search.before;
  return request;
}

// An administration list's address is its place in the list and nothing else.
const placeOf = ({ after, before, limit, page }: AdminListSearch): AdminListSearch => ({ after, before, limit, page });

/** The address of the next page, or null when there is none to go to. */
export const nextPage = (search: AdminListSearch, info: PageInfo | null | undefined): AdminListSearch | null =>
  nextCursorPage(placeOf(search), info);

/** The address of the previous page, or null when there is none to go to. */
export const previousPage = (search: AdminListSearch, info: PageInfo | null | undefined): AdminListSearch | null =>
  previousCursorPage(placeOf(search), info);

/** A new page size starts again from the first page; anything else leaves the address alone. */
export function withPageSize(search: AdminListSearch, size: number): AdminListSearch | null {
  if (!Number.isInteger(size) || size <= 0 || size === pageSizeOf(search)) return null;
  return { limit: size, page: 0 };
}
