import { useEffect, useState, type FormEvent, type KeyboardEvent } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { Dialog } from "radix-ui";
import { ChevronsUpDown } from "lucide-react";
import { mutations } from "@/app/mutations";
import { toast } from "@/app/notify";
import { queryKeys } from "@/app/query-keys";
import { OptionsEditor } from "@/components/options-editor/OptionsEditor";
import { Button } from "@/components/ui/button";
import { cn } from "@/components/ui/cn";
import { FieldError, Input, Label } from "@/components/ui/input";
import { SearchablePopover } from "@/components/ui/searchable-popover";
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
import { ShortcutTooltip } from "./ShortcutTooltip";

const selectClass =
  "h-9 w-full rounded-md border border-border bg-panel px-2 text-sm outline-none focus-visible:ring-2 focus-visible:ring-ring disabled:opacity-50 aria-invalid:border-destructive";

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
  const [busy, setBusy] = useState(false);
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
    if (!open && busy) return;
    props.onOpenChange(open);
    if (!open) {
      setForm(initial());
      setErrors({});
      setTypeSearch("");
    }
  };

  const submit = async (event?: FormEvent) => {
    event?.preventDefault();
    if (busy || optionEditing) return;
    const plan = editing
      ? planUpdate(form, props.definition)
      : planCreate(form, props.targetObjectType, props.definitions);
    if (!plan.ok) {
      setErrors(plan.errors ?? {});
      if (plan.toast) toast.error(plan.toast);
      return;
    }
    setErrors({});
    setBusy(true);
    const body = plan.body;
    try {
      if ("id" in body) await mutations.facets.update({ ...body });
      else await mutations.facets.create({ ...body });
      await queryClient.invalidateQueries({ queryKey: queryKeys.facets.root });
      toast.success(editing ? MESSAGES.updated : MESSAGES.created);
      setBusy(false);
      props.onOpenChange(false);
      setForm(emptyFieldForm());
    } catch {
      toast.error(editing ? MESSAGES.updateFailed : MESSAGES.createFailed);
      setBusy(false);
    }
  };

  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === "Enter" && (event.metaKey || event.ctrlKey)) {
      event.preventDefault();
      void submit();
    }
  };

  const typeLabel = DATA_TYPES.find((type) => type.value === form.dataType)?.label ?? form.dataType;
  const needle = typeSearch.trim().toLowerCase();
  const relatedChoices = RELATED_OBJECTS.filter(
    (object) => object.value !== props.targetObjectType || object.value === form.relatedTargetObjectType,
  );

  return (
    <Dialog.Root open={props.open} onOpenChange={close}>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-40 bg-black/40" />
        <Dialog.Content
          onEscapeKeyDown={(event) => {
            // Escape in the option editor cancels that edit only.
            if (optionEditing || busy) event.preventDefault();
          }}
          className="fixed top-1/2 left-1/2 z-50 flex max-h-[90vh] w-full max-w-lg -translate-x-1/2 -translate-y-1/2 flex-col rounded-xl border border-border bg-panel text-foreground shadow-xl"
        >
          <div className="px-6 pt-6">
            <Dialog.Title className="text-lg font-semibold">{editing ? "Edit Field" : "New Field"}</Dialog.Title>
            <Dialog.Description className="mt-1 text-sm text-muted-foreground">
              {editing ? "Update this field. Field type is locked." : "Add a custom field to this data model."}
            </Dialog.Description>
          </div>
          <form className="flex min-h-0 flex-1 flex-col" onSubmit={submit} onKeyDown={onKeyDown} noValidate>
            <div className="flex min-h-0 flex-1 flex-col gap-4 overflow-y-auto px-6 py-5">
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
                  <p role="alert" className="text-sm text-destructive" data-testid="duplicate-key">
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
                  options={DATA_TYPES.filter((type) => !needle || type.label.toLowerCase().includes(needle)).map(
                    (type) => ({
                      key: type.value,
                      selected: type.value === form.dataType,
                      content: <span className="flex-1">{type.label}</span>,
                      onSelect: () => {
                        setTypeOpen(false);
                        setTypeSearch("");
                        update({ dataType: type.value });
                      },
                    }),
                  )}
                />
                <FieldError>{errors.dataType}</FieldError>
              </div>

              {form.dataType === "currency" && (
                <div className="flex flex-col gap-1.5">
                  <Label htmlFor="field-currency">Currency</Label>
                  <select
                    id="field-currency"
                    value={form.currencyCode}
                    aria-invalid={errors.currencyCode ? true : undefined}
                    onChange={(event) => update({ currencyCode: event.target.value })}
                    className={selectClass}
                  >
                    {CURRENCY_CODES.map((code) => (
                      <option key={code} value={code}>
                        {code}
                      </option>
                    ))}
                  </select>
                  <p className="text-xs text-muted-foreground">Choose the default currency for this field.</p>
                  <FieldError>{errors.currencyCode}</FieldError>
                </div>
              )}

              {form.dataType === "reference" && (
                <div className="flex flex-col gap-1.5">
                  <Label htmlFor="field-reference">Referenced Object</Label>
                  <select
                    id="field-reference"
                    value={form.relatedTargetObjectType}
                    disabled={editing}
                    aria-invalid={errors.relatedTargetObjectType ? true : undefined}
                    onChange={(event) => update({ relatedTargetObjectType: event.target.value })}
                    className={cn(selectClass, !form.relatedTargetObjectType && "text-muted-foreground")}
                  >
                    <option value="" disabled>
                      Select an object...
                    </option>
                    {relatedChoices.map((object) => (
                      <option key={object.value} value={object.value} className="text-foreground">
                        {object.label}
                      </option>
                    ))}
                  </select>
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
            </div>
            <div className="flex justify-end gap-2 border-t border-border px-6 py-4">
              <Button variant="outline" onClick={() => close(false)} disabled={busy}>
                Cancel
              </Button>
              <ShortcutTooltip text={editing ? "Save field" : "Create field"} keys="Mod+Enter">
                <Button type="submit" disabled={busy || !!duplicate}>
                  {editing ? "Save" : "Create"}
                </Button>
              </ShortcutTooltip>
            </div>
          </form>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
