import { useSortable } from "@dnd-kit/sortable";
import { CSS } from "@dnd-kit/utilities";
import { GripVertical, MoreHorizontal } from "lucide-react";
import { Button } from "@/components/ui/button";
import { Badge } from "@/components/ui/card";
import { cn } from "@/components/ui/cn";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuTrigger,
} from "@/components/ui/dropdown-menu";
import { StageIcon } from "./StageIcon";
import { isArchivedStage, type OpportunityStage } from "./stages";

/** What a stage row's menu offers: archived stages are not edited, system stages stay active. */
export function stageMenuState(stage: OpportunityStage, running: boolean) {
  const archived = isArchivedStage(stage);
  return {
    editDisabled: archived,
    archiveDisabled: !!stage.createdBySystem || running,
    archiveLabel: archived ? (running ? "Unarchiving..." : "Unarchive") : running ? "Archiving..." : "Archive",
  };
}

/** The icon and name of a stage, as a row shows them and as the dragged copy does. */
export function StageLabel({ stage }: { stage: OpportunityStage }) {
  const archived = isArchivedStage(stage);
  return (
    <>
      <StageIcon iconName={stage.iconName} iconColor={stage.iconColor} />
      <span className={cn("min-w-0 truncate text-sm", archived ? "text-muted-foreground" : "font-medium")}>
        {stage.name}
      </span>
      {archived && <Badge className="bg-muted text-muted-foreground">Archived</Badge>}
    </>
  );
}

export function StageRow(props: {
  stage: OpportunityStage;
  archiving: boolean;
  onEdit: () => void;
  onToggleArchive: () => void;
}) {
  const { stage } = props;
  const { attributes, listeners, setNodeRef, setActivatorNodeRef, transform, transition, isDragging } = useSortable({
    id: stage.id,
  });
  const menu = stageMenuState(stage, props.archiving);
  return (
    <li
      ref={setNodeRef}
      style={{ transform: CSS.Transform.toString(transform), transition }}
      data-stage-key={stage.key}
      className={cn("flex items-center gap-2 bg-panel px-2 py-1.5", isDragging && "opacity-40")}
    >
      <button
        type="button"
        ref={setActivatorNodeRef}
        aria-label={`Reorder ${stage.name}`}
        className="flex size-6 shrink-0 cursor-grab touch-none items-center justify-center rounded text-muted-foreground hover:bg-accent"
        {...attributes}
        {...listeners}
      >
        <GripVertical className="size-4" />
      </button>
      <div className="flex min-w-0 flex-1 items-center gap-2">
        <StageLabel stage={stage} />
      </div>
      <DropdownMenu>
        <DropdownMenuTrigger asChild>
          <Button variant="ghost" size="icon" aria-label={`Open actions for ${stage.name}`}>
            <MoreHorizontal />
          </Button>
        </DropdownMenuTrigger>
        <DropdownMenuContent align="end">
          <DropdownMenuItem disabled={menu.editDisabled} onSelect={props.onEdit}>
            Edit
          </DropdownMenuItem>
          <DropdownMenuItem disabled={menu.archiveDisabled} onSelect={props.onToggleArchive}>
            {menu.archiveLabel}
          </DropdownMenuItem>
        </DropdownMenuContent>
      </DropdownMenu>
    </li>
  );
}
