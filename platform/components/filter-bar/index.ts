export { AddFilterTrigger } from "./AddFilterTrigger";
export { FilterBar } from "./FilterBar";
export { FilterBarProvider, useFilterBar } from "./FilterBarProvider";
export { FilterLogicToggle, FilterPills } from "./FilterPills";
export * from "./filters";
