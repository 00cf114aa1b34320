import type { ColumnDef } from "@tanstack/react-table";
import { FacetValueDisplay } from "@/components/facet-value/FacetValueDisplay";
import { isSelectType } from "@/components/filter-bar/filters";
import type { Display } from "@/components/view-bar/views";
import type { FacetDefinition, RecordWithFacets } from "@/features/facets/types";

/** A list's own column for a built-in id ("_id", "_createdAt", …): header and cell. */
export type BuiltInColumns<T> = Record<string, ColumnDef<T, unknown>>;

const SPACER: ColumnDef<never, unknown> = { id: "_spacer", header: "", cell: () => null, size: 8 };

/**
 * The columns of a display, left to right after a narrow spacer: built-in ids from the list's own
 * renderers, any other id as the custom field of that definition. Ids with neither are left out.
 */
export function columnsFromDisplay<T extends RecordWithFacets>(
  display: Pick<Display, "columns">,
  builtIns: BuiltInColumns<T>,
  definitions: readonly FacetDefinition[],
): ColumnDef<T, unknown>[] {
  const columns: ColumnDef<T, unknown>[] = [SPACER as ColumnDef<T, unknown>];
  for (const { id } of display.columns) {
    if (id.startsWith("_")) {
      const builtIn = builtIns[id];
      if (builtIn) columns.push({ ...builtIn, id });
      continue;
    }
    const definition = definitions.find((d) => d.id === id);
    if (!definition) continue;
    columns.push({
      id,
      header: definition.label || definition.key,
      cell: ({ row }) => {
        const value = row.original.facetValues?.find((v) => v.facetDefinitionId === id);
        const shown = <FacetValueDisplay definition={definition} value={value} links />;
        return isSelectType(definition.dataType) ? shown : <div className="max-w-64 truncate">{shown}</div>;
      },
    });
  }
  return columns;
}
