import { useRef, useState, type ReactNode } from "react";
import {
  closestCorners,
  DndContext,
  DragOverlay,
  KeyboardSensor,
  MouseSensor,
  pointerWithin,
  TouchSensor,
  useDroppable,
  useSensor,
  useSensors,
  type Announcements,
  type CollisionDetection,
  type DragEndEvent,
  type DragOverEvent,
  type DragStartEvent,
} from "@dnd-kit/core";
import {
  SortableContext,
  sortableKeyboardCoordinates,
  useSortable,
  verticalListSortingStrategy,
} from "@dnd-kit/sortable";
import { CSS } from "@dnd-kit/utilities";
import { cn } from "@/components/ui/cn";
import { columnOfItem, columnOfTarget, dropOutcome, moveItem, type KanbanColumnItems } from "./kanban-state";

export interface KanbanColumn<T> extends KanbanColumnItems<T> {
  /** The column's accessible name. */
  label: string;
}

// A pointer that leaves every column drops nowhere, so the board can go back as it was; the
// keyboard has no pointer and takes the nearest column.
const collisions: CollisionDetection = (args) => (args.pointerCoordinates ? pointerWithin(args) : closestCorners(args));

/**
 * A board of columns whose cards move between them by drag and drop: with the mouse after 5 px,
 * by touch after a 200 ms hold within 5 px, and with the keyboard (Space, arrows, Space). A card
 * dragged over another column moves there at once; a drop outside every column or a cancel puts
 * the columns back. `onMove` hears only drops in another column than the one the card left.
 * The columns given are shown afresh whenever they change, dropping any local order.
 */
export function TessarindKanban<T>(props: {
  columns: readonly KanbanColumn<T>[];
  getItemId: (item: T) => string;
  /** How a card is named to screen readers while it moves. */
  getItemLabel: (item: T) => string;
  renderCard: (item: T) => ReactNode;
  renderHeader: (column: KanbanColumn<T>) => ReactNode;
  onMove: (item: T, fromColumnId: string, toColumnId: string) => void;
  emptyText?: string;
  label?: string;
  className?: string;
}) {
  const { getItemId } = props;
  const [source, setSource] = useState(props.columns);
  const [columns, setColumns] = useState<KanbanColumn<T>[]>(() => [...props.columns]);
  if (source !== props.columns) {
    setSource(props.columns);
    setColumns([...props.columns]);
  }
  const [active, setActive] = useState<{ item: T; width: number } | null>(null);
  const start = useRef<{ columns: KanbanColumn<T>[]; columnId: string | null } | null>(null);

  const sensors = useSensors(
    useSensor(MouseSensor, { activationConstraint: { distance: 5 } }),
    useSensor(TouchSensor, { activationConstraint: { delay: 200, tolerance: 5 } }),
    useSensor(KeyboardSensor, { coordinateGetter: sortableKeyboardCoordinates }),
  );

  const itemById = (id: string) => {
    for (const column of columns) {
      const item = column.items.find((candidate) => getItemId(candidate) === id);
      if (item !== undefined) return item;
    }
    return undefined;
  };
  const columnLabel = (id: string | null) => columns.find((c) => c.id === id)?.label ?? "";
  const nameOf = (id: string | number) => {
    const item = itemById(String(id));
    return item === undefined ? String(id) : props.getItemLabel(item);
  };
  const targetName = (id: string | number | undefined) =>
    columnLabel(columnOfTarget(columns, id == null ? null : String(id), getItemId));
  const announcements: Announcements = {
    onDragStart: ({ active: a }) => `Picked up ${nameOf(a.id)}.`,
    onDragOver: ({ active: a, over }) => (over ? `${nameOf(a.id)} is over ${targetName(over.id)}.` : undefined),
    onDragEnd: ({ active: a, over }) =>
      over ? `${nameOf(a.id)} was dropped in ${targetName(over.id)}.` : `${nameOf(a.id)} was put back.`,
    onDragCancel: ({ active: a }) => `Moving ${nameOf(a.id)} was cancelled; it is back where it was.`,
  };

  const onDragStart = ({ active: a }: DragStartEvent) => {
    const id = String(a.id);
    start.current = { columns, columnId: columnOfItem(columns, id, getItemId) };
    const item = itemById(id);
    if (item !== undefined) setActive({ item, width: a.rect.current.initial?.width ?? 0 });
  };

  const onDragOver = ({ active: a, over }: DragOverEvent) => {
    if (!over) return;
    const id = String(a.id);
    const from = columnOfItem(columns, id, getItemId);
    const to = columnOfTarget(columns, String(over.id), getItemId);
    // Only a change of column moves the card now; the order within a column settles on drop.
    if (from && to && from !== to) setColumns((current) => moveItem(current, id, String(over.id), getItemId));
  };

  const restore = () => {
    if (start.current) setColumns(start.current.columns);
  };

  const onDragEnd = ({ active: a, over }: DragEndEvent) => {
    const id = String(a.id);
    const began = start.current;
    setActive(null);
    const dropColumn = over ? columnOfTarget(columns, String(over.id), getItemId) : null;
    const outcome = dropOutcome(began?.columnId ?? null, dropColumn);
    if (outcome.kind === "restore") {
      restore();
    } else {
      if (over) setColumns((current) => moveItem(current, id, String(over.id), getItemId));
      if (outcome.kind === "move") {
        const item = began?.columns.flatMap((c) => c.items).find((i) => getItemId(i) === id);
        if (item !== undefined) props.onMove(item, outcome.fromColumnId, outcome.toColumnId);
      }
    }
    start.current = null;
  };

  const onDragCancel = () => {
    setActive(null);
    restore();
    start.current = null;
  };

  return (
    <DndContext
      sensors={sensors}
      collisionDetection={collisions}
      onDragStart={onDragStart}
      onDragOver={onDragOver}
      onDragEnd={onDragEnd}
      onDragCancel={onDragCancel}
      accessibility={{ announcements }}
    >
      <div
        role="region"
        aria-label={props.label ?? "Board"}
        data-component="tessarind-kanban"
        className={cn("flex min-h-0 flex-1 gap-3 overflow-x-auto p-4", props.className)}
      >
        {columns.map((column) => (
          <Column key={column.id} column={column} header={props.renderHeader(column)} emptyText={props.emptyText}>
            <SortableContext items={column.items.map(getItemId)} strategy={verticalListSortingStrategy}>
              {column.items.map((item) => (
                <Card key={getItemId(item)} id={getItemId(item)}>
                  {props.renderCard(item)}
                </Card>
              ))}
            </SortableContext>
          </Column>
        ))}
      </div>
      <DragOverlay>
        {active && (
          <div
            style={{ width: active.width || undefined }}
            className="cursor-grabbing rounded-md border border-border bg-panel shadow-lg"
          >
            {props.renderCard(active.item)}
          </div>
        )}
      </DragOverlay>
    </DndContext>
  );
}

function Column<T>(props: { column: KanbanColumn<T>; header: ReactNode; emptyText?: string; children: ReactNode }) {
  const { setNodeRef, isOver } = useDroppable({ id: props.column.id });
  return (
    <section
      aria-label={props.column.label}
      className="flex w-72 shrink-0 flex-col rounded-lg border border-border bg-muted/40"
    >
      <div className="flex h-10 shrink-0 items-center gap-2 px-3 text-sm font-medium">{props.header}</div>
      <div
        ref={setNodeRef}
        className={cn("flex min-h-24 flex-1 flex-col gap-2 overflow-y-auto rounded-b-lg p-2", isOver && "bg-accent/50")}
      >
        {props.children}
        {props.column.items.length === 0 && props.emptyText && (
          <p className="px-1 py-2 text-xs text-muted-foreground">{props.emptyText}</p>
        )}
      </div>
    </section>
  );
}

function Card(props: { id: string; children: ReactNode }) {
  const { attributes, listeners, setNodeRef, transform, transition, isDragging } = useSortable({ id: props.id });
  return (
    <div
      ref={setNodeRef}
      {...attributes}
      {...listeners}
      style={{ transform: CSS.Translate.toString(transform), transition }}
      className={cn(
        "cursor-grab touch-manipulation rounded-md border border-border bg-panel text-left shadow-xs outline-none focus-visible:ring-2 focus-visible:ring-ring",
        isDragging && "opacity-40",
      )}
    >
      {props.children}
    </div>
  );
}
