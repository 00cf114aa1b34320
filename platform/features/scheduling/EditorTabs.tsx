// The settings tabs of the appointment-type editor; each edits part of one form.
import { useMemo, useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { Link } from "@tanstack/react-router";
import { X } from "lucide-react";
import { queries } from "@/app/queries";
import { ColorPicker } from "@/components/color-picker/ColorPicker";
import { WeeklyScheduleEditor, type TimeFormat, type WeeklySchedule } from "@/components/weekly-schedule-editor";
import { Button } from "@/components/ui/button";
import { DropdownMenu, DropdownMenuContent, DropdownMenuTrigger } from "@/components/ui/dropdown-menu";
import { Input } from "@/components/ui/input";
import { Select } from "@/components/ui/select";
import { internationalNumber, type EmailDomain, type PhoneNumber } from "@/features/channels/channels";
import type { WorkspaceUser } from "@/features/facets/hooks";
import { timezoneLabel } from "@/features/settings/timezones";
import {
  REMINDER_TIMES,
  advisorCandidates,
  type AssignmentStrategy,
  type EditorForm,
  type FormErrors,
  type NotificationFlag,
} from "./editor-model";
import { Card, Field, TEXTAREA, Toggle } from "./parts";

export interface TabProps {
  form: EditorForm;
  errors: FormErrors;
  change: (patch: Partial<EditorForm>) => void;
}

export function DetailsTab({ form, errors, change }: TabProps) {
  return (
    <div className="flex flex-col gap-4">
      <Card title="General">
        <Field label="Title" htmlFor="type-title" hint="The name shown to customers when booking." error={errors.title}>
          <Input id="type-title" value={form.title} onChange={(e) => change({ title: e.target.value })} />
        </Field>
        <Field label="Color" hint="Calendar color for this appointment type." error={errors.color}>
          <ColorPicker label="Color" value={form.color} onChange={(color) => change({ color })} />
        </Field>
        <Field label="Description" htmlFor="type-description" hint="A short summary of this appointment type.">
          <textarea
            id="type-description"
            rows={3}
            className={TEXTAREA}
            value={form.description}
            onChange={(e) => change({ description: e.target.value })}
          />
        </Field>
      </Card>
      <Card title="Timing">
        <Field
          label="Duration (minutes)"
          htmlFor="type-duration"
          hint="How long each appointment lasts."
          error={errors.duration}
        >
          <Input
            id="type-duration"
            type="number"
            min={1}
            value={form.duration}
            onChange={(e) => change({ duration: e.target.value })}
          />
        </Field>
      </Card>
    </div>
  );
}

export function AdvisorsTab({ form, errors, change, users }: TabProps & { users: WorkspaceUser[] }) {
  const [search, setSearch] = useState("");
  const candidates = useMemo(
    () => advisorCandidates(users, form.advisorWorkspaceUserIds, search),
    [users, form.advisorWorkspaceUserIds, search],
  );
  const byId = new Map(users.map((u) => [u.id, u]));
  return (
    <div className="flex flex-col gap-4">
      <Card title="Who can be booked">
        <Input
          placeholder="Search team members..."
          aria-label="Search team members..."
          value={search}
          onChange={(e) => setSearch(e.target.value)}
        />
        {search.trim() !== "" && (
          <ul className="rounded-md border border-border" aria-label="Team members">
            {candidates.length === 0 ? (
              <li className="px-3 py-2 text-sm text-muted-foreground">No team members found</li>
            ) : (
              candidates.map((u) => (
                <li key={u.id}>
                  <button
                    type="button"
                    className="w-full px-3 py-2 text-left text-sm hover:bg-accent"
                    onClick={() => {
                      change({ advisorWorkspaceUserIds: [...form.advisorWorkspaceUserIds, u.id] });
                      setSearch("");
                    }}
                  >
                    {u.displayName} <span className="text-muted-foreground">{u.email}</span>
                  </button>
                </li>
              ))
            )}
          </ul>
        )}
        {form.advisorWorkspaceUserIds.length === 0 ? (
          <p className="text-sm text-muted-foreground">
            No advisors added yet. Use the search above to add team members.
          </p>
        ) : (
          <ul className="divide-y divide-border" aria-label="Advisors">
            {form.advisorWorkspaceUserIds.map((id) => (
              <li key={id} className="flex items-center justify-between py-2 text-sm">
                <span>
                  {byId.get(id)?.displayName ?? id} <span className="text-muted-foreground">{byId.get(id)?.email}</span>
                </span>
                <Button
                  variant="ghost"
                  size="icon"
                  aria-label={`Remove ${byId.get(id)?.displayName ?? id}`}
                  onClick={() =>
                    change({ advisorWorkspaceUserIds: form.advisorWorkspaceUserIds.filter((other) => other !== id) })
                  }
                >
                  <X />
                </Button>
              </li>
            ))}
          </ul>
        )}
        {errors.advisors && (
          <p role="alert" className="text-xs text-red-600">
            {errors.advisors}
          </p>
        )}
      </Card>
      <Card title="Routing">
        <Field
          label="Assignment strategy"
          htmlFor="assignment-strategy"
          hint="Control how appointments are distributed among advisors."
        >
          <Select
            id="assignment-strategy"
            value={form.assignmentStrategy}
            onValueChange={(value) => change({ assignmentStrategy: value as AssignmentStrategy })}
            options={[
              { value: "first_available", label: "First available" },
              { value: "round_robin", label: "Round robin" },
              { value: "contact_owner", label: "Contact owner" },
            ]}
          />
        </Field>
      </Card>
    </div>
  );
}

const BUFFERS = [
  { value: 0, label: "No buffer" },
  ...[5, 10, 15, 30, 45, 60].map((value) => ({ value, label: `${value} min` })),
];

export function AvailabilityTab({
  form,
  errors,
  change,
  schedule,
  onScheduleChange,
  scheduleError,
  timeFormat,
  timeZone,
}: TabProps & {
  schedule: WeeklySchedule;
  onScheduleChange: (schedule: WeeklySchedule) => void;
  scheduleError: string | null;
  timeFormat: TimeFormat;
  timeZone: string;
}) {
  return (
    <div className="flex flex-col gap-4">
      <Card
        title="Schedule"
        description="Set the hours you're available for this appointment type. Toggle days on or off and adjust time windows as needed."
        footer={
          <p className="text-xs text-muted-foreground">
            Times shown in your workspace timezone <span className="font-medium">{timezoneLabel(timeZone)}</span>
          </p>
        }
      >
        <WeeklyScheduleEditor value={schedule} onChange={onScheduleChange} timeFormat={timeFormat} />
        {scheduleError && (
          <p role="alert" className="text-sm text-red-600">
            {scheduleError}
          </p>
        )}
      </Card>
      <Card title="Buffers">
        {(
          [
            ["bufferBefore", "Before event", "Free time before each appointment."],
            ["bufferAfter", "After event", "Free time after each appointment."],
          ] as const
        ).map(([key, label, hint]) => (
          <Field key={key} label={label} htmlFor={key} hint={hint}>
            <Select
              id={key}
              value={String(form[key])}
              onValueChange={(value) => change({ [key]: Number(value) })}
              options={BUFFERS.map((b) => ({ value: String(b.value), label: b.label }))}
            />
          </Field>
        ))}
      </Card>
      <Card title="Scheduling window">
        <Field
          label="Minimum notice"
          htmlFor="minimum-notice"
          hint="How far in advance a customer must book."
          error={errors.minimumNotice}
        >
          <div className="flex gap-2">
            <Input
              id="minimum-notice"
              type="number"
              min={0}
              value={form.minimumNoticeValue}
              onChange={(e) => change({ minimumNoticeValue: e.target.value })}
            />
            <Select
              aria-label="Minimum notice unit"
              value={form.minimumNoticeUnit}
              onValueChange={(value) => change({ minimumNoticeUnit: value as EditorForm["minimumNoticeUnit"] })}
              options={[
                { value: "minutes", label: "Minutes" },
                { value: "hours", label: "Hours" },
                { value: "days", label: "Days" },
              ]}
            />
          </div>
        </Field>
        <Field
          label="Max advance days"
          htmlFor="max-advance-days"
          hint="How far into the future appointments can be booked."
          error={errors.maxAdvanceDays}
        >
          <Input
            id="max-advance-days"
            type="number"
            min={0}
            step={1}
            value={form.maxAdvanceDays}
            onChange={(e) => change({ maxAdvanceDays: e.target.value })}
          />
        </Field>
        <Field
          label="Time-slot intervals"
          htmlFor="slot-interval"
          hint="How often time slots are offered to customers."
        >
          <Select
            id="slot-interval"
            value={form.slotInterval === null ? "" : String(form.slotInterval)}
            onValueChange={(value) => change({ slotInterval: value === "" ? null : Number(value) })}
            options={[
              { value: "", label: "Use event length" },
              { value: "15", label: "15 min" },
              { value: "30", label: "30 min" },
            ]}
          />
        </Field>
      </Card>
    </div>
  );
}

/** Numbers that can text, are the workspace's, and are kept for appointment reminders. */
export const qualifyingNumbers = (numbers: PhoneNumber[]) =>
  numbers.filter((n) => n.capabilities?.sms && n.status === "assigned" && n.reservedForAppointmentReminders);
export const qualifyingDomains = (domains: EmailDomain[]) =>
  domains.filter((d) => d.status === "verified" && d.dkimStatus === "success");

const ROWS = [
  ["confirmation", "Booking confirmation", "Sent when a booking is confirmed."],
  ["reminder", "Reminder", "Sent before the appointment as a reminder."],
  ["cancellation", "Cancellation", "Sent when an appointment is cancelled."],
] as const;

export function NotificationsTab({ form, change }: TabProps) {
  const numbersQuery = useQuery(queries.channelPhoneNumbers.get());
  const domainsQuery = useQuery(queries.channelEmailDomains.get());
  // A number or domain chosen earlier stays listed even once it no longer qualifies,
  // so the picker shows what a save keeps instead of "None".
  const allNumbers = (numbersQuery.data ?? []) as PhoneNumber[];
  const allDomains = (domainsQuery.data ?? []) as EmailDomain[];
  const numbers = allNumbers.filter((n) => qualifyingNumbers([n]).length > 0 || n.id === form.phoneNumberId);
  const domains = allDomains.filter((d) => qualifyingDomains([d]).length > 0 || d.id === form.emailDomainId);
  const domain = domains.find((d) => d.id === form.emailDomainId);
  const settings = form.notificationSettings;
  const setFlag = (flag: NotificationFlag, on: boolean) =>
    change({ notificationSettings: { ...settings, [flag]: on } });
  const phoneOff = !form.phoneNumberId;
  const emailBlock = !form.emailDomainId
    ? "Select an email domain above to enable email"
    : !form.emailFromAddress.trim()
      ? "Set a from address above to enable email"
      : null;
  const reminderOn = settings.reminderEmail || settings.reminderSms || settings.reminderCall;
  const times = [...settings.reminderTimes].sort((a, b) => a - b);
  const setTimes = (next: number[]) => change({ notificationSettings: { ...settings, reminderTimes: next } });

  return (
    <div className="flex flex-col gap-4">
      <Card title="Channels">
        <Field label="Phone number" htmlFor="phone-number" hint="Phone number for calls and SMS notifications.">
          {numbers.length === 0 && !form.phoneNumberId ? (
            <p className="text-sm text-muted-foreground">
              No phone numbers reserved for appointment reminders{" "}
              <Link to="/settings/channels" className="underline">
                Reserve a phone number
              </Link>
            </p>
          ) : (
            <Select
              id="phone-number"
              value={form.phoneNumberId ?? ""}
              onValueChange={(value) => change({ phoneNumberId: value || null })}
              options={[
                { value: "", label: "None" },
                ...numbers.map((n) => ({ value: n.id, label: internationalNumber(n.phoneNumber) })),
              ]}
            />
          )}
        </Field>
        <Field label="Email domain" htmlFor="email-domain" hint="Domain used to send email notifications.">
          {domains.length === 0 && !form.emailDomainId ? (
            <p className="text-sm text-muted-foreground">
              No email domains available{" "}
              <Link to="/settings/channels" className="underline">
                Add email domain
              </Link>
            </p>
          ) : (
            <Select
              id="email-domain"
              value={form.emailDomainId ?? ""}
              onValueChange={(value) =>
                change(value ? { emailDomainId: value } : { emailDomainId: null, emailFromAddress: "" })
              }
              options={[{ value: "", label: "None" }, ...domains.map((d) => ({ value: d.id, label: d.domain }))]}
            />
          )}
        </Field>
        {form.emailDomainId && (
          <Field label="From address" htmlFor="from-address" hint="Emails will be sent from this address.">
            <div className="flex items-center gap-2">
              <Input
                id="from-address"
                placeholder="notifications"
                value={form.emailFromAddress}
                onChange={(e) => change({ emailFromAddress: e.target.value })}
              />
              <span className="text-sm text-muted-foreground">@{domain?.domain ?? ""}</span>
            </div>
          </Field>
        )}
      </Card>
      <Card title="Appointment notifications">
        <table className="w-full text-sm">
          <thead>
            <tr className="text-left text-muted-foreground">
              <th />
              <th className="font-medium">Email</th>
              <th className="font-medium">SMS</th>
              <th className="font-medium">Call</th>
            </tr>
          </thead>
          <tbody>
            {ROWS.map(([key, label, hint]) => (
              <tr key={key} className="border-t border-border">
                <td className="py-2">
                  <div className="font-medium">{label}</div>
                  <div className="text-xs text-muted-foreground">{hint}</div>
                </td>
                <td>
                  <Toggle
                    label={`${label} by email`}
                    checked={settings[`${key}Email`]}
                    disabled={!!emailBlock}
                    title={emailBlock ?? undefined}
                    onChange={(on) => setFlag(`${key}Email`, on)}
                  />
                </td>
                <td>
                  <Toggle
                    label={`${label} by SMS`}
                    checked={settings[`${key}Sms`]}
                    disabled={phoneOff}
                    title={phoneOff ? "Select a phone number above to enable SMS" : undefined}
                    onChange={(on) => setFlag(`${key}Sms`, on)}
                  />
                </td>
                <td>
                  <Toggle
                    label={`${label} by call`}
                    checked={settings[`${key}Call`]}
                    disabled={phoneOff}
                    title={phoneOff ? "Select a phone number above to enable calls" : undefined}
                    onChange={(on) => setFlag(`${key}Call`, on)}
                  />
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      </Card>
      {reminderOn && (
        <Card title="Reminder times" description="When to send reminder notifications before the appointment.">
          <div className="flex flex-wrap items-center gap-2">
            {times.map((t) => (
              <span key={t} className="flex items-center gap-1 rounded-full bg-muted px-2 py-0.5 text-xs">
                {REMINDER_TIMES.find((r) => r.value === t)?.label ?? `${t} minutes`}
                <button
                  type="button"
                  aria-label={`Remove ${REMINDER_TIMES.find((r) => r.value === t)?.label ?? t}`}
                  onClick={() => setTimes(times.filter((other) => other !== t))}
                >
                  <X className="size-3" />
                </button>
              </span>
            ))}
            <DropdownMenu>
              <DropdownMenuTrigger asChild>
                <Button variant="outline" size="sm">
                  Select times
                </Button>
              </DropdownMenuTrigger>
              <DropdownMenuContent align="start">
                {REMINDER_TIMES.map((r) => (
                  <label key={r.value} className="flex items-center gap-2 px-2 py-1 text-sm">
                    <input
                      type="checkbox"
                      checked={times.includes(r.value)}
                      onChange={(e) =>
                        setTimes(e.target.checked ? [...times, r.value] : times.filter((t) => t !== r.value))
                      }
                    />
                    {r.label}
                  </label>
                ))}
              </DropdownMenuContent>
            </DropdownMenu>
          </div>
        </Card>
      )}
    </div>
  );
}

export function AdvancedTab({ form, change }: TabProps) {
  const rows = [
    ["requiresConfirmation", "Requires confirmation", "Bookings must be manually confirmed before they are scheduled."],
    ["disableCancelling", "Disable cancelling", "Prevent bookers from cancelling their appointments."],
    ["disableRescheduling", "Disable rescheduling", "Prevent bookers from rescheduling their appointments."],
  ] as const;
  return (
    <Card title="Booking policy">
      {rows.map(([key, label, hint]) => (
        <div key={key} className="flex items-center justify-between gap-4">
          <div>
            <div className="text-sm font-medium">{label}</div>
            <div className="text-xs text-muted-foreground">{hint}</div>
          </div>
          <Toggle label={label} checked={form[key]} onChange={(on) => change({ [key]: on })} />
        </div>
      ))}
    </Card>
  );
}
