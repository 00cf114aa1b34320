import { Popover } from "radix-ui";
import { SlidersHorizontal } from "lucide-react";
import { Button } from "@/components/ui/button";
import { cn } from "@/components/ui/cn";
import type { Display } from "@/components/view-bar/views";
import { useFacetDefinitions } from "@/features/facets/hooks";

export interface BuiltInColumn {
  id: string;
  label: string;
  alwaysVisible?: boolean;
}

/** A column is removed when present, else appended at the end. */
export function toggleColumn(display: Display, id: string): Display {
  const has = display.columns.some((c) => c.id === id);
  return { ...display, columns: has ? display.columns.filter((c) => c.id !== id) : [...display.columns, { id }] };
}

const chip = (pressed: boolean) =>
  cn(
    "rounded-full border px-2.5 py-1 text-xs disabled:cursor-not-allowed disabled:opacity-50",
    pressed ? "border-primary bg-primary/10 text-foreground" : "border-border text-muted-foreground hover:bg-accent",
  );

export function DisplayMenu(props: {
  builtInColumns: BuiltInColumn[];
  defaultDisplay: Display;
  display: Display;
  onChange: (display: Display) => void;
  offerLayout?: boolean;
  targetObjectType: string;
}) {
  const definitions = useFacetDefinitions(props.targetObjectType);
  const custom = (definitions.data ?? []).filter(
    (d) => d.targetObjectType === props.targetObjectType && (d.status ?? "active") === "active",
  );
  const pressed = (id: string) => props.display.columns.some((c) => c.id === id);
  return (
    <Popover.Root>
      <Popover.Trigger asChild>
        <Button variant="ghost" size="sm">
          <SlidersHorizontal />
          Display
        </Button>
      </Popover.Trigger>
      <Popover.Portal>
        <Popover.Content
          align="end"
          sideOffset={4}
          className="z-50 flex w-80 flex-col gap-3 rounded-md border border-border bg-panel p-3 text-foreground shadow-lg"
        >
          {props.offerLayout && (
            <div role="tablist" className="flex gap-1 rounded-md bg-muted p-1">
              {(["table", "board"] as const).map((layout) => (
                <button
                  key={layout}
                  type="button"
                  role="tab"
                  aria-selected={props.display.layout === layout}
                  onClick={() => props.onChange({ ...props.display, layout })}
                  className={cn(
                    "flex-1 rounded px-2 py-1 text-sm",
                    props.display.layout === layout && "bg-panel shadow-sm",
                  )}
                >
                  {layout === "table" ? "Table" : "Board"}
                </button>
              ))}
            </div>
          )}
          <div className="flex flex-col gap-2">
            <p className="text-xs font-medium text-muted-foreground">Properties</p>
            <div className="flex flex-wrap gap-1.5">
              {props.builtInColumns.map((column) => (
                <button
                  key={column.id}
                  type="button"
                  aria-pressed={column.alwaysVisible || pressed(column.id)}
                  disabled={column.alwaysVisible}
                  onClick={() => props.onChange(toggleColumn(props.display, column.id))}
                  className={chip(!!column.alwaysVisible || pressed(column.id))}
                >
                  {column.label}
                </button>
              ))}
              {custom.map((definition) => (
                <button
                  key={definition.id}
                  type="button"
                  aria-pressed={pressed(definition.id)}
                  onClick={() => props.onChange(toggleColumn(props.display, definition.id))}
                  className={chip(pressed(definition.id))}
                >
                  {definition.label || definition.key}
                </button>
              ))}
            </div>
          </div>
          <Button
            variant="outline"
            size="sm"
            className="self-start"
            onClick={() => props.onChange(props.defaultDisplay)}
          >
            Reset
          </Button>
        </Popover.Content>
      </Popover.Portal>
    </Popover.Root>
  );
}
