import { keepPreviousData, useQuery } from "@tanstack/react-query";
import { Link, useNavigate } from "@tanstack/react-router";
import { ChevronRight } from "lucide-react";
import { queries } from "@/app/queries";
import { TessarindPaginator } from "@/components/paginator/TessarindPaginator";
import { QueryErrorState } from "@/components/query-error-state";
import { TessarindTable, type ColumnDef } from "@/components/table/TessarindTable";
import {
  canGoNext,
  canGoPrevious,
  listRequest,
  nextPage,
  pageIndexOf,
  pageSizeOf,
  previousPage,
  withPageSize,
  type AdminListSearch,
  type ListPage,
} from "./paging";

export interface AdminListPageProps<Row extends { id: string }> {
  /** The list's own crumb after "Admin". */
  title: string;
  /** Which of the service's lists, and the address the screen lives at. */
  list: "users" | "waitlist";
  search: AdminListSearch;
  columns: ColumnDef<Row, unknown>[];
  emptyText: string;
}

/** One administration list: its breadcrumbs, the framed table of a page of rows and the paginator below it. */
export function AdminListPage<Row extends { id: string }>(props: AdminListPageProps<Row>) {
  const navigate = useNavigate();
  const to = props.list === "users" ? "/admin/users" : "/admin/waitlist";
  // Both lists answer the same shapes; only their keys and paths differ.
  const source = queries.admin[props.list] as typeof queries.admin.users;
  const list = useQuery({ ...source.get(listRequest(props.search)), placeholderData: keepPreviousData });
  const count = useQuery({ ...source.count(), placeholderData: keepPreviousData });
  const page = list.data as ListPage<Row> | null | undefined;
  const pageInfo = page?.pageInfo;
  const pageIndex = pageIndexOf(props.search);
  const total = Number((count.data as { count?: number } | null | undefined)?.count ?? 0);

  const go = (search: AdminListSearch | null) => {
    if (search) void navigate({ to, search });
  };

  return (
    <div className="flex h-full min-h-0 flex-col">
      <header className="flex items-center gap-2 border-b border-border px-4 py-2">
        <nav aria-label="Breadcrumb" className="flex min-w-0 items-center gap-1 text-sm">
          <Link to="/admin" className="text-muted-foreground hover:text-foreground">
            Admin
          </Link>
          <ChevronRight className="size-4 shrink-0 text-muted-foreground" aria-hidden />
          <h1 className="truncate font-medium" aria-current="page">
            {props.title}
          </h1>
        </nav>
      </header>
      <div className="flex min-h-0 flex-1 flex-col p-4">
        {list.isError ? (
          <div className="rounded-lg border border-border bg-panel">
            <QueryErrorState error={list.error} onRetry={() => void list.refetch()} retrying={list.isFetching} />
          </div>
        ) : (
          <TessarindTable
            className="min-h-0 flex-1"
            data={page?.items ?? []}
            columns={props.columns}
            getRowId={(row) => row.id}
            isLoading={list.isPending}
            enableSorting={false}
            emptyText={props.emptyText}
            footer={
              <TessarindPaginator
                className="border-t border-border"
                pageIndex={pageIndex}
                pageSize={pageSizeOf(props.search)}
                total={total}
                hasNextPage={canGoNext(pageInfo)}
                hasPreviousPage={canGoPrevious(pageIndex, pageInfo)}
                isLoading={list.isFetching}
                onNextPage={() => go(nextPage(props.search, pageInfo))}
                onPreviousPage={() => go(previousPage(props.search, pageInfo))}
                onPageSizeChange={(size) => go(withPageSize(props.search, size))}
              />
            }
          />
        )}
      </div>
    </div>
  );
}
