import { createContext, useContext, useMemo, useState, type ReactNode } from "react";
import type { BarFilter, FilterFieldDefinition, FilterLogic } from "./filters";

interface FilterBarState {
  definitions: FilterFieldDefinition[];
  filters: BarFilter[];
  onChange: (filters: BarFilter[]) => void;
  logic: FilterLogic;
  onLogicChange?: (logic: FilterLogic) => void;
  /** The add-filter popover that is open, by its trigger's id: one at a time. */
  openPopover: string | null;
  setOpenPopover: (id: string | null) => void;
}

const FilterBarContext = createContext<FilterBarState | null>(null);

export function FilterBarProvider(props: {
  definitions: FilterFieldDefinition[];
  filters: BarFilter[];
  onChange: (filters: BarFilter[]) => void;
  logic?: FilterLogic;
  onLogicChange?: (logic: FilterLogic) => void;
  children: ReactNode;
}) {
  const [openPopover, setOpenPopover] = useState<string | null>(null);
  const { definitions, filters, onChange, logic = "and", onLogicChange } = props;
  const value = useMemo(
    () => ({ definitions, filters, onChange, logic, onLogicChange, openPopover, setOpenPopover }),
    [definitions, filters, onChange, logic, onLogicChange, openPopover],
  );
  return <FilterBarContext.Provider value={value}>{props.children}</FilterBarContext.Provider>;
}

export function useFilterBar(): FilterBarState {
  const state = useContext(FilterBarContext);
  if (!state) throw new Error("useFilterBar must be used within a FilterBarProvider");
  return state;
}
