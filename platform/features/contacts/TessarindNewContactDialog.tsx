import { useEffect, useMemo, useState } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { showFailure, toast } from "@/app/notify";
import { queryKeys } from "@/app/query-keys";
import { FacetFormFields, type FacetFormState } from "@/components/facets/FacetFormFields";
import { QueryErrorState } from "@/components/query-error-state";
import { Skeleton } from "@/components/ui/card";
import { FormDialog } from "@/components/ui/form-dialog";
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
  // Each opening starts from an empty form.
  const [opening, setOpening] = useState(0);
  useEffect(() => {
    if (!open) return;
    setForm(freshState);
    setOpening((n) => n + 1);
  }, [open]);

  const canCreate = definitions.isSuccess && (fields.length === 0 || form.canSubmit);

  const submit = async () => {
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
    }
  };

  return (
    <FormDialog
      open={open}
      onOpenChange={onOpenChange}
      title="New contact"
      description="Create a contact to start tracking opportunities, service, and communications."
      width="lg"
      submitLabel="Create"
      shortcutText="Create contact"
      canSubmit={canCreate}
      onSubmit={submit}
      bodyClassName="gap-0"
    >
      {definitions.isPending ? (
        <div className="flex flex-col gap-3" aria-busy="true">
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
    </FormDialog>
  );
}
