import { useCallback, useEffect, useMemo, useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { Loader2, Plus, Sparkles } from "lucide-react";
import { mutations } from "@/app/mutations";
import { toast } from "@/app/notify";
import { queries } from "@/app/queries";
import { queryKeys } from "@/app/query-keys";
import {
  AddFilterTrigger,
  FilterBarProvider,
  FilterPills,
  fromStoredFilters,
  toStoredFilters,
  type BarFilter,
  type FilterLogic,
} from "@/components/filter-bar";
import { Button } from "@/components/ui/button";
import { cn } from "@/components/ui/cn";
import { Input } from "@/components/ui/input";
import { Select } from "@/components/ui/select";
import { toFilterFields } from "@/features/contacts/contacts-list";
import { useFacetDefinitions } from "@/features/facets/hooks";
import { SettingsRow, SettingsSection } from "@/features/settings/SettingsSection";
import type { AutoAddContacts, Outbound } from "@/features/outbound/types";
import {
  AUTO_ADD_OPTIONS,
  canGenerate,
  contactCountQuery,
  contactMode,
  filtersChange,
  logicChange,
  matchCountText,
  modeChange,
} from "./outbound-settings";
import type { OutboundChange } from "./use-settings-save";

/** Who receives outreach: described in words and turned into filters by the service, or edited as filters. */
export function ContactsSection(props: {
  outbound: Outbound;
  canEdit: boolean;
  save: (change: OutboundChange, failure?: string) => Promise<void>;
}) {
  const { outbound, canEdit, save } = props;
  const stored = outbound.contactFilters;
  const mode = contactMode(stored);
  const countQuery = contactCountQuery(stored);
  const count = useQuery({ ...queries.contacts.count(countQuery ?? {}), enabled: countQuery !== null });
  const countValue = (count.data as { count?: number } | null | undefined)?.count;
  const autoAdd = outbound.autoAddContacts ?? "none";

  return (
    <SettingsSection title="Contacts" description="Select which contacts will receive outreach">
      <div className="flex flex-col gap-3 px-4 py-3">
        {mode === "manual" ? (
          <ManualFilters outbound={outbound} canEdit={canEdit} save={save} />
        ) : (
          <PromptEditor outbound={outbound} canEdit={canEdit} />
        )}
        <div className="flex items-center justify-between gap-3">
          <p className="text-sm text-muted-foreground" aria-live="polite">
            {matchCountText(countQuery !== null, count.isSuccess ? Number(countValue ?? 0) : undefined)}
          </p>
          {canEdit && (
            <button
              type="button"
              className="text-sm font-medium text-primary hover:underline"
              onClick={() =>
                void save(
                  { contactFilters: modeChange(stored, mode === "manual" ? "prompt" : "manual") },
                  FILTERS_FAILED,
                )
              }
            >
              {mode === "manual" ? "Back to prompt" : "Edit filters manually"}
            </button>
          )}
        </div>
      </div>
      <SettingsRow
        label="Auto-add new contacts"
        description="Enroll new matching contacts while the outbound is live"
        htmlFor="outbound-auto-add"
      >
        <Select
          id="outbound-auto-add"
          value={autoAdd}
          disabled={!canEdit}
          options={AUTO_ADD_OPTIONS}
          onValueChange={(value) => void save({ autoAddContacts: value as AutoAddContacts })}
        />
      </SettingsRow>
    </SettingsSection>
  );
}

const FILTERS_FAILED = "Failed to update filters.";

function PromptEditor({ outbound, canEdit }: { outbound: Outbound; canEdit: boolean }) {
  const queryClient = useQueryClient();
  const storedPrompt = outbound.contactFilters?.prompt ?? "";
  const [text, setText] = useState(storedPrompt);
  const [running, setRunning] = useState(false);
  useEffect(() => setText(storedPrompt), [storedPrompt]);
  const enabled = canGenerate(text, storedPrompt, canEdit, running);

  const generate = async () => {
    if (!enabled) return;
    setRunning(true);
    try {
      const updated = await mutations.outbounds.generateFilters({ id: outbound.id, prompt: text.trim() });
      if (updated) queryClient.setQueryData(queryKeys.outbounds.detail(outbound.id), updated);
    } catch {
      toast.error("Failed to generate filters.");
    } finally {
      setRunning(false);
      await Promise.all([
        queryClient.invalidateQueries({ queryKey: queryKeys.outbounds.detail(outbound.id), exact: true }),
        queryClient.invalidateQueries({ queryKey: ["contacts", "count"] }),
      ]);
    }
  };

  return (
    <div className="flex items-center gap-2">
      <Input
        aria-label="Target contacts"
        placeholder="Describe your target contacts, e.g. 'Leads in California who signed up this month'"
        value={text}
        disabled={!canEdit}
        className="disabled:cursor-not-allowed disabled:opacity-50"
        onChange={(event) => setText(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === "Enter" && !event.nativeEvent.isComposing) {
            event.preventDefault();
            void generate();
          }
        }}
      />
      <Button
        variant="outline"
        size="icon"
        aria-label="Generate filters"
        disabled={!enabled}
        onClick={() => void generate()}
      >
        {running ? <Loader2 className="animate-spin" /> : <Sparkles />}
      </Button>
    </div>
  );
}

function ManualFilters(props: {
  outbound: Outbound;
  canEdit: boolean;
  save: (change: OutboundChange, failure?: string) => Promise<void>;
}) {
  const { outbound, canEdit, save } = props;
  const stored = outbound.contactFilters;
  const definitions = useFacetDefinitions("contact");
  const fields = useMemo(() => toFilterFields(definitions.data ?? []), [definitions.data]);
  const filters = useMemo(() => fromStoredFilters(stored?.filters), [stored?.filters]);
  const logic: FilterLogic = stored?.logic ?? "and";
  const onChange = useCallback(
    (next: BarFilter[]) => void save({ contactFilters: filtersChange(stored, toStoredFilters(next)) }, FILTERS_FAILED),
    [save, stored],
  );
  const onLogicChange = useCallback(
    (next: FilterLogic) => void save({ contactFilters: logicChange(stored, next) }, FILTERS_FAILED),
    [save, stored],
  );
  return (
    <FilterBarProvider
      definitions={fields}
      filters={filters}
      onChange={onChange}
      logic={logic}
      onLogicChange={onLogicChange}
    >
      <div
        className={cn("flex flex-wrap items-center gap-2", !canEdit && "opacity-60")}
        role="group"
        aria-label="Contact filters"
      >
        <FilterPills showLogicToggle />
        {canEdit && (
          <AddFilterTrigger>
            <Button variant="outline" size="sm">
              <Plus />
              Add filter
            </Button>
          </AddFilterTrigger>
        )}
      </div>
    </FilterBarProvider>
  );
}
