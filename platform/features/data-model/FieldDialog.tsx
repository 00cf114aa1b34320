import { useEffect, useState } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { ChevronsUpDown } from "lucide-react";
import { ServiceError } from "@/app/api";
import { mutations } from "@/app/mutations";
import { toast } from "@/app/notify";
import { queryKeys } from "@/app/query-keys";
import { OptionsEditor } from "@/components/options-editor/OptionsEditor";
import { cn } from "@/components/ui/cn";
import { FormDialog } from "@/components/ui/form-dialog";
import { FieldError, Input, Label } from "@/components/ui/input";
import { SearchablePopover } from "@/components/ui/searchable-popover";
import { Select } from "@/components/ui/select";
import { RELATED_OBJECTS, checkFieldKey } from "@/features/facets/definitions";
import { CURRENCY_CODES, DATA_TYPES, type FacetDefinition } from "@/features/facets/types";
import {
  MESSAGES,
  emptyFieldForm,
  formOfDefinition,
  isSelectType,
  planCreate,
  planUpdate,
  type FieldForm,
  type FieldFormErrors,
} from "./data-model";

/** The field dialog: creates a field of the object type, or edits one (its type stays). */
export function FieldDialog(props: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  mode: "create" | "edit";
  targetObjectType: string | undefined;
  definition?: FacetDefinition | null;
  /** Every definition, archived ones included: keys must stay unique against all of them. */
  definitions: readonly FacetDefinition[];
}) {
  const queryClient = useQueryClient();
  const editing = props.mode === "edit";
  const initial = () => (editing && props.definition ? formOfDefinition(props.definition) : emptyFieldForm());
  const [form, setForm] = useState<FieldForm>(initial);
  const [errors, setErrors] = useState<FieldFormErrors>({});
  const [optionEditing, setOptionEditing] = useState(false);
  const [typeOpen, setTypeOpen] = useState(false);
  const [typeSearch, setTypeSearch] = useState("");

  // Each opening starts from the field as stored (or blank).
  useEffect(() => {
    if (!props.open) return;
    setForm(initial());
    setErrors({});
    // eslint-disable-next-line react-hooks/exhaustive-deps -- a new opening or another field
  }, [props.open, props.definition?.id]);

  const update = (changes: Partial<FieldForm>) => setForm((before) => ({ ...before, ...changes }));

  const liveKey =
    !editing && form.label.trim()
      ? checkFieldKey(
          form.label,
          props.definitions.filter((d) => d.targetObjectType === props.targetObjectType).map((d) => d.key),
        )
      : null;
  const duplicate = liveKey && !liveKey.ok && liveKey.duplicate ? liveKey : null;

  const close = (open: boolean) => {
    props.onOpenChange(open);
    if (!open) {
      setForm(initial());
      setErrors({});
      setTypeSearch("");
    }
  };

  const submit = async () => {
    if (optionEditing) return;
    const plan = editing
      ? planUpdate(form, props.definition)
      : planCreate(form, props.targetObjectType, props.definitions);
    if (!plan.ok) {
      setErrors(plan.errors ?? {});
      if (plan.toast) toast.error(plan.toast);
      return;
    }
    setErrors({});
    const body = plan.body;
    try {
      if ("id" in body) await mutations.facets.update({ ...body });
      else await mutations.facets.create({ ...body });
      await queryClient.invalidateQueries({ queryKey: queryKeys.facets.root });
      toast.success(editing ? MESSAGES.updated : MESSAGES.created);
      props.onOpenChange(false);
      setForm(emptyFieldForm());
    } catch (error) {
      // A conflict says what to do (the field changed meanwhile, or an option is in use);
      // the list is refetched so that opening the field again shows what is stored.
      if (error instanceof ServiceError && error.status === 409 && error.message) {
        toast.error(error.message);
        void queryClient.invalidateQueries({ queryKey: queryKeys.facets.root });
      } else {
        toast.error(editing ? MESSAGES.updateFailed : MESSAGES.createFailed);
      }
    }
  };

  const typeLabel = DATA_TYPES.find((type) => type.value === form.dataType)?.label ?? form.dataType;
  const needle = typeSearch.trim().toLowerCase();
  const relatedChoices = RELATED_OBJECTS.filter(
    (object) => object.value !== props.targetObjectType || object.value === form.relatedTargetObjectType,
  );

  return (
    <FormDialog
      open={props.open}
      onOpenChange={close}
      title={editing ? "Edit Field" : "New Field"}
      description={editing ? "Update this field. Field type is locked." : "Add a custom field to this data model."}
      width="lg"
      submitLabel={editing ? "Save" : "Create"}
      shortcutText={editing ? "Save field" : "Create field"}
      // Enter in the option editor adds an option; the field is sent once that edit is done.
      canSubmit={!duplicate && !optionEditing}
      onEscapeKeyDown={(event) => {
        // Escape in the option editor cancels that edit only.
        if (optionEditing) event.preventDefault();
      }}
      onSubmit={submit}
    >
      <div className="flex flex-col gap-1.5">
        <Label htmlFor="field-name">Name</Label>
        <Input
          id="field-name"
          autoFocus
          placeholder="Summary"
          value={form.label}
          aria-invalid={errors.label || duplicate ? true : undefined}
          onChange={(event) => update({ label: event.target.value })}
        />
        <FieldError>{errors.label}</FieldError>
        {duplicate && (
          <p role="alert" className="text-sm text-destructive">
            {duplicate.message}
            {duplicate.suggestion && (
              <>
                {" "}
                Try a different variation, for example{" "}
                <code className="rounded bg-muted px-1 font-mono text-xs">{duplicate.suggestion}</code>.
              </>
            )}
          </p>
        )}
      </div>

      <div className="flex flex-col gap-1.5">
        <Label htmlFor="field-type">Type</Label>
        <SearchablePopover
          open={typeOpen}
          onOpenChange={(open) => !editing && setTypeOpen(open)}
          search={typeSearch}
          onSearchChange={setTypeSearch}
          searchPlaceholder="Search field types..."
          searchLabel="Search field types"
          listLabel="Field types"
          emptyText="No field types found"
          contentClassName="w-[var(--radix-popover-trigger-width)]"
          trigger={
            <button
              id="field-type"
              type="button"
              disabled={editing}
              aria-invalid={errors.dataType ? true : undefined}
              className={cn(
                "flex h-9 w-full items-center justify-between gap-2 rounded-md border border-border bg-panel px-3 text-left text-sm disabled:opacity-50 aria-invalid:border-destructive",
              )}
            >
              <span className={cn("truncate", !form.dataType && "text-muted-foreground")}>
                {form.dataType ? typeLabel : "Select a type"}
              </span>
              <ChevronsUpDown className="size-4 shrink-0 text-muted-foreground" />
            </button>
          }
          options={DATA_TYPES.filter((type) => !needle || type.label.toLowerCase().includes(needle)).map((type) => ({
            key: type.value,
            selected: type.value === form.dataType,
            content: <span className="flex-1">{type.label}</span>,
            onSelect: () => {
              setTypeOpen(false);
              setTypeSearch("");
              update({ dataType: type.value });
            },
          }))}
        />
        <FieldError>{errors.dataType}</FieldError>
      </div>

      {form.dataType === "currency" && (
        <div className="flex flex-col gap-1.5">
          <Label htmlFor="field-currency">Currency</Label>
          <Select
            id="field-currency"
            value={form.currencyCode}
            invalid={!!errors.currencyCode}
            onValueChange={(currencyCode) => update({ currencyCode })}
            options={CURRENCY_CODES.map((code) => ({ value: code, label: code }))}
          />
          <p className="text-xs text-muted-foreground">Choose the default currency for this field.</p>
          <FieldError>{errors.currencyCode}</FieldError>
        </div>
      )}

      {form.dataType === "reference" && (
        <div className="flex flex-col gap-1.5">
          <Label htmlFor="field-reference">Referenced Object</Label>
          <Select
            id="field-reference"
            value={form.relatedTargetObjectType}
            disabled={editing}
            invalid={!!errors.relatedTargetObjectType}
            placeholder="Select an object..."
            onValueChange={(relatedTargetObjectType) => update({ relatedTargetObjectType })}
            options={relatedChoices.map((object) => ({ value: object.value, label: object.label }))}
          />
          <FieldError>{errors.relatedTargetObjectType}</FieldError>
        </div>
      )}

      {isSelectType(form.dataType) && (
        <OptionsEditor
          options={form.options}
          onChange={(options) => update({ options })}
          canRemove={!editing}
          error={errors.options}
          onEditingChange={setOptionEditing}
        />
      )}

      <div className="flex flex-col gap-1.5">
        <Label htmlFor="field-description">Description</Label>
        <textarea
          id="field-description"
          rows={2}
          placeholder="Optional description for this field"
          value={form.description}
          onChange={(event) => update({ description: event.target.value })}
          className="w-full resize-none rounded-md border border-border bg-panel px-3 py-2 text-sm outline-none placeholder:text-muted-foreground focus-visible:ring-2 focus-visible:ring-ring"
        />
      </div>
    </FormDialog>
  );
}
