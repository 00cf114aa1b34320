/** "Showing F-T of N", or "No results". */
export function paginatorText(pageIndex: number, pageSize: number, total: number): string {
  if (total === 0) return "No results";
  const from = pageIndex * pageSize + 1;
  const to = Math.min(total, (pageIndex + 1) * pageSize);
  return `Showing ${from}-${to} of ${total}`;
}

/** The page sizes offered: positive whole numbers without repeats, else the current size alone. */
export function pageSizeChoices(options: readonly number[], current: number): number[] {
  const choices = [...new Set(options.filter((n) => Number.isInteger(n) && n > 0))];
  return choices.length ? choices : [current];
}

// Lists page by the service's cursors, and where the user is lives in the address (a cursor, the page size and
// the page index), so a reload or a shared link opens the same page.
export interface PageInfo {
  after?: string | null;
  before?: string | null;
  hasNextPage?: boolean;
  hasPreviousPage?: boolean;
}

export interface CursorAddress {
  after?: string;
  before?: string;
  limit?: number;
  page?: number;
}

/** The page index: the page parameter rounded down, never below 0. */
export function pageIndexOf(address: CursorAddress): number {
  const page = Number(address.page ?? 0);
  return Number.isFinite(page) ? Math.max(0, Math.floor(page)) : 0;
}

/** A next page needs the service to report one and give its cursor. */
export const canGoNext = (info: PageInfo | null | undefined): boolean => !!info?.hasNextPage && !!info.after;

/** A previous page is offered only past the first page, and only when the service reports one with its cursor. */
export const canGoPrevious = (pageIndex: number, info: PageInfo | null | undefined): boolean =>
  pageIndex > 0 && !!info?.hasPreviousPage && !!info.before;

/** The address of the next page, the rest of the address kept; null when there is none to go to. */
export function nextPage<A extends CursorAddress>(address: A, info: PageInfo | null | undefined): A | null {
  if (!canGoNext(info)) return null;
  return { ...address, after: info!.after!, before: undefined, page: pageIndexOf(address) + 1 };
}

/** The address of the previous page, the rest of the address kept; null when there is none to go to. */
export function previousPage<A extends CursorAddress>(address: A, info: PageInfo | null | undefined): A | null {
  const index = pageIndexOf(address);
  if (!canGoPrevious(index, info)) return null;
  return { ...address, before: info!.before!, after: undefined, page: index - 1 };
}
