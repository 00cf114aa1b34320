import { useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { Link, useNavigate, useParams } from "@tanstack/react-router";
import { ChevronRight, Globe, MoreHorizontal, Plus } from "lucide-react";
import { Slider } from "radix-ui";
import { mutations } from "@/app/mutations";
import { failureMessage, toast } from "@/app/notify";
import { queries } from "@/app/queries";
import { queryKeys } from "@/app/query-keys";
import { ColorIconPicker } from "@/components/color-picker/ColorIconPicker";
import { PhoneInput } from "@/components/phone-input/PhoneInput";
import { QueryErrorState } from "@/components/query-error-state";
import { Button } from "@/components/ui/button";
import { Badge } from "@/components/ui/card";
import { ConfirmDialog } from "@/components/ui/confirm-dialog";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuTrigger,
} from "@/components/ui/dropdown-menu";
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
import { INBOX_JOBS } from "@/features/agents/agent-settings";
import type { EmailDomain, PhoneNumber } from "@/features/channels/channels";
import { describeTimezone } from "@/features/settings/timezones";
import { useWorkspaceTimezone } from "@/features/settings/useWorkspacePreferences";
import { AddInboxMemberDialog, memberCandidates } from "./AddInboxMemberDialog";
import { AddReceivingChannelDialog } from "./AddReceivingChannelDialog";
import { ChannelRow, NoChannels } from "./ChannelRow";
import { EditChannelDialog } from "./EditChannelDialog";
import { INBOX_ICONS } from "./InboxIcon";
import {
  ASSIGNMENT_STRATEGIES,
  DEFAULT_FAILED_TRANSFER_SMS,
  NO_PENDING,
  UNTITLED_INBOX,
  applyReceiverAction,
  canEditInbox,
  hasPending,
  offerableNumbers,
  receiverState,
  trafficCaptions,
  viewerInboxRole,
  type Agent,
  type Inbox,
  type InboxMember,
  type PendingReceivers,
  type Receiver,
  type WorkspaceUser,
} from "./inboxes";
import { MemberList } from "./MembersSection";
import {
  formChanged,
  initialForm,
  needsForwardingNumber,
  rebaseForm,
  saveSettings,
  type InboxSettingsForm,
} from "./settings-form";

function Section(props: { title: string; description: string; action?: ReactNode; children: ReactNode }) {
  return (
    <section aria-label={props.title} className="flex flex-col gap-3">
      <div className="flex items-end justify-between gap-3">
        <div>
          <h2 className="text-sm font-semibold">{props.title}</h2>
          <p className="text-sm text-muted-foreground">{props.description}</p>
        </div>
        {props.action}
      </div>
      <div className="divide-y divide-border rounded-lg border border-border bg-panel">{props.children}</div>
    </section>
  );
}

function Row(props: { label: string; description: string; htmlFor?: string; children: ReactNode; wide?: boolean }) {
  return (
    <div
      className={
        props.wide
          ? "flex flex-col gap-3 px-4 py-3"
          : "flex flex-col gap-3 px-4 py-3 sm:flex-row sm:items-center sm:justify-between"
      }
    >
      <div className="min-w-0">
        <label htmlFor={props.htmlFor} className="text-sm font-medium">
          {props.label}
        </label>
        <p className="text-sm text-muted-foreground">{props.description}</p>
      </div>
      {props.children}
    </div>
  );
}

function Toggle(props: {
  id: string;
  checked: boolean;
  onChange: (on: boolean) => void;
  disabled?: boolean;
  label: string;
}) {
  return (
    <Switch
      id={props.id}
      aria-label={props.label}
      checked={props.checked}
      disabled={props.disabled}
      onCheckedChange={props.onChange}
    />
  );
}

export function InboxSettingsPage() {
  const { inboxId } = useParams({ strict: false }) as { inboxId: string };
  const inboxQuery = useQuery(queries.inboxes.detail(inboxId));
  const inbox = inboxQuery.data as Inbox | null | undefined;
  const agentQuery = useQuery({ ...queries.agents.detail(inbox?.agentId ?? ""), enabled: !!inbox?.agentId });
  if (inboxQuery.isError) return <QueryErrorState error={inboxQuery.error} onRetry={() => void inboxQuery.refetch()} />;
  if (inboxQuery.isSuccess && !inbox) return <p className="p-6 text-sm text-muted-foreground">Inbox not found.</p>;
  if (agentQuery.isError) return <QueryErrorState error={agentQuery.error} onRetry={() => void agentQuery.refetch()} />;
  if (!inbox || !agentQuery.data) return <p className="p-6 text-sm text-muted-foreground">Loading…</p>;
  return <SettingsForm inbox={inbox} agent={agentQuery.data as Agent} />;
}

function SettingsForm({ inbox, agent }: { inbox: Inbox; agent: Agent }) {
  const queryClient = useQueryClient();
  const navigate = useNavigate();
  const timeZone = useWorkspaceTimezone();
  const receivers = (useQuery(queries.inboxes.receivers(inbox.id)).data ?? []) as Receiver[];
  const members = (useQuery(queries.inboxes.members(inbox.id)).data ?? []) as InboxMember[];
  const workspaceUsers = (useQuery(queries.workspaceUsers.get()).data ?? []) as WorkspaceUser[];
  const session = useQuery(queries.session.get()).data as { user?: { id?: string } } | null | undefined;
  const numbers = (useQuery(queries.channelPhoneNumbers.get()).data ?? []) as PhoneNumber[];
  const domains = (useQuery(queries.channelEmailDomains.get()).data ?? []) as EmailDomain[];
  const role = viewerInboxRole(members, workspaceUsers, session?.user?.id);
  const editable = canEditInbox(role);
  const locked = !editable;

  const loaded = useMemo(() => initialForm(inbox, agent), [inbox, agent]);
  const [base, setBase] = useState(loaded);
  const [form, setForm] = useState(loaded);
  const [schedule, setSchedule] = useState<WeeklySchedule>(() => businessHoursToSchedule(loaded.businessHours));
  const seen = useRef({ base: loaded, form: loaded });
  seen.current.form = form;
  // New data resets the form, but never over what the user changed and has not saved.
  useEffect(() => {
    const previous = seen.current.base;
    if (previous === loaded) return;
    const current = seen.current.form;
    seen.current.base = loaded;
    setBase(loaded);
    setForm(rebaseForm(previous, current, loaded));
    if (JSON.stringify(previous.businessHours) === JSON.stringify(current.businessHours))
      setSchedule(businessHoursToSchedule(loaded.businessHours));
  }, [loaded]);

  const [pending, setPending] = useState<PendingReceivers>(NO_PENDING);
  const [saving, setSaving] = useState(false);
  const [adding, setAdding] = useState(false);
  const [editing, setEditing] = useState<Receiver | null>(null);
  const [confirmArchive, setConfirmArchive] = useState<string | null>(null);
  const [addingMember, setAddingMember] = useState(false);
  const [archivingInbox, setArchivingInbox] = useState(false);
  const [unarchiving, setUnarchiving] = useState(false);

  const set = <K extends keyof InboxSettingsForm>(key: K, value: InboxSettingsForm[K]) =>
    setForm((f) => ({ ...f, [key]: value }));
  const dirty = formChanged(base, form) || hasPending(pending);
  const saveDisabled = !dirty || !editable || saving || needsForwardingNumber(form);
  const name = inbox.name || UNTITLED_INBOX;

  const discard = () => {
    setForm(base);
    setPending(NO_PENDING);
    setSchedule(businessHoursToSchedule(base.businessHours));
  };

  const save = async () => {
    if (needsForwardingNumber(form)) {
      toast.error("A forwarding number is required when agent handling is below 100%.");
      return;
    }
    setSaving(true);
    try {
      const outcome = await saveSettings(base, form, pending, {
        updateInbox: (body) => mutations.inboxes.update({ id: inbox.id, ...body }),
        updateAgent: (body) => mutations.agents.update({ id: agent.id, ...body }),
        addReceiver: (body) => mutations.inboxes.receivers.create({ inboxId: inbox.id, ...body }),
        archiveReceiver: (receiverId) => mutations.inboxes.receivers.archive({ inboxId: inbox.id, receiverId }),
        unarchiveReceiver: (receiverId) => mutations.inboxes.receivers.unarchive({ inboxId: inbox.id, receiverId }),
      });
      setPending(outcome.pending);
      if (outcome.failed) {
        const message = failureMessage(outcome.error);
        toast.error(message === "Something went wrong." ? "Failed to save changes." : message);
        if (outcome.inboxFailed) toast.error("Failed to save changes.");
        if (outcome.agentFailed) toast.error("Failed to save agent changes.");
      } else {
        toast.success("Settings saved.");
      }
      await Promise.all([
        queryClient.invalidateQueries({ queryKey: queryKeys.inboxes.receivers(inbox.id) }),
        queryClient.invalidateQueries({ queryKey: queryKeys.inboxes.detail(inbox.id) }),
        queryClient.invalidateQueries({ queryKey: ["inboxes", {}] }),
        queryClient.invalidateQueries({ queryKey: queryKeys.agents.detail(agent.id) }),
      ]);
    } finally {
      setSaving(false);
    }
  };

  const archiveInbox = async () => {
    try {
      await mutations.inboxes.archive(inbox.id);
      toast.success("Inbox archived.");
      await queryClient.invalidateQueries({ queryKey: queryKeys.inboxes.root });
      await navigate({ to: "/inboxes" });
    } catch {
      toast.error("Failed to archive inbox.");
    }
  };
  const unarchiveInbox = async () => {
    setUnarchiving(true);
    try {
      await mutations.inboxes.unarchive(inbox.id);
      toast.success("Inbox unarchived.");
      await Promise.all([
        queryClient.invalidateQueries({ queryKey: queryKeys.inboxes.detail(inbox.id) }),
        queryClient.invalidateQueries({ queryKey: ["inboxes", {}] }),
      ]);
    } catch {
      toast.error("Failed to unarchive inbox.");
    } finally {
      setUnarchiving(false);
    }
  };

  const listed = receivers.filter((r) => r.status !== "archived");
  const captions = trafficCaptions(form.agentTrafficPercent);
  const hoursOn = hasRanges(form.businessHours);

  return (
    <div className="flex h-full min-h-0 flex-col">
      <header className="flex h-12 shrink-0 items-center gap-2 border-b border-border px-4">
        <nav aria-label="Breadcrumb" className="flex min-w-0 items-center gap-1 text-sm">
          <span className="text-muted-foreground">Inboxes</span>
          <ChevronRight className="size-4 shrink-0 text-muted-foreground" aria-hidden />
          <Link
            to="/inboxes/$inboxId"
            params={{ inboxId: inbox.id }}
            className="truncate text-muted-foreground hover:text-foreground"
          >
            {name}
          </Link>
          <ChevronRight className="size-4 shrink-0 text-muted-foreground" aria-hidden />
          <span className="font-medium" aria-current="page">
            Settings
          </span>
        </nav>
        <div className="ml-auto flex items-center gap-2">
          {editable && dirty && (
            <Button variant="outline" size="sm" onClick={discard} disabled={saving}>
              Discard
            </Button>
          )}
          <Button size="sm" disabled={saveDisabled} onClick={() => void save()}>
            {saving ? "Saving..." : "Save"}
          </Button>
        </div>
      </header>
      <div className="min-h-0 flex-1 overflow-y-auto">
        <div className="mx-auto flex max-w-3xl flex-col gap-8 p-6">
          {locked && (
            <p
              role="status"
              className="rounded-md border border-amber-500/40 bg-amber-500/10 px-4 py-3 text-sm text-amber-800 dark:text-amber-300"
            >
              You don't have permission to edit this inbox.
            </p>
          )}

          <Section title="General" description="Basic inbox information">
            <Row label="Name & icon" description="Choose an icon and name for this inbox" htmlFor="inbox-name">
              <div className="flex items-center gap-2">
                <ColorIconPicker
                  label="Inbox icon"
                  color={form.iconColor}
                  icon={form.iconName}
                  icons={INBOX_ICONS}
                  disabled={locked}
                  onChange={(v) => setForm((f) => ({ ...f, iconColor: v.color, iconName: v.icon }))}
                />
                <Input
                  id="inbox-name"
                  placeholder="Name"
                  className="w-64"
                  disabled={locked}
                  value={form.name}
                  onChange={(e) => set("name", e.target.value)}
                />
              </div>
            </Row>
          </Section>

          <Section
            title="Channels"
            description="Phone numbers and email addresses where customers can reach you"
            action={
              editable && (
                <Button size="sm" variant="outline" onClick={() => setAdding(true)}>
                  <Plus className="size-4" /> Add
                </Button>
              )
            }
          >
            {listed.length === 0 && pending.additions.length === 0 && (
              <NoChannels onAdd={editable ? () => setAdding(true) : undefined} />
            )}
            {listed.map((receiver) => {
              const state = receiverState(receiver, pending);
              return (
                <ChannelRow
                  key={receiver.id}
                  type={receiver.type}
                  phoneNumberId={receiver.channelPhoneNumberId}
                  emailAddress={receiver.emailAddress}
                  preference={receiver.channelPreference}
                  numbers={numbers}
                  badges={
                    state.archivingBadge && (
                      <Badge className="bg-amber-500/15 text-amber-700 dark:text-amber-400">Archiving</Badge>
                    )
                  }
                  actions={
                    editable && (
                      <DropdownMenu>
                        <DropdownMenuTrigger asChild>
                          <Button variant="ghost" size="icon" aria-label="Channel menu">
                            <MoreHorizontal />
                          </Button>
                        </DropdownMenuTrigger>
                        <DropdownMenuContent align="end">
                          {state.canEdit && (
                            <DropdownMenuItem onSelect={() => setEditing(receiver)}>Edit</DropdownMenuItem>
                          )}
                          <DropdownMenuItem
                            onSelect={() =>
                              state.action === "archive"
                                ? setConfirmArchive(receiver.id)
                                : setPending((p) => applyReceiverAction(p, receiver.id, state.action))
                            }
                          >
                            {state.actionLabel}
                          </DropdownMenuItem>
                        </DropdownMenuContent>
                      </DropdownMenu>
                    )
                  }
                />
              );
            })}
            {pending.additions.map((addition, index) => (
              <ChannelRow
                key={`new-${index}`}
                pendingNew
                type={addition.type}
                phoneNumberId={addition.type === "phone" ? addition.channelPhoneNumberId : null}
                emailAddress={addition.type === "email" ? addition.emailAddress : null}
                preference={addition.type === "phone" ? addition.channelPreference : null}
                numbers={numbers}
                badges={<Badge className="bg-blue-500/15 text-blue-700 dark:text-blue-400">New</Badge>}
              />
            ))}
          </Section>

          <Section title="Agent instructions" description="Customize how the agent communicates with contacts">
            <div className="p-4">
              <textarea
                aria-label="Agent instructions"
                rows={5}
                disabled={locked}
                value={form.prompt}
                onChange={(e) => set("prompt", e.target.value)}
                placeholder="Describe the agent's goal, e.g. 'Handle inbound support requests and book follow-up calls when needed.'"
                className="w-full rounded-md border border-border bg-panel px-3 py-2 text-sm disabled:opacity-50"
              />
            </div>
          </Section>

          <Section title="Agent settings" description="Control how the agent handles inbound conversations">
            <Row label="Traffic" description="Percentage of conversations automatically handled by the AI agent" wide>
              <div className="flex flex-col gap-2">
                <div className="flex items-center gap-3">
                  <Slider.Root
                    aria-label="Traffic"
                    className="relative flex h-5 flex-1 touch-none items-center select-none"
                    min={0}
                    max={100}
                    step={5}
                    disabled={locked}
                    value={[form.agentTrafficPercent]}
                    onValueChange={([v]) => set("agentTrafficPercent", v ?? 100)}
                  >
                    <Slider.Track className="relative h-1.5 grow rounded-full bg-muted">
                      <Slider.Range className="absolute h-full rounded-full bg-primary" />
                    </Slider.Track>
                    <Slider.Thumb
                      aria-label="Traffic"
                      className="block size-4 rounded-full border border-border bg-background shadow"
                    />
                  </Slider.Root>
                  <output aria-label="Traffic" className="w-12 text-right text-sm font-medium">
                    {form.agentTrafficPercent}%
                  </output>
                </div>
                <div className="flex justify-between text-xs text-muted-foreground">
                  <span>{captions.humans}</span>
                  <span>{captions.agent}</span>
                </div>
              </div>
            </Row>
            <Row
              label="Forwarding number"
              description="Calls will be forwarded here during handoffs or when the agent doesn't pick up"
              htmlFor="inbox-forwarding"
            >
              <PhoneInput
                id="inbox-forwarding"
                aria-label="Forwarding number"
                disabled={locked}
                value={form.humanForwardingPhone}
                invalid={needsForwardingNumber(form)}
                onChange={(v) => set("humanForwardingPhone", v)}
                className="w-72"
              />
            </Row>
            <Row
              label="Failed transfer SMS"
              description="Auto-send SMS when a call transfer fails (no answer, busy, rejected)"
              wide
            >
              <Toggle
                id="inbox-failed-transfer"
                label="Failed transfer SMS"
                checked={form.failedTransferAutoReply}
                disabled={locked}
                onChange={(on) => set("failedTransferAutoReply", on)}
              />
              {form.failedTransferAutoReply && (
                <div className="flex flex-col gap-1">
                  <textarea
                    aria-label="Failed transfer SMS message"
                    rows={2}
                    disabled={locked}
                    value={form.failedTransferSmsMessage}
                    placeholder={DEFAULT_FAILED_TRANSFER_SMS}
                    onChange={(e) => set("failedTransferSmsMessage", e.target.value)}
                    className="w-full rounded-md border border-border bg-panel px-3 py-2 text-sm disabled:opacity-50"
                  />
                  <p className="text-xs text-muted-foreground">Leave empty to use the default message</p>
                </div>
              )}
            </Row>
            <Row label="Availability" description="Agent only responds during these hours" wide>
              <Toggle
                id="inbox-availability"
                label="Availability"
                checked={hoursOn}
                disabled={locked}
                onChange={(on) => set("businessHours", on ? scheduleToBusinessHours(schedule) : null)}
              />
              {hoursOn && (
                <>
                  <WeeklyScheduleEditor
                    value={schedule}
                    disabled={locked}
                    onChange={(next) => {
                      setSchedule(next);
                      set("businessHours", scheduleToBusinessHours(next));
                    }}
                  />
                  <p className="flex items-center gap-1.5 text-xs text-muted-foreground">
                    <Globe className="size-3.5" />
                    Times shown in your workspace timezone
                    <span className="font-medium">{describeTimezone(timeZone)}</span>
                  </p>
                </>
              )}
            </Row>
          </Section>

          <Section title="Agent jobs" description="Tasks the agent can perform on your behalf">
            <JobsEditor
              jobs={INBOX_JOBS}
              disabled={locked}
              enabledJobs={form.enabledJobs}
              allowedAppointmentTypeIds={form.allowedAppointmentTypeIds}
              onEnabledJobsChange={(jobs) => set("enabledJobs", jobs)}
              onAllowedAppointmentTypeIdsChange={(ids) => set("allowedAppointmentTypeIds", ids)}
            />
          </Section>

          <Section
            title="Members"
            description="Manage the team members who handle conversations on this inbox"
            action={
              editable && (
                <Button size="sm" variant="outline" onClick={() => setAddingMember(true)}>
                  <Plus className="size-4" /> Add
                </Button>
              )
            }
          >
            <MemberList inboxId={inbox.id} members={members} canManage={editable} />
            <Row
              label="Assignment strategy"
              description="How tasks/conversations are distributed to team members"
              htmlFor="inbox-strategy"
            >
              <Select
                id="inbox-strategy"
                disabled={locked}
                value={form.assignmentStrategy}
                placeholder="Select strategy"
                onValueChange={(value) => set("assignmentStrategy", value)}
                options={ASSIGNMENT_STRATEGIES}
                className="w-56"
              />
            </Row>
          </Section>

          {role === "owner" && (
            <Section title="Danger zone" description="Irreversible and destructive actions">
              {inbox.status === "archived" ? (
                <Row
                  label="Unarchive this inbox"
                  description="Restore this inbox to active status. The agent will resume handling messages."
                >
                  <Button variant="outline" disabled={unarchiving} onClick={() => void unarchiveInbox()}>
                    {unarchiving ? "Unarchiving..." : "Unarchive"}
                  </Button>
                </Row>
              ) : (
                <Row
                  label="Archive this inbox"
                  description="The agent will stop handling messages and the inbox will be marked as archived."
                >
                  <Button variant="destructive" onClick={() => setArchivingInbox(true)}>
                    Archive
                  </Button>
                </Row>
              )}
            </Section>
          )}
        </div>
      </div>

      <AddReceivingChannelDialog
        open={adding}
        onOpenChange={setAdding}
        phoneNumbers={offerableNumbers(numbers, {
          assignedOnly: false,
          exclude: pending.additions.flatMap((a) => (a.type === "phone" ? [a.channelPhoneNumberId] : [])),
        })}
        domains={domains.filter((d) => d.status === "verified")}
        onAdd={(receiver) => setPending((p) => ({ ...p, additions: [...p.additions, receiver] }))}
      />
      <EditChannelDialog inboxId={inbox.id} receiver={editing} onOpenChange={(open) => !open && setEditing(null)} />
      <ConfirmDialog
        open={confirmArchive !== null}
        onOpenChange={(open) => !open && setConfirmArchive(null)}
        title="Archive Channel"
        description="Are you sure you want to archive this channel? It will stop receiving messages after a 7-day archiving period."
        confirmLabel="Archive"
        busyLabel="Archive"
        onConfirm={async () => {
          if (confirmArchive) setPending((p) => applyReceiverAction(p, confirmArchive, "archive"));
        }}
      />
      <AddInboxMemberDialog
        inboxId={inbox.id}
        open={addingMember}
        onOpenChange={setAddingMember}
        candidates={memberCandidates(workspaceUsers, members)}
        canGrantOwner={role === "owner"}
      />
      <ConfirmDialog
        open={archivingInbox}
        onOpenChange={setArchivingInbox}
        title="Archive Inbox"
        description="Are you sure you want to archive this inbox? It will be marked as archived and the agent will stop handling messages."
        confirmLabel="Archive"
        busyLabel="Archiving..."
        onConfirm={archiveInbox}
      />
    </div>
  );
}
