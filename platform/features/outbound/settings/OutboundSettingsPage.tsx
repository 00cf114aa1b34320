import { useEffect, useState, type ReactNode } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { Globe } from "lucide-react";
import { mutations } from "@/app/mutations";
import { toast } from "@/app/notify";
import { queries } from "@/app/queries";
import { queryKeys } from "@/app/query-keys";
import { useAutosavedText } from "@/app/use-autosaved-text";
import { QueryErrorState } from "@/components/query-error-state";
import { Button } from "@/components/ui/button";
import { ConfirmDialog } from "@/components/ui/confirm-dialog";
import { DatePicker } from "@/components/ui/date-picker";
import { Input } from "@/components/ui/input";
import { Select } from "@/components/ui/select";
import { Switch } from "@/components/ui/switch";
import {
  WeeklyScheduleEditor,
  businessHoursToSchedule,
  hasRanges,
  scheduleToBusinessHours,
  type WeeklySchedule,
} from "@/components/weekly-schedule-editor";
import { JobsEditor } from "@/features/agents/JobsEditor";
import { OUTBOUND_JOBS } from "@/features/agents/agent-settings";
import type { Agent, WorkspaceUser } from "@/features/inboxes/inboxes";
import { toDate } from "@/features/settings/formatting";
import { SettingsRow, SettingsSection } from "@/features/settings/SettingsSection";
import { describeTimezone } from "@/features/settings/timezones";
import { useFormatters, useWorkspaceTimezone } from "@/features/settings/useWorkspacePreferences";
import type { CadencePeriod, Outbound, OutboundMember } from "@/features/outbound/types";
import { ChannelsSection } from "./ChannelsSection";
import { ContactsSection } from "./ContactsSection";
import { MembersSection } from "./MembersSection";
import { PERIODS, cadenceOf, editAccess, isOutboundOwner, touchesFromText } from "./outbound-settings";
import { useAgentSave, useOutboundSave } from "./use-settings-save";

const fieldClass = "disabled:cursor-not-allowed disabled:opacity-50";

/** The settings tab of an outbound; the outbound page's header and tabs sit above it. */
export function OutboundSettingsPage({ outboundId }: { outboundId: string }) {
  const outboundQuery = useQuery(queries.outbounds.detail(outboundId));
  const outbound = outboundQuery.data as Outbound | null | undefined;
  const agentQuery = useQuery({ ...queries.agents.detail(outbound?.agentId ?? ""), enabled: !!outbound?.agentId });
  if (outboundQuery.isError)
    return <QueryErrorState error={outboundQuery.error} onRetry={() => void outboundQuery.refetch()} />;
  if (agentQuery.isError) return <QueryErrorState error={agentQuery.error} onRetry={() => void agentQuery.refetch()} />;
  if (outboundQuery.isSuccess && !outbound)
    return <p className="p-6 text-sm text-muted-foreground">Outbound not found.</p>;
  if (!outbound || (outbound.agentId && agentQuery.isPending))
    return <p className="p-6 text-sm text-muted-foreground">Loading…</p>;
  return <SettingsBody outbound={outbound} agent={(agentQuery.data ?? null) as Agent | null} />;
}

function SettingsBody({ outbound, agent }: { outbound: Outbound; agent: Agent | null }) {
  const activeMember = useQuery(queries.activeMember.get());
  const usersQuery = useQuery(queries.workspaceUsers.get());
  const workspaceUsers = (usersQuery.data ?? []) as WorkspaceUser[];
  const members = (useQuery(queries.outbounds.members(outbound.id)).data ?? []) as OutboundMember[];
  const userId = activeMember.data?.userId;
  const me = userId ? workspaceUsers.find((u) => u.userId === userId) : undefined;
  const access = editAccess(outbound, me?.id);
  const { canEdit } = access;
  // Until the viewer is known nothing can be changed, but no notice blames them yet.
  const notice = activeMember.isPending || usersQuery.isPending ? null : access.notice;
  const save = useOutboundSave(outbound.id);

  return (
    <div className="mx-auto flex max-w-3xl flex-col gap-8 p-6">
      {notice && (
        <p
          role="status"
          className="rounded-md border border-amber-500/40 bg-amber-500/10 px-4 py-3 text-sm text-amber-800 dark:text-amber-300"
        >
          {notice}
        </p>
      )}
      {/* A disabled fieldset disables every control inside it, the filter pills' included. */}
      <fieldset disabled={!canEdit} className="flex min-w-0 flex-col gap-8">
        <GeneralSection outbound={outbound} canEdit={canEdit} save={save} />
        <ChannelsSection outboundId={outbound.id} canEdit={canEdit} />
        <ContactsSection outbound={outbound} canEdit={canEdit} save={save} />
        {agent && <AgentSections agent={agent} canEdit={canEdit} />}
        <OutreachSection outbound={outbound} canEdit={canEdit} save={save} />
        <SchedulingSection outbound={outbound} canEdit={canEdit} save={save} />
      </fieldset>
      <MembersSection
        outbound={outbound}
        members={members}
        workspaceUsers={workspaceUsers}
        canManage={isOutboundOwner(members, me?.id)}
        canEdit={canEdit}
        save={save}
      />
      <DangerZone outbound={outbound} />
    </div>
  );
}

type SectionProps = { outbound: Outbound; canEdit: boolean; save: ReturnType<typeof useOutboundSave> };

function GeneralSection({ outbound, canEdit, save }: SectionProps) {
  const name = useAutosavedText({
    stored: outbound.name ?? "",
    normalize: (text) => text.trim() || null,
    onSave: (value) => save({ name: value }),
  });
  return (
    <SettingsSection title="General" description="Basic details">
      <SettingsRow label="Name" description="A name to help identify this outbound" htmlFor="outbound-name">
        <Input
          id="outbound-name"
          placeholder="Name"
          disabled={!canEdit}
          className={fieldClass}
          {...name.fieldProps}
          onKeyDown={(event) => {
            if (event.key === "Enter") event.currentTarget.blur();
          }}
        />
      </SettingsRow>
    </SettingsSection>
  );
}

function AgentSections({ agent, canEdit }: { agent: Agent; canEdit: boolean }) {
  const save = useAgentSave(agent.id);
  const prompt = useAutosavedText({
    stored: agent.prompt ?? "",
    onSave: (value) => save({ prompt: value === "" ? null : value }),
  });
  return (
    <>
      <SettingsSection title="Agent instructions" description="Customize how the agent communicates with contacts">
        <div className="p-4">
          <textarea
            aria-label="Agent instructions"
            rows={5}
            disabled={!canEdit}
            placeholder="Describe the agent's goal, e.g. 'Book demo calls with enterprise leads who signed up in the last 30 days.'"
            className={`w-full rounded-md border border-border bg-panel px-3 py-2 text-sm placeholder:text-muted-foreground ${fieldClass}`}
            {...prompt.fieldProps}
          />
        </div>
      </SettingsSection>
      <SettingsSection title="Agent jobs" description="Tasks the agent can perform on your behalf">
        <JobsEditor
          jobs={OUTBOUND_JOBS}
          disabled={!canEdit}
          enabledJobs={agent.enabledJobs ?? []}
          allowedAppointmentTypeIds={agent.allowedAppointmentTypeIds ?? []}
          onEnabledJobsChange={(enabledJobs) => void save({ enabledJobs })}
          onAllowedAppointmentTypeIdsChange={(allowedAppointmentTypeIds) => void save({ allowedAppointmentTypeIds })}
        />
      </SettingsSection>
    </>
  );
}

function OutreachSection({ outbound, canEdit, save }: SectionProps) {
  const cadence = cadenceOf(outbound);
  const limit = useAutosavedText({
    stored: String(cadence.maxTouches),
    normalize: (text) => String(touchesFromText(text)),
    onSave: (value) => save({ cadence: { maxTouches: Number(value), period: cadenceOf(outbound).period } }),
    saveOnBlur: false,
  });
  const changePeriod = (period: CadencePeriod) => {
    // The number goes with it, as typed so far; its own pending save is then not needed.
    limit.settle();
    void save({ cadence: { maxTouches: touchesFromText(limit.value), period } });
  };
  return (
    <SettingsSection title="Outreach" description="Configure how the agent reaches out to contacts">
      <SettingsRow
        label="Outreach limit"
        description="Limit how often the agent can message each contact"
        htmlFor="outbound-limit"
      >
        <div className="flex items-center gap-2">
          <Input
            id="outbound-limit"
            type="number"
            min={1}
            max={50}
            disabled={!canEdit}
            className={`w-20 ${fieldClass}`}
            {...limit.fieldProps}
          />
          <span className="text-sm text-muted-foreground">per</span>
          <Select
            aria-label="Outreach period"
            value={cadence.period}
            disabled={!canEdit}
            options={PERIODS}
            onValueChange={(value) => changePeriod(value as CadencePeriod)}
            className="w-32"
          />
        </div>
      </SettingsRow>
      <SettingsRow label="Allow unsubscribe" description="Allow contacts to unsubscribe" htmlFor="outbound-unsubscribe">
        <div className="flex justify-end">
          <Switch
            id="outbound-unsubscribe"
            checked={outbound.allowUnsubscribe ?? true}
            disabled={!canEdit}
            onCheckedChange={(allowUnsubscribe) => void save({ allowUnsubscribe })}
          />
        </div>
      </SettingsRow>
    </SettingsSection>
  );
}

function SchedulingSection({ outbound, canEdit, save }: SectionProps) {
  const { formatDateTime } = useFormatters();
  const timeZone = useWorkspaceTimezone();
  const scheduled = toDate(outbound.scheduledAt ?? null);
  const hoursOn = hasRanges(outbound.businessHours);
  const storedHours = JSON.stringify(outbound.businessHours ?? null);
  const [schedule, setSchedule] = useState<WeeklySchedule>(() => businessHoursToSchedule(outbound.businessHours));
  // The editor follows the stored hours; with none stored it keeps the week shown, ready to switch on.
  useEffect(() => {
    const hours = JSON.parse(storedHours) as Outbound["businessHours"];
    if (hasRanges(hours)) setSchedule(businessHoursToSchedule(hours));
  }, [storedHours]);

  return (
    <SettingsSection title="Scheduling" description="Configure when the outbound runs and sends messages">
      {outbound.status === "draft" && (
        <SettingsRow
          label="Scheduled publish"
          description={
            scheduled
              ? `Will publish automatically at ${formatDateTime(scheduled)}`
              : "Publish immediately when you click Publish, or schedule for later"
          }
          htmlFor="outbound-scheduled"
        >
          <DatePicker
            id="outbound-scheduled"
            withTime
            value={scheduled ? scheduled.toISOString() : ""}
            placeholder="Not scheduled"
            clearLabel="Clear scheduled publish"
            defaultTime="09:00"
            disabledDays={{ before: new Date() }}
            disabled={!canEdit}
            onChange={(value) => void save({ scheduledAt: value === "" ? null : value })}
          />
        </SettingsRow>
      )}
      <SettingsRow
        label="Enable business hours"
        description="Only send messages during specified hours"
        htmlFor="outbound-business-hours"
      >
        <div className="flex justify-end">
          <Switch
            id="outbound-business-hours"
            checked={hoursOn}
            disabled={!canEdit}
            onCheckedChange={(on) => void save({ businessHours: on ? scheduleToBusinessHours(schedule) : null })}
          />
        </div>
      </SettingsRow>
      {hoursOn && (
        <div className="flex flex-col gap-3 px-4 py-3">
          <WeeklyScheduleEditor
            value={schedule}
            disabled={!canEdit}
            onChange={(next) => {
              setSchedule(next);
              void save({ businessHours: scheduleToBusinessHours(next) });
            }}
          />
          <p className="flex items-center gap-1.5 text-xs text-muted-foreground">
            <Globe className="size-3.5" aria-hidden />
            Times shown in your workspace timezone
            <span className="font-medium">{describeTimezone(timeZone)}</span>
          </p>
        </div>
      )}
    </SettingsSection>
  );
}

function DangerRow(props: { label: string; description: string; children: ReactNode }) {
  return (
    <SettingsRow label={props.label} description={props.description}>
      <div className="flex justify-end">{props.children}</div>
    </SettingsRow>
  );
}

function DangerZone({ outbound }: { outbound: Outbound }) {
  const queryClient = useQueryClient();
  const [confirming, setConfirming] = useState(false);
  const [unarchiving, setUnarchiving] = useState(false);
  const archive = async () => {
    try {
      await mutations.outbounds.archive(outbound.id);
      toast.success("Outbound archived.");
      await queryClient.invalidateQueries({ queryKey: queryKeys.outbounds.root });
    } catch {
      toast.error("Failed to archive outbound.");
    }
  };
  const unarchive = async () => {
    setUnarchiving(true);
    try {
      await mutations.outbounds.unarchive(outbound.id);
      toast.success("Outbound unarchived.");
      await queryClient.invalidateQueries({ queryKey: queryKeys.outbounds.root });
    } catch {
      toast.error("Failed to unarchive outbound.");
    } finally {
      setUnarchiving(false);
    }
  };
  return (
    <SettingsSection title="Danger zone" description="Irreversible and destructive actions">
      {outbound.status === "archived" ? (
        <DangerRow
          label="Unarchive this outbound"
          description="Restore this outbound to active status. The agent will resume outreach activities."
        >
          <Button variant="outline" disabled={unarchiving} onClick={() => void unarchive()}>
            {unarchiving ? "Unarchiving..." : "Unarchive"}
          </Button>
        </DangerRow>
      ) : (
        <DangerRow
          label="Archive this outbound"
          description="The agent will stop all outreach activities and the outbound will be marked as archived."
        >
          <Button variant="destructive" onClick={() => setConfirming(true)}>
            Archive
          </Button>
        </DangerRow>
      )}
      <ConfirmDialog
        open={confirming}
        onOpenChange={setConfirming}
        title="Archive Outbound"
        description="Are you sure you want to archive this outbound? It will be marked as archived and the agent will stop all outreach activities."
        confirmLabel="Archive"
        busyLabel="Archiving..."
        onConfirm={archive}
      />
    </SettingsSection>
  );
}
