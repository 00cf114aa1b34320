import { useEffect, useRef, useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { Globe } from "lucide-react";
import { authClient } from "@/app/auth/auth-client";
import { toast } from "@/app/notify";
import { queries } from "@/app/queries";
import { queryKeys } from "@/app/query-keys";
import { activeWorkspaceOf } from "@/app/workspace";
import { PhoneInput } from "@/components/phone-input/PhoneInput";
import { Input } from "@/components/ui/input";
import {
  WeeklyScheduleEditor,
  businessHoursToSchedule,
  scheduleToBusinessHours,
  type BusinessHours,
  type WeeklySchedule,
} from "@/components/weekly-schedule-editor";
import { AgentSettingsSection } from "@/features/agents/AgentSettingsSection";
import { workspaceNameError } from "@/features/workspace/members";
import { locationChange } from "./location";
import {
  DEFAULT_BUSINESS_HOURS,
  DEFAULT_DATE_FORMAT,
  DEFAULT_TIME_FORMAT,
  DEFAULT_TIMEZONE,
} from "./preference-options";
import { FormatRows } from "./FormatRows";
import { SettingsPageHeader, SettingsRow, SettingsSection } from "./SettingsSection";
import { TimezonePicker } from "./TimezonePicker";
import { describeTimezone } from "./timezones";
import { useWorkspacePreferences } from "./useWorkspacePreferences";

export function WorkspaceSettingsPage() {
  const { data: session } = useQuery(queries.session.get());
  const { data: workspaces } = useQuery(queries.workspace.get());
  const workspaceId = activeWorkspaceOf(session, workspaces);
  const workspace = workspaces?.find((entry) => entry.id === workspaceId);
  const { get, set } = useWorkspacePreferences("workspaceDefaults");

  const timeZone = get("timezone", DEFAULT_TIMEZONE);
  const dateFormat = get("dateFormat", DEFAULT_DATE_FORMAT);
  const timeFormat = get("timeFormat", DEFAULT_TIME_FORMAT);

  return (
    <div className="mx-auto flex max-w-4xl flex-col gap-8 p-6">
      <SettingsPageHeader title="Workspace" description="Manage your workspace settings." />

      <SettingsSection title="General">
        <SettingsRow label="Workspace name" description="The display name for this workspace." htmlFor="workspace-name">
          {workspace && <WorkspaceName id={workspace.id} name={workspace.name} />}
        </SettingsRow>
        <SettingsRow label="Workspace ID" description="Unique identifier for this workspace." htmlFor="workspace-id">
          <Input id="workspace-id" value={workspaceId ?? ""} readOnly className="font-mono text-xs" />
        </SettingsRow>
      </SettingsSection>

      <SettingsSection title="Regional & formatting">
        <SettingsRow
          label="Location"
          description="Workspace address used as the default location context."
          htmlFor="workspace-location"
        >
          <LocationField stored={get("location", "")} onSave={(location) => void set({ location })} />
        </SettingsRow>
        <SettingsRow
          label="Main line number"
          description="Fallback number for calls to lines not assigned to an inbox."
          htmlFor="workspace-main-line"
        >
          <MainLineNumber
            stored={get("mainLinePhoneNumber", "")}
            onSave={(mainLinePhoneNumber) => void set({ mainLinePhoneNumber })}
          />
        </SettingsRow>
        <SettingsRow
          label="Timezone"
          description="The default timezone for this workspace. Used for scheduling and reporting."
          htmlFor="workspace-timezone"
        >
          <TimezonePicker id="workspace-timezone" value={timeZone} onChange={(timezone) => void set({ timezone })} />
        </SettingsRow>
        <FormatRows
          idPrefix="workspace"
          dateDescription="Choose how dates are displayed throughout the app."
          timeDescription="Choose between 12-hour and 24-hour time display."
          dateFormat={dateFormat}
          timeFormat={timeFormat}
          onChange={(changes) => void set(changes)}
        />
      </SettingsSection>

      <SettingsSection
        title="Business hours"
        footer={
          <p className="flex items-center gap-1.5 text-xs text-muted-foreground">
            <Globe className="size-3.5" />
            Times shown in your workspace timezone
            <span className="font-medium">{describeTimezone(timeZone)}</span>
          </p>
        }
      >
        <BusinessHoursEditor
          stored={get<BusinessHours>("businessHours", DEFAULT_BUSINESS_HOURS)}
          onSave={(businessHours) => void set({ businessHours })}
        />
      </SettingsSection>

      <AgentSettingsSection />
    </div>
  );
}

function WorkspaceName({ id, name }: { id: string; name: string }) {
  const queryClient = useQueryClient();
  const [value, setValue] = useState(name);
  const [error, setError] = useState<string | null>(null);
  useEffect(() => setValue(name), [name]);

  const save = async () => {
    const trimmed = value.trim();
    if (trimmed === name) return setError(null);
    const invalid = workspaceNameError(trimmed);
    setError(invalid);
    if (invalid) return;
    const { error: failure } = await authClient.organization.update({ organizationId: id, data: { name: trimmed } });
    if (failure) {
      toast.error(failure.message || "Failed to update workspace.");
      return setValue(name);
    }
    await queryClient.invalidateQueries({ queryKey: queryKeys.workspace });
    toast.success("Workspace updated.");
  };

  return (
    <div className="flex flex-col gap-1">
      <Input
        id="workspace-name"
        value={value}
        aria-invalid={error ? true : undefined}
        onChange={(event) => setValue(event.target.value)}
        onBlur={save}
        onKeyDown={(event) => {
          if (event.key === "Enter") event.currentTarget.blur();
        }}
      />
      {error && (
        <p role="alert" className="text-sm text-destructive">
          {error}
        </p>
      )}
    </div>
  );
}

/** Addresses are pasted from anywhere; they are saved as one line when the field is left. */
function LocationField({ stored, onSave }: { stored: string; onSave: (location: string) => void }) {
  const [value, setValue] = useState(stored);
  useEffect(() => setValue(stored), [stored]);
  return (
    <textarea
      id="workspace-location"
      rows={2}
      value={value}
      placeholder="123 Main St, Springfield, IL 62701"
      onChange={(event) => setValue(event.target.value)}
      onKeyDown={(event) => {
        if (event.key === "Enter" && !event.shiftKey) {
          event.preventDefault();
          event.currentTarget.blur();
        }
      }}
      onBlur={() => {
        const change = locationChange(value, stored);
        if (change === null) return setValue(stored);
        setValue(change);
        onSave(change);
      }}
      className="w-full resize-none rounded-md border border-border bg-panel px-3 py-2 text-sm outline-none placeholder:text-muted-foreground focus-visible:ring-2 focus-visible:ring-ring"
    />
  );
}

/**
 * The number is saved once an edit is complete (the field is left, or another
 * country is picked), not digit by digit: each save is a request and a notice.
 */
function MainLineNumber({ stored, onSave }: { stored: string; onSave: (value: string) => void }) {
  const [value, setValue] = useState(stored);
  useEffect(() => setValue(stored), [stored]);
  const commit = (next: string) => {
    if (next !== stored) onSave(next);
  };
  return (
    <PhoneInput
      id="workspace-main-line"
      value={value}
      onChange={setValue}
      onCountryChange={commit}
      onBlur={() => commit(value)}
      onKeyDown={(event) => {
        if (event.key === "Enter") event.currentTarget.blur();
      }}
    />
  );
}

function BusinessHoursEditor({ stored, onSave }: { stored: BusinessHours; onSave: (hours: BusinessHours) => void }) {
  const [schedule, setSchedule] = useState<WeeklySchedule>(() => businessHoursToSchedule(stored));
  const storedJson = JSON.stringify(stored);
  const lastSaved = useRef(storedJson);

  // A stored value that changes from elsewhere (another window, a failed save
  // put back) replaces what the editor shows.
  useEffect(() => {
    if (storedJson === lastSaved.current) return;
    lastSaved.current = storedJson;
    setSchedule(businessHoursToSchedule(stored));
  }, [storedJson, stored]);

  return (
    <div className="p-2">
      <WeeklyScheduleEditor
        value={schedule}
        onChange={(next) => {
          setSchedule(next);
          const hours = scheduleToBusinessHours(next);
          lastSaved.current = JSON.stringify(hours);
          onSave(hours);
        }}
      />
    </div>
  );
}
