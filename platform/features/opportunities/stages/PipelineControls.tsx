import { useState } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { ChevronDown, Plus, Settings2 } from "lucide-react";
import { mutations } from "@/app/mutations";
import { toast } from "@/app/notify";
import { queryKeys } from "@/app/query-keys";
import { Button } from "@/components/ui/button";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuRadioGroup,
  DropdownMenuRadioItem,
  DropdownMenuSeparator,
  DropdownMenuTrigger,
} from "@/components/ui/dropdown-menu";
import { FormDialog } from "@/components/ui/form-dialog";
import { FieldError, Input, Label } from "@/components/ui/input";
import { MESSAGES, refusalMessage, type OpportunityPipeline } from "./stages";

const DEFAULT_VALUE = "default";

/**
 * The pipeline the screen shows ("Default" is the stages of no pipeline), a new pipeline, and
 * for a named one its renaming and deletion.
 */
export function PipelineControls(props: {
  pipelines: readonly OpportunityPipeline[];
  selected: OpportunityPipeline | null;
  onSelect: (pipelineId: string | null) => void;
}) {
  const queryClient = useQueryClient();
  const [dialog, setDialog] = useState<"create" | "rename" | null>(null);
  const { selected } = props;
  const selectedName = selected?.name ?? "Default";

  const remove = async (pipeline: OpportunityPipeline) => {
    try {
      await mutations.opportunities.pipelines.delete(pipeline.id);
    } catch (error) {
      toast.error(refusalMessage(error, MESSAGES.pipelineDeleteFailed));
      return;
    }
    props.onSelect(null);
    toast.success(MESSAGES.pipelineDeleted);
    await queryClient.invalidateQueries({ queryKey: queryKeys.opportunities.root });
  };

  return (
    <div className="flex flex-wrap items-center gap-2">
      <DropdownMenu>
        <DropdownMenuTrigger asChild>
          <Button variant="outline" size="sm" aria-label={`Pipeline: ${selectedName}`}>
            <span className="max-w-56 truncate">{selectedName}</span>
            <ChevronDown className="text-muted-foreground" />
          </Button>
        </DropdownMenuTrigger>
        <DropdownMenuContent align="start" className="max-h-80 overflow-y-auto">
          <DropdownMenuRadioGroup
            value={selected?.id ?? DEFAULT_VALUE}
            onValueChange={(value) => props.onSelect(value === DEFAULT_VALUE ? null : value)}
          >
            <DropdownMenuRadioItem value={DEFAULT_VALUE}>Default</DropdownMenuRadioItem>
            {props.pipelines.map((pipeline) => (
              <DropdownMenuRadioItem key={pipeline.id} value={pipeline.id}>
                <span className="truncate">{pipeline.name}</span>
              </DropdownMenuRadioItem>
            ))}
          </DropdownMenuRadioGroup>
          <DropdownMenuSeparator />
          <DropdownMenuItem onSelect={() => setDialog("create")}>
            <Plus />
            New pipeline
          </DropdownMenuItem>
        </DropdownMenuContent>
      </DropdownMenu>

      {selected && (
        <DropdownMenu>
          <DropdownMenuTrigger asChild>
            <Button variant="ghost" size="sm">
              <Settings2 />
              Manage pipeline
            </Button>
          </DropdownMenuTrigger>
          <DropdownMenuContent align="start">
            <DropdownMenuItem onSelect={() => setDialog("rename")}>Rename</DropdownMenuItem>
            <DropdownMenuItem destructive onSelect={() => void remove(selected)}>
              Delete
            </DropdownMenuItem>
          </DropdownMenuContent>
        </DropdownMenu>
      )}

      <PipelineNameDialog
        key={dialog === "rename" ? `rename-${selected?.id}` : (dialog ?? "closed")}
        mode={dialog}
        pipeline={selected}
        onClose={() => setDialog(null)}
        onCreated={(pipeline) => props.onSelect(pipeline.id)}
      />
    </div>
  );
}

function PipelineNameDialog(props: {
  mode: "create" | "rename" | null;
  pipeline: OpportunityPipeline | null;
  onClose: () => void;
  onCreated: (pipeline: OpportunityPipeline) => void;
}) {
  const queryClient = useQueryClient();
  const renaming = props.mode === "rename";
  const [name, setName] = useState(renaming ? (props.pipeline?.name ?? "") : "");
  const [error, setError] = useState<string | null>(null);

  const submit = async () => {
    const trimmed = name.trim();
    if (!trimmed) return setError(MESSAGES.pipelineNameRequired);
    try {
      if (renaming && props.pipeline) {
        await mutations.opportunities.pipelines.update({ id: props.pipeline.id, name: trimmed });
        await queryClient.invalidateQueries({ queryKey: queryKeys.opportunities.root });
        toast.success(MESSAGES.pipelineRenamed);
      } else {
        const created = (await mutations.opportunities.pipelines.create({ name: trimmed })) as OpportunityPipeline;
        await queryClient.invalidateQueries({ queryKey: queryKeys.opportunities.root });
        if (created?.id) props.onCreated(created);
        toast.success(MESSAGES.pipelineCreated);
      }
      props.onClose();
    } catch {
      toast.error(renaming ? MESSAGES.pipelineRenameFailed : MESSAGES.pipelineCreateFailed);
    }
  };

  return (
    <FormDialog
      open={props.mode !== null}
      onOpenChange={(open) => !open && props.onClose()}
      title={renaming ? "Rename pipeline" : "New pipeline"}
      submitLabel={renaming ? "Rename" : "Create"}
      onSubmit={submit}
    >
      <div className="flex flex-col gap-1.5">
        <Label htmlFor="pipeline-name">Pipeline name</Label>
        <Input
          id="pipeline-name"
          autoFocus
          value={name}
          aria-invalid={error ? true : undefined}
          aria-describedby={error ? "pipeline-name-error" : undefined}
          onChange={(event) => {
            setName(event.target.value);
            setError(null);
          }}
        />
        <FieldError id="pipeline-name-error">{error ?? undefined}</FieldError>
      </div>
    </FormDialog>
  );
}
