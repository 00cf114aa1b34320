import { useCallback, useMemo, useState } from "react";
import { keepPreviousData, useQuery } from "@tanstack/react-query";
import { Link, useNavigate, useSearch } from "@tanstack/react-router";
import { Upload } from "lucide-react";
import { queries } from "@/app/queries";
import { DisplayMenu, type BuiltInColumn } from "@/components/display-menu/DisplayMenu";
import type { FilterLogic, StoredFilter } from "@/components/filter-bar";
import { RecordListPage, RecordListTable } from "@/components/record-page/RecordListPage";
import { columnsFromDisplay, type BuiltInColumns } from "@/components/table/columns";
import { buttonVariants } from "@/components/ui/button";
import { DEFAULT_DISPLAYS, type Display, type SavedView } from "@/components/view-bar/views";
import { useFacetDefinitions } from "@/features/facets/hooks";
import { resolveContactLabel } from "@/features/facets/record-names";
import type { RecordWithFacets } from "@/features/facets/types";
import { useFormatters } from "@/features/settings/useWorkspacePreferences";
import {
  cleared,
  contactCountQuery,
  contactListQuery,
  toFilterFields,
  withFilters,
  withLogic,
  withView,
  type ContactsSearch,
} from "./contacts-list";
import { NewContactButton } from "./NewContactButton";

type ContactRow = RecordWithFacets & { createdAt?: string | Date; updatedAt?: string | Date };

interface ContactPage {
  items?: ContactRow[];
  pageInfo?: { after?: string | null; before?: string | null; hasNextPage?: boolean; hasPreviousPage?: boolean };
}

const DEFAULT_DISPLAY = DEFAULT_DISPLAYS.contact;
const BUILT_IN_COLUMNS: BuiltInColumn[] = [
  { id: "_id", label: "Contact", alwaysVisible: true },
  { id: "_createdAt", label: "Created" },
  { id: "_updatedAt", label: "Updated" },
];

export function ContactsPage() {
  const search = useSearch({ strict: false }) as ContactsSearch;
  const navigate = useNavigate();
  const definitions = useFacetDefinitions("contact");
  const { formatRelative } = useFormatters();
  const [display, setDisplay] = useState<Display>(DEFAULT_DISPLAY);

  const stored: StoredFilter[] = useMemo(() => search.facetFilters ?? [], [search.facetFilters]);
  const logic: FilterLogic = search.facetFilterLogic ?? "and";

  const list = useQuery({ ...queries.contacts.get(contactListQuery(search)), placeholderData: keepPreviousData });
  const count = useQuery({ ...queries.contacts.count(contactCountQuery(search)), placeholderData: keepPreviousData });
  const page = list.data as ContactPage | null | undefined;
  const pageInfo = page?.pageInfo ?? {};

  const setSearch = useCallback(
    (next: (previous: ContactsSearch) => ContactsSearch) =>
      void navigate({ to: "/contacts", search: next as never, replace: false }),
    [navigate],
  );
  // The detail panel opens over the list, which keeps its filters and page.
  const openPanel = (contactId: string) =>
    void navigate({
      to: ".",
      search: (prev: Record<string, unknown>) => ({ ...prev, detailId: contactId, detailObject: "contact" }),
    } as never);
  const onFiltersChange = useCallback(
    (filters: StoredFilter[]) => setSearch((s) => withFilters(s, filters)),
    [setSearch],
  );
  const onLogicChange = useCallback((next: FilterLogic) => setSearch((s) => withLogic(s, next)), [setSearch]);
  const selectView = (view: SavedView | null) => {
    setDisplay(view?.displayJson ?? DEFAULT_DISPLAY);
    setSearch((s) => withView(s, view));
  };
  const clear = () => {
    setDisplay(DEFAULT_DISPLAY);
    setSearch(cleared);
  };

  const definitionList = useMemo(() => definitions.data ?? [], [definitions.data]);
  const fields = useMemo(() => toFilterFields(definitionList), [definitionList]);
  const builtIns: BuiltInColumns<ContactRow> = useMemo(
    () => ({
      _id: {
        header: "Contact",
        cell: ({ row }) => (
          <span className="font-medium">
            {resolveContactLabel(row.original.facetValues ?? [], definitionList, row.original.id)}
          </span>
        ),
      },
      _createdAt: {
        header: "Created",
        cell: ({ row }) => (
          <span className="text-muted-foreground">{formatRelative(row.original.createdAt ?? "")}</span>
        ),
      },
      _updatedAt: {
        header: "Updated",
        cell: ({ row }) => (
          <span className="text-muted-foreground">{formatRelative(row.original.updatedAt ?? "")}</span>
        ),
      },
    }),
    [definitionList, formatRelative],
  );
  const columns = useMemo(
    () => columnsFromDisplay(display, builtIns, definitionList),
    [display, builtIns, definitionList],
  );

  return (
    <RecordListPage
      title="Contacts"
      actions={
        <>
          <Link to="/contacts/import" className={buttonVariants({ variant: "outline", size: "sm" })}>
            <Upload />
            Import
          </Link>
          <NewContactButton />
        </>
      }
      targetObjectType="contact"
      activeViewId={search.viewId}
      fields={fields}
      filters={stored}
      onFiltersChange={onFiltersChange}
      logic={logic}
      onLogicChange={onLogicChange}
      display={display}
      defaultDisplay={DEFAULT_DISPLAY}
      onSelectView={selectView}
      onClear={clear}
      displayMenu={
        <DisplayMenu
          builtInColumns={BUILT_IN_COLUMNS}
          defaultDisplay={DEFAULT_DISPLAY}
          display={display}
          onChange={setDisplay}
          targetObjectType="contact"
        />
      }
    >
      <RecordListTable
        list={list}
        rows={page?.items ?? []}
        columns={columns}
        loading={list.isPending || definitions.isPending}
        emptyText="No contacts yet. Add a contact to get started."
        onOpen={openPanel}
        search={search}
        pageInfo={pageInfo}
        total={Number((count.data as { count?: number } | null)?.count ?? 0)}
        onNavigate={setSearch}
      />
    </RecordListPage>
  );
}
