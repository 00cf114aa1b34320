import { ListFilter } from "lucide-react";
import { Button } from "@/components/ui/button";
import { cn } from "@/components/ui/cn";
import { AddFilterTrigger } from "./AddFilterTrigger";
import { FilterLogicToggle, FilterPills } from "./FilterPills";
import { useFilterBar } from "./FilterBarProvider";

/** The provider's filters in one row: pills, the logic toggle and a "Filter" button. */
export function FilterBar(props: {
  hideButton?: boolean;
  hideLogicToggle?: boolean;
  hidePills?: boolean;
  className?: string;
}) {
  useFilterBar();
  return (
    <div className={cn("flex flex-wrap items-center gap-2", props.className)}>
      {!props.hidePills && <FilterPills />}
      {!props.hideLogicToggle && <FilterLogicToggle />}
      {!props.hideButton && (
        <AddFilterTrigger>
          <Button variant="ghost" size="sm">
            <ListFilter />
            Filter
          </Button>
        </AddFilterTrigger>
      )}
    </div>
  );
}
