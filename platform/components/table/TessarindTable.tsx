import {
  flexRender,
  getCoreRowModel,
  getSortedRowModel,
  useReactTable,
  type ColumnDef,
  type OnChangeFn,
  type RowSelectionState,
  type SortingState,
  type Header,
  type SortingFn,
} from "@tanstack/react-table";
import { useState, type MouseEvent, type ReactNode } from "react";
import { Skeleton } from "@/components/ui/card";
import { cn } from "@/components/ui/cn";

export type { ColumnDef, RowSelectionState, SortingState };

export interface TessarindTableProps<T> {
  data: T[];
  columns: ColumnDef<T, unknown>[];
  footer?: ReactNode;
  onRowClick?: (row: T) => void;
  getRowId?: (row: T, index: number) => string;
  isLoading?: boolean;
  loadingRows?: number;
  emptyText?: ReactNode;
  enableSorting?: boolean;
  initialSorting?: SortingState;
  sorting?: SortingState;
  onSortingChange?: OnChangeFn<SortingState>;
  enableRowSelection?: boolean;
  rowSelection?: RowSelectionState;
  onRowSelectionChange?: OnChangeFn<RowSelectionState>;
  className?: string;
  tableClassName?: string;
  headerClassName?: string;
  rowClassName?: string | ((row: T) => string);
  cellClassName?: string;
  /** Extra attributes of a row's element, such as data-* hooks for tests. */
  rowAttributes?: (row: T) => Record<string, string | undefined>;
}

/** Placeholder bars take these widths of their cells, column by column in turn. */
export const PLACEHOLDER_WIDTHS = ["70%", "82%", "94%"] as const;

const SORT_ICON = { asc: "▲", desc: "▼", none: "↕" } as const;
const SORT_LABEL = { asc: "Sort descending", desc: "Clear sort", none: "Sort ascending" } as const;
const ARIA_SORT = { asc: "ascending", desc: "descending", none: "none" } as const;

// Text in the reader's order (case and accents aside, numbers by value); anything else by value.
const byValue: SortingFn<unknown> = (a, b, id) => {
  const x = a.getValue(id);
  const y = b.getValue(id);
  if (typeof x === "string" && typeof y === "string")
    return x.localeCompare(y, undefined, { sensitivity: "base", numeric: true });
  if (x == null || y == null) return x == null ? (y == null ? 0 : -1) : 1;
  return (x as number) < (y as number) ? -1 : (x as number) > (y as number) ? 1 : 0;
};

// Columns keep room for a short value ("13 minutes ago") and stop growing at a
// long one, which ends in an ellipsis; the table scrolls sideways when they do not fit.
const MIN_COLUMN_WIDTH = 112;
const MAX_COLUMN_WIDTH = 320;

// TanStack fills every column in with its defaults (size 150, minSize 20, maxSize the largest integer),
// so a column's own choice is one that differs from those.
const DEFAULT_MIN_SIZE = 20;

/** A column's narrowest width: its own `minSize`; none for a column sized narrower than the default; else the default. */
export function minWidthOf(column: { size?: number; minSize?: number }): number | undefined {
  if (column.minSize !== undefined && column.minSize !== DEFAULT_MIN_SIZE) return column.minSize;
  return column.size !== undefined && column.size < MIN_COLUMN_WIDTH ? undefined : MIN_COLUMN_WIDTH;
}

/** Where a cell's value is cut: the column's own `maxSize`, else the default. */
export function maxWidthOf(column: { maxSize?: number }): number {
  return column.maxSize !== undefined && column.maxSize < Number.MAX_SAFE_INTEGER ? column.maxSize : MAX_COLUMN_WIDTH;
}

/** A cut value shows whole in the pointer's tooltip. */
function titleWhenCut(event: MouseEvent<HTMLDivElement>) {
  const cell = event.currentTarget;
  const text = cell.textContent?.trim() ?? "";
  if (cell.scrollWidth > cell.clientWidth && text) cell.title = text;
  else cell.removeAttribute("title");
}

function useTable<T>(props: TessarindTableProps<T>) {
  const [ownSorting, setOwnSorting] = useState<SortingState>(props.initialSorting ?? []);
  const [ownSelection, setOwnSelection] = useState<RowSelectionState>({});
  const sorting = props.sorting ?? ownSorting;
  const rowSelection = props.rowSelection ?? ownSelection;
  // TanStack's own first direction is this rule: ascending for text in the first row, else descending.
  return useReactTable<T>({
    data: props.data,
    columns: props.columns,
    defaultColumn: { sortingFn: byValue as SortingFn<T> },
    getRowId: props.getRowId,
    state: { sorting, rowSelection },
    enableSorting: props.enableSorting ?? true,
    enableSortingRemoval: true,
    enableMultiSort: false,
    onSortingChange: props.onSortingChange ?? setOwnSorting,
    enableRowSelection: props.enableRowSelection ?? false,
    onRowSelectionChange: props.onRowSelectionChange ?? setOwnSelection,
    getCoreRowModel: getCoreRowModel(),
    getSortedRowModel: getSortedRowModel(),
  });
}

function sortStateOf<T>(header: Header<T, unknown>) {
  return header.column.getIsSorted() || "none";
}

function Body<T>({ props, table }: { props: TessarindTableProps<T>; table: ReturnType<typeof useTable<T>> }) {
  const columns = table.getVisibleLeafColumns();
  const clickable = !!props.onRowClick || !!props.enableRowSelection;
  if (props.isLoading) {
    // The placeholder rows are drawn for the eye only: a screen reader hears a busy table, not empty rows.
    return (
      <tbody aria-busy="true">
        {Array.from({ length: props.loadingRows ?? 6 }, (_, rowIndex) => (
          <tr key={rowIndex} aria-hidden="true" className="border-b border-border">
            {columns.map((column, columnIndex) => (
              <td key={column.id} className={cn("px-3 py-2.5", props.cellClassName)}>
                <Skeleton
                  className="h-4"
                  style={{ width: PLACEHOLDER_WIDTHS[columnIndex % PLACEHOLDER_WIDTHS.length] }}
                />
              </td>
            ))}
          </tr>
        ))}
      </tbody>
    );
  }
  const rows = table.getRowModel().rows;
  if (rows.length === 0) {
    return (
      <tbody>
        <tr>
          <td colSpan={Math.max(columns.length, 1)} className="px-4 py-10 text-center text-sm text-muted-foreground">
            {props.emptyText ?? "No results found."}
          </td>
        </tr>
      </tbody>
    );
  }
  return (
    <tbody>
      {rows.map((row) => (
        <tr
          key={row.id}
          data-row-id={row.id}
          {...props.rowAttributes?.(row.original)}
          aria-selected={props.enableRowSelection ? row.getIsSelected() : undefined}
          // A row that opens or selects on click is reached with Tab and acts on Enter or
          // Space too; keys pressed in a control inside the row stay that control's.
          tabIndex={clickable ? 0 : undefined}
          onKeyDown={
            clickable
              ? (event) => {
                  if (event.target !== event.currentTarget || (event.key !== "Enter" && event.key !== " ")) return;
                  event.preventDefault();
                  if (props.enableRowSelection) row.toggleSelected();
                  props.onRowClick?.(row.original);
                }
              : undefined
          }
          onClick={
            clickable
              ? () => {
                  if (props.enableRowSelection) row.toggleSelected();
                  props.onRowClick?.(row.original);
                }
              : undefined
          }
          className={cn(
            "border-b border-border last:border-b-0",
            clickable &&
              "cursor-pointer hover:bg-accent/60 focus-visible:bg-accent/60 focus-visible:outline-2 focus-visible:-outline-offset-2 focus-visible:outline-ring",
            row.getIsSelected() && "bg-accent",
            typeof props.rowClassName === "function" ? props.rowClassName(row.original) : props.rowClassName,
          )}
        >
          {row.getVisibleCells().map((cell) => (
            <td
              key={cell.id}
              className={cn("px-3 py-2 align-middle whitespace-nowrap", props.cellClassName)}
              style={{ minWidth: minWidthOf(cell.column.columnDef) }}
            >
              <div
                className="truncate"
                style={{ maxWidth: maxWidthOf(cell.column.columnDef) }}
                onMouseEnter={titleWhenCut}
              >
                {flexRender(cell.column.columnDef.cell, cell.getContext())}
              </div>
            </td>
          ))}
        </tr>
      ))}
    </tbody>
  );
}

function Frame<T>({
  props,
  table,
  sortControls,
}: {
  props: TessarindTableProps<T>;
  table: ReturnType<typeof useTable<T>>;
  sortControls: boolean;
}) {
  return (
    <div className={cn("flex min-h-0 flex-col", props.className)}>
      <div className="min-h-0 overflow-auto">
        <table className={cn("w-full border-separate border-spacing-0 text-sm", props.tableClassName)}>
          <thead>
            {table.getHeaderGroups().map((group) => (
              <tr key={group.id}>
                {group.headers.map((header) => {
                  const state = sortStateOf(header);
                  const canSort = sortControls && header.column.getCanSort();
                  return (
                    <th
                      key={header.id}
                      aria-sort={ARIA_SORT[state]}
                      style={{
                        width: header.column.columnDef.size ? header.getSize() : undefined,
                        minWidth: minWidthOf(header.column.columnDef),
                      }}
                      className={cn(
                        "sticky top-0 z-10 border-b border-border bg-panel px-3 py-2 text-left text-xs font-medium whitespace-nowrap text-muted-foreground",
                        props.headerClassName,
                      )}
                    >
                      {header.isPlaceholder ? null : canSort ? (
                        // The whole header sorts on a click; the arrow is the labelled control.
                        <span
                          className="inline-flex cursor-pointer items-center gap-1 select-none hover:text-foreground"
                          onClick={header.column.getToggleSortingHandler()}
                        >
                          {flexRender(header.column.columnDef.header, header.getContext())}
                          <button
                            type="button"
                            aria-label={SORT_LABEL[state]}
                            onClick={(event) => {
                              event.stopPropagation();
                              header.column.toggleSorting();
                            }}
                            className="text-[10px]"
                          >
                            {SORT_ICON[state]}
                          </button>
                        </span>
                      ) : (
                        flexRender(header.column.columnDef.header, header.getContext())
                      )}
                    </th>
                  );
                })}
              </tr>
            ))}
          </thead>
          <Body props={props} table={table} />
        </table>
      </div>
      {props.footer && (
        <>
          <div className="flex-1" aria-hidden />
          {props.footer}
        </>
      )}
    </div>
  );
}

/** The table of record lists: headers without sort controls. */
export function TessarindTablePlain<T>(props: TessarindTableProps<T>) {
  const table = useTable(props);
  return <Frame props={props} table={table} sortControls={false} />;
}

/** The framed table of settings screens: a column that reads a value sorts on a click of its header. */
export function TessarindTable<T>(props: TessarindTableProps<T>) {
  const table = useTable(props);
  return (
    <Frame
      props={{ ...props, className: cn("overflow-hidden rounded-lg border border-border bg-panel", props.className) }}
      table={table}
      sortControls
    />
  );
}
