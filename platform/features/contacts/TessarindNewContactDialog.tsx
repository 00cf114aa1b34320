import { useEffect, useMemo, useState, type FormEvent, type KeyboardEvent } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { Dialog } from "radix-ui";
import { showFailure, toast } from "@/app/notify";
import { queryKeys } from "@/app/query-keys";
import { FacetFormFields, type FacetFormState } from "@/components/facets/FacetFormFields";
import { QueryErrorState } from "@/components/query-error-state";
import { Button } from "@/components/ui/button";
import { Skeleton } from "@/components/ui/card";
import { ShortcutTooltip } from "@/features/data-model/ShortcutTooltip";
import { useFacetDefinitions } from "@/features/facets/hooks";
import { ContactCreationError, createContact, formDefinitions } from "./new-contact";

const freshState: FacetFormState = { canSubmit: false, isDirty: false, values: {} };

/** "New contact": the fields flagged for the form, then one click creates the contact with them. */
export function TessarindNewContactDialog(props: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onCreated?: (id: string) => void;
}) {
  const { open, onOpenChange, onCreated } = props;
  const queryClient = useQueryClient();
  const definitions = useFacetDefinitions("contact");
  const fields = useMemo(() => formDefinitions(definitions.data ?? []), [definitions.data]);
  const [form, setForm] = useState<FacetFormState>(freshState);
  const [saving, setSaving] = useState(false);
  // Each opening starts from an empty form.
  const [opening, setOpening] = useState(0);
  useEffect(() => {
    if (!open) return;
    setForm(freshState);
    setOpening((n) => n + 1);
  }, [open]);

  const canCreate = !saving && definitions.isSuccess && (fields.length === 0 || form.canSubmit);

  const close = (next: boolean) => {
    if (!next && saving) return;
    onOpenChange(next);
  };

  const submit = async (event?: FormEvent) => {
    event?.preventDefault();
    if (!canCreate) return;
    setSaving(true);
    try {
      const id = await createContact(fields, form.values);
      void queryClient.invalidateQueries({ queryKey: queryKeys.contacts.root });
      toast.success("Contact created.");
      onCreated?.(id);
      onOpenChange(false);
    } catch (error) {
      // An empty contact that could not be removed again should at least show in the list.
      if (error instanceof ContactCreationError && error.leftBehind) {
        void queryClient.invalidateQueries({ queryKey: queryKeys.contacts.root });
      }
      showFailure(error);
    } finally {
      setSaving(false);
    }
  };

  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === "Enter" && (event.metaKey || event.ctrlKey)) {
      event.preventDefault();
      void submit();
    }
  };

  return (
    <Dialog.Root open={open} onOpenChange={close}>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-40 bg-black/40" />
        <Dialog.Content
          onEscapeKeyDown={(event) => saving && event.preventDefault()}
          onPointerDownOutside={(event) => saving && event.preventDefault()}
          className="fixed top-1/2 left-1/2 z-50 flex max-h-[90vh] w-full max-w-lg -translate-x-1/2 -translate-y-1/2 flex-col rounded-xl border border-border bg-panel text-foreground shadow-xl"
        >
          <div className="px-6 pt-6">
            <Dialog.Title className="text-lg font-semibold">New contact</Dialog.Title>
            <Dialog.Description className="mt-1 text-sm text-muted-foreground">
              Create a contact to start tracking opportunities, service, and communications.
            </Dialog.Description>
          </div>
          <form className="flex min-h-0 flex-1 flex-col" onSubmit={submit} onKeyDown={onKeyDown} noValidate>
            <div className="flex min-h-0 flex-1 flex-col overflow-y-auto px-6 py-5">
              {definitions.isPending ? (
                <div className="flex flex-col gap-3" data-testid="new-contact-loading">
                  {[0, 1, 2].map((index) => (
                    <Skeleton key={index} className="h-9 w-full" />
                  ))}
                </div>
              ) : definitions.isError ? (
                <QueryErrorState
                  error={definitions.error}
                  onRetry={() => void definitions.refetch()}
                  retrying={definitions.isFetching}
                />
              ) : (
                fields.length > 0 && (
                  <FacetFormFields
                    key={opening}
                    mode="form"
                    idPrefix="new-contact"
                    definitions={fields}
                    values={freshState.values}
                    onStateChange={setForm}
                  />
                )
              )}
            </div>
            <div className="flex justify-end gap-2 border-t border-border px-6 py-4">
              <Button variant="outline" onClick={() => close(false)} disabled={saving}>
                Cancel
              </Button>
              <ShortcutTooltip text="Create contact" keys="Mod+Enter">
                <Button type="submit" disabled={!canCreate}>
                  Create
                </Button>
              </ShortcutTooltip>
            </div>
          </form>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
