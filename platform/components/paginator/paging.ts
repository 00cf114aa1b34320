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
