import { useCallback, useMemo, useRef, useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import {
  DndContext,
  DragOverlay,
  KeyboardSensor,
  MouseSensor,
  TouchSensor,
  closestCenter,
  useDroppable,
  useSensor,
  useSensors,
  type Announcements,
  type CollisionDetection,
  type DragEndEvent,
  type DragMoveEvent,
  type KeyboardCoordinateGetter,
  type UniqueIdentifier,
  type DragOverEvent,
  type DragStartEvent,
} from "@dnd-kit/core";
import { SortableContext, sortableKeyboardCoordinates, verticalListSortingStrategy } from "@dnd-kit/sortable";
import { Plus } from "lucide-react";
import { mutations } from "@/app/mutations";
import { toast } from "@/app/notify";
import { queries } from "@/app/queries";
import { queryKeys } from "@/app/query-keys";
import { QueryErrorState } from "@/components/query-error-state";
import { Button } from "@/components/ui/button";
import { Skeleton } from "@/components/ui/card";
import { SettingsPageHeader, SettingsSection } from "@/features/settings/SettingsSection";
import { PipelineControls } from "./PipelineControls";
import { StageEditor, type StageDraft } from "./StageEditor";
import { StageLabel, StageRow } from "./StageRow";
import { newStageKey } from "./stage-key";
import {
  GROUP_IDS,
  groupClosed,
  groupOf,
  isGroupId,
  moveStage,
  planStageReorder,
  stageGroupsOf,
  type StageGroupId,
  type StageGroups,
} from "./stage-order";
import {
  ALL_STAGES,
  GROUP_TITLES,
  MESSAGES,
  isArchivedStage,
  type OpportunityPipeline,
  type OpportunityStage,
} from "./stages";
import { useStageReorder } from "./useStageReorder";

type Editor = { mode: "new"; group: StageGroupId } | { mode: "edit"; stageId: string };
type Drag = { activeId: string; groups: StageGroups<OpportunityStage> };

export function OpportunityStagesPage() {
  const queryClient = useQueryClient();
  const stagesQuery = useQuery({
    ...queries.opportunities.stages(ALL_STAGES),
    select: (data) => data as OpportunityStage[],
  });
  const pipelinesQuery = useQuery({
    ...queries.opportunities.pipelines(),
    select: (data) => data as OpportunityPipeline[],
  });
  const pipelines = useMemo(() => pipelinesQuery.data ?? [], [pipelinesQuery.data]);
  const [pipelineId, setPipelineId] = useState<string | null>(null);
  // A pipeline deleted elsewhere leaves the screen on Default.
  const selected = pipelines.find((pipeline) => pipeline.id === pipelineId) ?? null;
  const selectedId = selected?.id ?? null;

  const stages = useMemo(() => stagesQuery.data ?? [], [stagesQuery.data]);
  const stored = useMemo(() => stageGroupsOf(stages, selectedId), [stages, selectedId]);
  const [drag, setDrag] = useState<Drag | null>(null);
  const groups = drag?.groups ?? stored;

  const [editor, setEditor] = useState<Editor | null>(null);
  const [archivingId, setArchivingId] = useState<string | null>(null);
  const reorder = useStageReorder();

  // Right after a stage changes group the rows shift under it (the group it left is a row
  // shorter), and the dragged copy, which stays put, would read as over its new neighbour and
  // the drop would land past it. Until the next move it counts as over its own new place.
  const movedAcross = useRef(false);
  const collisionDetection: CollisionDetection = useCallback(
    (args) => (movedAcross.current ? [{ id: args.active.id }] : closestCenter(args)),
    [],
  );
  const keyboardCoordinates: KeyboardCoordinateGetter = useCallback((event, args) => {
    movedAcross.current = false;
    return sortableKeyboardCoordinates(event, args);
  }, []);
  const onDragMove = ({ activatorEvent }: DragMoveEvent) => {
    if (!(activatorEvent instanceof KeyboardEvent)) movedAcross.current = false;
  };

  const sensors = useSensors(
    useSensor(MouseSensor),
    useSensor(TouchSensor, { activationConstraint: { delay: 200, tolerance: 5 } }),
    useSensor(KeyboardSensor, { coordinateGetter: keyboardCoordinates }),
  );

  const selectPipeline = (id: string | null) => {
    setEditor(null);
    setPipelineId(id);
  };

  const invalidate = () => queryClient.invalidateQueries({ queryKey: queryKeys.opportunities.root });

  const saveNew = async (group: StageGroupId, draft: StageDraft) => {
    const pipelineStages = stages.filter((stage) => (stage.opportunityPipelineId ?? null) === selectedId);
    const { key, error } = newStageKey(draft.name, pipelineStages);
    if (error) return error;
    try {
      await mutations.opportunities.stages.create({
        iconColor: draft.iconColor,
        iconName: draft.iconName,
        isClosed: groupClosed(group),
        isWon: false,
        key,
        name: draft.name,
        opportunityPipelineId: selectedId,
      });
    } catch {
      toast.error(MESSAGES.stageCreateFailed);
      return;
    }
    setEditor(null);
    toast.success(MESSAGES.stageCreated);
    await invalidate();
  };

  const saveEdit = async (stage: OpportunityStage, draft: StageDraft) => {
    try {
      await mutations.opportunities.stages.update({
        id: stage.id,
        iconColor: draft.iconColor,
        iconName: draft.iconName,
        name: draft.name,
      });
    } catch {
      toast.error(MESSAGES.stageUpdateFailed);
      return;
    }
    setEditor(null);
    toast.success(MESSAGES.stageUpdated);
    await invalidate();
  };

  const edit = (stage: OpportunityStage) => {
    if (isArchivedStage(stage)) return void toast.error(MESSAGES.editArchived);
    setEditor({ mode: "edit", stageId: stage.id });
  };

  const toggleArchive = async (stage: OpportunityStage) => {
    const archiving = !isArchivedStage(stage);
    setArchivingId(stage.id);
    try {
      await mutations.opportunities.stages.update({ id: stage.id, status: archiving ? "archived" : "active" });
      toast.success(archiving ? MESSAGES.stageArchived : MESSAGES.stageUnarchived);
      await invalidate();
    } catch {
      toast.error(archiving ? MESSAGES.stageArchiveFailed : MESSAGES.stageUnarchiveFailed);
    } finally {
      setArchivingId(null);
    }
  };

  const onDragStart = ({ active }: DragStartEvent) => {
    movedAcross.current = false;
    setEditor(null);
    setDrag({ activeId: String(active.id), groups: stored });
  };

  // Across groups the stage changes list while it is dragged; within one, the sortable
  // strategy only shifts the rows and the move is made on the drop.
  const onDragOver = ({ active, over }: DragOverEvent) => {
    if (!over) return;
    setDrag((current) => {
      if (!current) return current;
      const from = groupOf(current.groups, active.id);
      const to = groupOf(current.groups, over.id);
      if (!from || !to || from === to) return current;
      movedAcross.current = true;
      // Coming up from Done it is over the row above and goes after it; going down into Done,
      // before the row below. From there the rows of its new group sort it as usual.
      const after = from === "done";
      return { ...current, groups: moveStage(current.groups, String(active.id), String(over.id), after) };
    });
  };

  const onDragEnd = ({ active, over }: DragEndEvent) => {
    if (!drag || !over) return setDrag(null);
    const dropped = moveStage(drag.groups, String(active.id), String(over.id));
    setDrag(null);
    void reorder(planStageReorder(dropped));
  };

  const activeStage = drag ? stages.find((stage) => stage.id === drag.activeId) : undefined;

  // What a screen reader hears while a stage is dragged: names, never ids.
  const nameOf = (id: UniqueIdentifier | undefined) =>
    isGroupId(id) ? GROUP_TITLES[id] : (stages.find((stage) => stage.id === id)?.name ?? "");
  const announcements: Announcements = {
    onDragStart: ({ active }) => `Picked up ${nameOf(active.id)}.`,
    onDragOver: ({ active, over }) =>
      over && over.id !== active.id ? `${nameOf(active.id)} is over ${nameOf(over.id)}.` : undefined,
    onDragEnd: ({ active, over }) =>
      over ? `${nameOf(active.id)} was dropped.` : `${nameOf(active.id)} was put back.`,
    onDragCancel: ({ active }) => `Dragging was cancelled. ${nameOf(active.id)} was put back.`,
  };

  return (
    <div className="mx-auto flex max-w-4xl flex-col gap-6 p-6">
      <SettingsPageHeader
        title="Opportunity stages"
        description="Opportunities capture the active effort in navigating and closing a deal with a particular contact. Each stage typically represents a milestone in a deal."
      />
      <PipelineControls pipelines={pipelines} selected={selected} onSelect={selectPipeline} />

      {stagesQuery.isError ? (
        <div className="rounded-lg border border-border">
          <QueryErrorState
            error={stagesQuery.error}
            onRetry={() => void stagesQuery.refetch()}
            retrying={stagesQuery.isFetching}
          />
        </div>
      ) : stagesQuery.isPending ? (
        <div className="flex flex-col gap-2" aria-busy="true">
          {[0, 1, 2].map((index) => (
            <Skeleton key={index} className="h-9 w-full" />
          ))}
        </div>
      ) : (
        <DndContext
          sensors={sensors}
          collisionDetection={collisionDetection}
          onDragStart={onDragStart}
          onDragMove={onDragMove}
          onDragOver={onDragOver}
          onDragEnd={onDragEnd}
          onDragCancel={() => setDrag(null)}
          accessibility={{ announcements }}
        >
          {GROUP_IDS.map((group) => (
            <SettingsSection
              key={group}
              title={GROUP_TITLES[group]}
              action={
                <Button
                  variant="outline"
                  size="sm"
                  aria-label={`Add stage to ${GROUP_TITLES[group]}`}
                  onClick={() => setEditor({ mode: "new", group })}
                >
                  <Plus />
                  Add stage
                </Button>
              }
            >
              <StageGroupList
                group={group}
                stages={groups[group]}
                editor={editor}
                archivingId={archivingId}
                onEdit={edit}
                onToggleArchive={(stage) => void toggleArchive(stage)}
                onSaveNew={(draft) => saveNew(group, draft)}
                onSaveEdit={saveEdit}
                onCancel={() => setEditor(null)}
              />
            </SettingsSection>
          ))}
          <DragOverlay>
            {activeStage && (
              <div className="flex items-center gap-2 rounded-md border border-border bg-panel px-2 py-1.5 pl-10 shadow-lg">
                <StageLabel stage={activeStage} />
              </div>
            )}
          </DragOverlay>
        </DndContext>
      )}
    </div>
  );
}

function StageGroupList(props: {
  group: StageGroupId;
  stages: OpportunityStage[];
  editor: Editor | null;
  archivingId: string | null;
  onEdit: (stage: OpportunityStage) => void;
  onToggleArchive: (stage: OpportunityStage) => void;
  onSaveNew: (draft: StageDraft) => Promise<string | void>;
  onSaveEdit: (stage: OpportunityStage, draft: StageDraft) => Promise<void>;
  onCancel: () => void;
}) {
  const { stages, editor } = props;
  // The group itself takes a drop only while it is empty; otherwise its rows do.
  const { setNodeRef } = useDroppable({ id: props.group, disabled: stages.length > 0 });
  const adding = editor?.mode === "new" && editor.group === props.group;
  return (
    <div ref={setNodeRef} className="min-h-12 overflow-hidden rounded-[inherit]">
      <SortableContext items={stages.map((stage) => stage.id)} strategy={verticalListSortingStrategy}>
        <ul className="divide-y divide-border" aria-label={GROUP_TITLES[props.group]}>
          {stages.map((stage) =>
            editor?.mode === "edit" && editor.stageId === stage.id ? (
              <li key={stage.id}>
                <StageEditor
                  stage={stage}
                  onSave={(draft) => props.onSaveEdit(stage, draft)}
                  onCancel={props.onCancel}
                />
              </li>
            ) : (
              <StageRow
                key={stage.id}
                stage={stage}
                archiving={props.archivingId === stage.id}
                onEdit={() => props.onEdit(stage)}
                onToggleArchive={() => props.onToggleArchive(stage)}
              />
            ),
          )}
        </ul>
      </SortableContext>
      {stages.length === 0 && !adding && (
        <p className="px-4 py-3 text-sm text-muted-foreground">No stages in this group.</p>
      )}
      {adding && (
        <div className={stages.length ? "border-t border-border" : ""}>
          <StageEditor onSave={props.onSaveNew} onCancel={props.onCancel} />
        </div>
      )}
    </div>
  );
}
