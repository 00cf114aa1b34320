import { useCallback, useMemo, type ReactNode } from "react";
import { ListFilter, Plus } from "lucide-react";
import {
  AddFilterTrigger,
  FilterBarProvider,
  FilterPills,
  fromStoredFilters,
  toStoredFilters,
  type BarFilter,
  type FilterFieldDefinition,
  type FilterLogic,
  type StoredFilter,
} from "@/components/filter-bar";
import { TessarindPaginator } from "@/components/paginator/TessarindPaginator";
import { QueryErrorState } from "@/components/query-error-state";
import { TessarindTablePlain, type TessarindTableProps } from "@/components/table/TessarindTable";
import { Button } from "@/components/ui/button";
import { ViewBar } from "@/components/view-bar/ViewBar";
import { ViewSaveControls } from "@/components/view-bar/ViewSaveControls";
import type { Display, SavedView, ViewTarget } from "@/components/view-bar/views";
import { canGoNext, canGoPrevious, nextPage, previousPage, type PageInfo } from "@/components/paginator/paging";
import { withPageSize, type ContactsSearch } from "@/features/contacts/contacts-list";

/** A page's title bar: its name, and its actions at the far end. */
export function ListPageHeader({
  title,
  breadcrumb = false,
  children,
}: {
  title: string;
  /** Whether the title stands in a "Breadcrumb" navigation landmark. */
  breadcrumb?: boolean;
  children?: ReactNode;
}) {
  const heading = <h1 className="text-sm font-semibold">{title}</h1>;
  return (
    <header className="flex items-center gap-2 border-b border-border px-4 py-2">
      {breadcrumb ? <nav aria-label="Breadcrumb">{heading}</nav> : heading}
      <div className="ml-auto flex items-center gap-2">{children}</div>
    </header>
  );
}

export interface RecordListPageProps {
  title: string;
  breadcrumb?: boolean;
  /** The header's buttons ("New …", "Import"). */
  actions: ReactNode;
  targetObjectType: ViewTarget;
  activeViewId?: string;
  /** The filter bar's fields. */
  fields: FilterFieldDefinition[];
  /** The address's filters: what a view saves and what decides whether the filter row shows. */
  filters: StoredFilter[];
  /** What the bar shows when it differs from the address's filters; keep it memoised. */
  barFilters?: StoredFilter[];
  onFiltersChange: (filters: StoredFilter[]) => void;
  logic: FilterLogic;
  onLogicChange: (logic: FilterLogic) => void;
  display: Display;
  /** The display a modified view is compared with. */
  defaultDisplay: Display;
  onSelectView: (view: SavedView | null) => void;
  onClear: () => void;
  /** The display menu, after the filter button. */
  displayMenu?: ReactNode;
  /** Keep the filter row even without filters (a list whose bar always holds one). */
  alwaysShowFilterRow?: boolean;
  /** The list itself: table, groups or board. */
  children: ReactNode;
}

/**
 * A list of records under its title bar, view bar and filter row. The saved-view controls stand in the filter row
 * when it shows, otherwise at the end of the view bar.
 */
export function RecordListPage(props: RecordListPageProps) {
  const { filters, barFilters, onFiltersChange } = props;
  const shownFilters = useMemo(() => fromStoredFilters(barFilters ?? filters), [barFilters, filters]);
  const onChange = useCallback((next: BarFilter[]) => onFiltersChange(toStoredFilters(next)), [onFiltersChange]);
  const viewInputs = {
    targetObjectType: props.targetObjectType,
    activeViewId: props.activeViewId,
    filters,
    logic: props.logic,
    display: props.display,
  };
  const saveControls = (
    <ViewSaveControls
      {...viewInputs}
      defaultDisplay={props.defaultDisplay}
      onSelectView={props.onSelectView}
      onClear={props.onClear}
    />
  );
  const showFilterRow = props.alwaysShowFilterRow || filters.length > 0;

  return (
    <FilterBarProvider
      definitions={props.fields}
      filters={shownFilters}
      onChange={onChange}
      logic={props.logic}
      onLogicChange={props.onLogicChange}
    >
      <div className="flex h-full min-h-0 flex-col">
        <ListPageHeader title={props.title} breadcrumb={props.breadcrumb}>
          {props.actions}
        </ListPageHeader>
        <div className="flex items-center gap-2 border-b border-border px-4 py-1.5">
          <ViewBar {...viewInputs} onSelectView={props.onSelectView} />
          <div className="ml-auto flex shrink-0 items-center gap-1">
            {!showFilterRow && saveControls}
            <AddFilterTrigger align="end">
              <Button variant="ghost" size="sm">
                <ListFilter />
                Filter
              </Button>
            </AddFilterTrigger>
            {props.displayMenu}
          </div>
        </div>
        {showFilterRow && (
          <div className="flex flex-wrap items-center gap-2 border-b border-border px-4 py-1.5">
            <FilterPills showLogicToggle />
            <AddFilterTrigger>
              <Button variant="ghost" size="icon" aria-label="Add filter">
                <Plus />
              </Button>
            </AddFilterTrigger>
            <div className="ml-auto">{saveControls}</div>
          </div>
        )}
        {props.children}
      </div>
    </FilterBarProvider>
  );
}

/** A table's paginator moving through the service's cursors; each move is a new address. */
export function RecordListPaginator<S extends ContactsSearch>({
  search,
  pageInfo,
  total,
  isLoading,
  onNavigate,
}: {
  search: S;
  pageInfo: PageInfo;
  total: number;
  isLoading: boolean;
  onNavigate: (next: (previous: S) => S) => void;
}) {
  const pageIndex = search.page ?? 0;
  return (
    <TessarindPaginator
      className="border-t border-border"
      pageIndex={pageIndex}
      pageSize={search.limit ?? 25}
      total={total}
      hasNextPage={canGoNext(pageInfo)}
      hasPreviousPage={canGoPrevious(pageIndex, pageInfo)}
      isLoading={isLoading}
      onNextPage={() => canGoNext(pageInfo) && onNavigate((s) => nextPage(s, pageInfo) ?? s)}
      onPreviousPage={() => canGoPrevious(pageIndex, pageInfo) && onNavigate((s) => previousPage(s, pageInfo) ?? s)}
      onPageSizeChange={(size) => onNavigate((s) => withPageSize(s, size) as S)}
    />
  );
}

/** A record list's table page: the failure state, or the rows with the paginator under them. */
export function RecordListTable<T extends { id: string }, S extends ContactsSearch>({
  list,
  rows,
  columns,
  loading,
  emptyText,
  onOpen,
  search,
  pageInfo,
  total,
  onNavigate,
}: {
  list: { isError: boolean; error: unknown; isFetching: boolean; refetch: () => unknown };
  rows: T[];
  columns: TessarindTableProps<T>["columns"];
  loading: boolean;
  emptyText: string;
  onOpen: (id: string) => void;
  search: S;
  pageInfo: PageInfo;
  total: number;
  onNavigate: (next: (previous: S) => S) => void;
}) {
  if (list.isError)
    return <QueryErrorState error={list.error} onRetry={() => void list.refetch()} retrying={list.isFetching} />;
  return (
    <TessarindTablePlain
      className="min-h-0 flex-1"
      data={rows}
      columns={columns}
      getRowId={(row) => row.id}
      isLoading={loading}
      enableSorting={false}
      emptyText={emptyText}
      onRowClick={(row) => onOpen(row.id)}
      footer={
        <RecordListPaginator
          search={search}
          pageInfo={pageInfo}
          total={total}
          isLoading={list.isFetching}
          onNavigate={onNavigate}
        />
      }
    />
  );
}
