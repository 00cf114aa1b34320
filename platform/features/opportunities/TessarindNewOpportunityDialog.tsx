import { useEffect, useMemo, useState } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { toast } from "@/app/notify";
import { queryKeys } from "@/app/query-keys";
import { FacetFormFields, type FacetFormState } from "@/components/facets/FacetFormFields";
import { FieldError, Label } from "@/components/ui/input";
import { FormDialog } from "@/components/ui/form-dialog";
import { Select } from "@/components/ui/select";
import { useFacetDefinitions } from "@/features/facets/hooks";
import { ContactSearchPicker } from "./ContactSearchPicker";
import { usePipelines, useStages } from "./hooks";
import {
  createOpportunity,
  creationFailureMessage,
  opportunityFormDefinitions,
  validateNewOpportunity,
  type NewOpportunityCalls,
  type NewOpportunityErrors,
} from "./new-opportunity";
import { DEFAULT_PIPELINE, pipelineQueryValue } from "./opportunities-list";
import { StageIcon } from "./stages/StageIcon";

const freshForm: FacetFormState = { canSubmit: false, isDirty: false, values: {} };

/** "New opportunity": a stage of a pipeline, an optional contact and the fields flagged for the form. */
export function TessarindNewOpportunityDialog(props: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onCreated?: (id: string) => void;
  /** Stand-ins for the service calls, for tests. */
  calls?: NewOpportunityCalls;
}) {
  const { open, onOpenChange, onCreated } = props;
  const queryClient = useQueryClient();
  const definitions = useFacetDefinitions("opportunity");
  const fields = useMemo(() => opportunityFormDefinitions(definitions.data ?? []), [definitions.data]);
  const pipelines = usePipelines();
  const [pipeline, setPipeline] = useState(DEFAULT_PIPELINE);
  const [stageId, setStageId] = useState("");
  const [contactId, setContactId] = useState<string | null>(null);
  const [form, setForm] = useState<FacetFormState>(freshForm);
  const [errors, setErrors] = useState<NewOpportunityErrors>({});
  const [opening, setOpening] = useState(0);
  const stages = useStages({ pipelineId: pipelineQueryValue(pipeline) });

  // Each opening starts afresh: Default pipeline, no stage, no contact, empty fields.
  useEffect(() => {
    if (!open) return;
    setPipeline(DEFAULT_PIPELINE);
    setStageId("");
    setContactId(null);
    setForm(freshForm);
    setErrors({});
    setOpening((n) => n + 1);
  }, [open]);

  const canCreate = definitions.isSuccess && (fields.length === 0 || form.canSubmit);

  const submit = async () => {
    const found = validateNewOpportunity({ pipeline, stageId });
    setErrors(found);
    if (found.pipeline || found.stage) return;
    try {
      const { id, valuesError } = await createOpportunity(
        { pipeline, stageId, contactId },
        fields,
        form.values,
        props.calls,
      );
      void queryClient.invalidateQueries({ queryKey: queryKeys.opportunities.root });
      if (valuesError) toast.error(creationFailureMessage(valuesError));
      else toast.success("Opportunity created.");
      onCreated?.(id);
      onOpenChange(false);
    } catch (error) {
      toast.error(creationFailureMessage(error));
    }
  };

  const pipelineOptions = [
    { value: DEFAULT_PIPELINE, label: "Default" },
    ...(pipelines.data ?? []).map((p) => ({ value: p.id, label: p.name })),
  ];
  const stageOptions = (stages.data ?? []).map((stage) => ({
    value: stage.id,
    textValue: stage.name,
    label: (
      <span className="inline-flex items-center gap-2">
        <StageIcon iconName={stage.iconName} iconColor={stage.iconColor} />
        {stage.name}
      </span>
    ),
  }));

  return (
    <FormDialog
      open={open}
      onOpenChange={onOpenChange}
      title="New opportunity"
      description="Create a new opportunity to track through your sales pipeline."
      width="lg"
      submitLabel="Create"
      shortcutText="Create opportunity"
      canSubmit={canCreate}
      onSubmit={submit}
    >
      <div className="flex flex-col gap-1.5">
        <Label htmlFor="new-opportunity-pipeline">Pipeline</Label>
        <Select
          id="new-opportunity-pipeline"
          value={pipeline}
          onValueChange={(next) => {
            setPipeline(next);
            setStageId("");
          }}
          options={pipelineOptions}
          placeholder="Select pipeline"
          invalid={!!errors.pipeline}
          aria-describedby={errors.pipeline ? "new-opportunity-pipeline-error" : undefined}
        />
        <FieldError id="new-opportunity-pipeline-error">{errors.pipeline}</FieldError>
      </div>
      <div className="flex flex-col gap-1.5">
        <Label htmlFor="new-opportunity-stage">Stage</Label>
        <Select
          id="new-opportunity-stage"
          value={stageId}
          onValueChange={(next) => {
            setStageId(next);
            setErrors((e) => ({ ...e, stage: undefined }));
          }}
          options={stageOptions}
          placeholder="Select stage"
          invalid={!!errors.stage}
          aria-describedby={errors.stage ? "new-opportunity-stage-error" : undefined}
        />
        <FieldError id="new-opportunity-stage-error">{errors.stage}</FieldError>
      </div>
      <div className="flex flex-col gap-1.5">
        <Label htmlFor="new-opportunity-contact">Contact</Label>
        <ContactSearchPicker id="new-opportunity-contact" value={contactId} onChange={setContactId} />
      </div>
      {fields.length > 0 && (
        <FacetFormFields
          key={opening}
          mode="form"
          idPrefix="new-opportunity"
          definitions={fields}
          values={freshForm.values}
          onStateChange={setForm}
        />
      )}
    </FormDialog>
  );
}
