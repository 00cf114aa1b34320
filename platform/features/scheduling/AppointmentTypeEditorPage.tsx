import { useEffect, useMemo, useRef, useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { Link, useNavigate, useParams, useSearch } from "@tanstack/react-router";
import { Check, Copy, MoreHorizontal } from "lucide-react";
import { env } from "@/app/env";
import { mutations } from "@/app/mutations";
import { failureMessage, toast } from "@/app/notify";
import { queries } from "@/app/queries";
import { queryKeys } from "@/app/query-keys";
import { activeWorkspaceOf } from "@/app/workspace";
import {
  defaultWeeklySchedule,
  rulesToSchedule,
  scheduleProblem,
  scheduleToRules,
  type AvailabilityRule,
  type WeeklySchedule,
} from "@/components/weekly-schedule-editor";
import { QueryErrorState } from "@/components/query-error-state";
import { Button } from "@/components/ui/button";
import { Skeleton } from "@/components/ui/card";
import { cn } from "@/components/ui/cn";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuTrigger,
} from "@/components/ui/dropdown-menu";
import { Tag } from "@/features/channels/parts";
import { useWorkspaceUsers } from "@/features/facets/hooks";
import { useWorkspacePreferences, useWorkspaceTimezone } from "@/features/settings/useWorkspacePreferences";
import { bookingLink, wholeNumber } from "./appointment-types";
import { setTypeStatus } from "./AppointmentTypesPage";
import { BookingPreviewDialog } from "./BookingPreviewDialog";
import { AdvancedTab, AdvisorsTab, AvailabilityTab, DetailsTab, NotificationsTab } from "./EditorTabs";
import {
  formErrors,
  formOf,
  noticeMinutes,
  questionsOf,
  settingsPayload,
  type AppointmentType,
  type EditorForm,
  type Question,
  type StoredQuestion,
} from "./editor-model";
import { QuestionsTab } from "./QuestionsTab";

export const EDITOR_TABS = [
  ["details", "Details"],
  ["advisors", "Advisors"],
  ["availability", "Availability"],
  ["questions", "Questions"],
  ["notifications", "Notifications"],
  ["advanced", "Advanced"],
] as const;
type Tab = (typeof EDITOR_TABS)[number][0];

/** Changed when it differs from the loaded rules' schedule, or when nothing is stored yet but a day is on. */
export function scheduleChanged(schedule: WeeklySchedule, rules: AvailabilityRule[]): boolean {
  if (JSON.stringify(schedule) !== JSON.stringify(rulesToSchedule(rules))) return true;
  return rules.length === 0 && schedule.some((d) => d.enabled);
}

/** "Partially saved (details, availability). Please retry to finish saving." */
export const partialSaveMessage = (steps: string[]) =>
  `Partially saved (${steps.join(", ")}). Please retry to finish saving.`;

export function AppointmentTypeEditorPage() {
  const { appointmentId } = useParams({ strict: false }) as { appointmentId: string };
  const search = useSearch({ strict: false }) as { tab?: Tab };
  const navigate = useNavigate();
  const tab: Tab = search.tab ?? "details";
  const typesQuery = useQuery(queries.appointmentTypes.get());
  const type = ((typesQuery.data ?? []) as AppointmentType[]).find((t) => t.id === appointmentId);
  // A type the list does not hold has no rules or questions to read: asking would only fail.
  const rulesQuery = useQuery({ ...queries.availabilityRules.get(appointmentId), enabled: !!type });
  const questionsQuery = useQuery({ ...queries.appointmentTypeQuestions.get(appointmentId), enabled: !!type });

  if (typesQuery.isPending || (type && (rulesQuery.isPending || questionsQuery.isPending)))
    return (
      <div className="mx-auto flex max-w-4xl flex-col gap-4 p-6">
        <Skeleton className="h-8 w-1/3" />
        <Skeleton className="h-40 w-full" />
      </div>
    );
  // Without the stored rules and questions the editor would offer the defaults and
  // a save would overwrite what is stored.
  const failed = typesQuery.isError
    ? typesQuery
    : type && rulesQuery.isError
      ? rulesQuery
      : type && questionsQuery.isError
        ? questionsQuery
        : null;
  if (failed)
    return (
      <div className="mx-auto flex max-w-4xl flex-col gap-4 p-6">
        <QueryErrorState error={failed.error} onRetry={() => void failed.refetch()} retrying={failed.isFetching} />
      </div>
    );
  if (!type)
    return (
      <div className="mx-auto flex max-w-4xl flex-col gap-3 p-6">
        <h1 className="text-xl font-semibold">Appointment Type</h1>
        <p className="text-sm text-muted-foreground">This appointment type could not be found.</p>
        <Link to="/settings/appointment-types" className="text-sm underline">
          Back to appointment types
        </Link>
      </div>
    );
  return (
    <Editor
      key={type.id}
      type={type}
      rules={(rulesQuery.data ?? []) as AvailabilityRule[]}
      storedQuestions={(questionsQuery.data ?? []) as StoredQuestion[]}
      tab={tab}
      onTab={(next) =>
        void navigate({
          to: "/settings/appointment-types/$appointmentId",
          params: { appointmentId },
          search: { tab: next },
          replace: true,
        })
      }
    />
  );
}

function Editor(props: {
  type: AppointmentType;
  rules: AvailabilityRule[];
  storedQuestions: StoredQuestion[];
  tab: Tab;
  onTab: (tab: Tab) => void;
}) {
  const { type } = props;
  const queryClient = useQueryClient();
  const { data: users = [] } = useWorkspaceUsers();
  const { data: session } = useQuery(queries.session.get());
  const { data: workspaces } = useQuery(queries.workspace.get());
  const workspace = workspaces?.find((w) => w.id === activeWorkspaceOf(session, workspaces));
  const timeZone = useWorkspaceTimezone();
  const { get: preference } = useWorkspacePreferences("effective", { toast: false });
  const timeFormat = preference<string>("timeFormat", "12h") === "24h" ? "24h" : "12h";

  const [baseline, setBaseline] = useState<EditorForm>(() => formOf(type));
  const [form, setForm] = useState<EditorForm>(baseline);
  // Rules and questions are taken once per type, the first time they arrive.
  const loadedSchedule = useRef(props.rules.length > 0 ? rulesToSchedule(props.rules) : defaultWeeklySchedule());
  const [schedule, setSchedule] = useState<WeeklySchedule>(loadedSchedule.current);
  const [questions, setQuestions] = useState<Question[]>(() => questionsOf(props.storedQuestions));
  const [saving, setSaving] = useState(false);
  const [showScheduleProblem, setShowScheduleProblem] = useState(false);
  const [previewing, setPreviewing] = useState(false);
  const [copied, setCopied] = useState(false);
  const [statusBusy, setStatusBusy] = useState(false);

  const errors = formErrors(form);
  const valid = Object.keys(errors).length === 0;
  const formDirty = JSON.stringify(form) !== JSON.stringify(baseline);
  const rulesChanged = scheduleChanged(schedule, props.rules);
  const questionsChanged = JSON.stringify(questions) !== JSON.stringify(questionsOf(props.storedQuestions));
  const canSave = valid && !saving && (formDirty || rulesChanged || questionsChanged);
  const problem = scheduleProblem(schedule);
  const change = (patch: Partial<EditorForm>) => setForm((f) => ({ ...f, ...patch }));

  const link = bookingLink(env.PUBLIC_BOOKING_URL, workspace?.slug, type.slug);

  const reloadAll = () =>
    Promise.all([
      queryClient.invalidateQueries({ queryKey: queryKeys.appointmentTypes.root }),
      queryClient.invalidateQueries({ queryKey: queryKeys.availabilityRules.byAppointmentType(type.id) }),
      queryClient.invalidateQueries({ queryKey: queryKeys.appointmentTypeQuestions.byAppointmentType(type.id) }),
    ]);

  const save = async () => {
    if (!canSave) return;
    // An empty, reversed or overlapping range would be stored as a window nobody can book.
    if (rulesChanged && problem) {
      setShowScheduleProblem(true);
      toast.error(problem);
      props.onTab("availability");
      return;
    }
    setSaving(true);
    const done: string[] = [];
    try {
      await mutations.appointmentTypes.update({ id: type.id, ...settingsPayload(form, type.slug) });
      done.push("details");
      if (rulesChanged) {
        await mutations.availabilityRules.replace({ appointmentTypeId: type.id, rules: scheduleToRules(schedule) });
        done.push("availability");
      }
      if (questionsChanged) {
        await mutations.appointmentTypeQuestions.replace({ appointmentTypeId: type.id, questions });
        done.push("questions");
      }
      await reloadAll();
      loadedSchedule.current = schedule;
      setBaseline(form);
      toast.success("Appointment type updated.");
    } catch (error) {
      await reloadAll();
      if (done.length > 0) toast.error(partialSaveMessage(done));
      else {
        const message = failureMessage(error);
        toast.error(message === "Something went wrong." ? "Failed to update appointment type." : message);
      }
    } finally {
      setSaving(false);
    }
  };

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if ((event.metaKey || event.ctrlKey) && event.key.toLowerCase() === "s") {
        event.preventDefault();
        void save();
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  });

  const copyLink = async () => {
    if (!link) return;
    try {
      await navigator.clipboard.writeText(link);
      toast.success("Link copied to clipboard");
      setCopied(true);
      setTimeout(() => setCopied(false), 2000);
    } catch {
      toast.error("Failed to copy link");
    }
  };

  const previewInputs = useMemo(
    () => ({
      title: form.title,
      description: form.description,
      disableCancelling: form.disableCancelling,
      disableRescheduling: form.disableRescheduling,
      duration: wholeNumber(form.duration) ?? 30,
      maxAdvanceDays: wholeNumber(form.maxAdvanceDays) ?? 60,
      minimumNotice: noticeMinutes(form),
      slotInterval: form.slotInterval,
      schedule,
      questions,
      timeZone,
      workspaceName: workspace?.name ?? "",
      timeFormat: timeFormat as "12h" | "24h",
    }),
    [form, schedule, questions, timeZone, workspace?.name, timeFormat],
  );

  const archived = type.status === "archived";
  return (
    <div className="mx-auto flex max-w-4xl flex-col gap-6 p-6">
      <nav aria-label="Breadcrumbs" className="flex gap-1 text-sm text-muted-foreground">
        <Link to="/settings/profile">Settings</Link>/<Link to="/settings/appointment-types">Appointment Types</Link>/
        <span className="text-foreground">{type.title}</span>
      </nav>
      <header className="flex items-start justify-between gap-4">
        <div>
          <div className="flex items-center gap-2">
            <h1 className="text-xl font-semibold">{type.title}</h1>
            <Tag tone={archived ? "neutral" : "green"}>{archived ? "Archived" : "Active"}</Tag>
          </div>
          <p className="mt-1 text-sm text-muted-foreground">Update scheduling behavior and assignment settings.</p>
        </div>
        <div className="flex items-center gap-2">
          <Button variant="outline" size="sm" onClick={() => setPreviewing(true)}>
            Preview
          </Button>
          <Button size="sm" disabled={!canSave} onClick={() => void save()} title="Save changes">
            Save
          </Button>
          <DropdownMenu>
            <DropdownMenuTrigger asChild>
              <Button variant="ghost" size="icon" aria-label="More actions">
                <MoreHorizontal />
              </Button>
            </DropdownMenuTrigger>
            <DropdownMenuContent align="end">
              <DropdownMenuItem
                disabled={statusBusy}
                onSelect={async () => {
                  setStatusBusy(true);
                  await setTypeStatus(type, !archived, reloadAll);
                  setStatusBusy(false);
                }}
              >
                {archived ? "Unarchive" : "Archive"}
              </DropdownMenuItem>
            </DropdownMenuContent>
          </DropdownMenu>
        </div>
      </header>
      {link && (
        <section aria-label="Booking link" className="flex flex-col gap-1 rounded-lg border border-border bg-panel p-4">
          <h2 className="text-sm font-semibold">Booking link</h2>
          <p className="text-sm text-muted-foreground">
            Share this link with clients to let them book this appointment type.
          </p>
          <div className="flex gap-2">
            <input
              readOnly
              aria-label="Booking link"
              value={link}
              onClick={(e) => e.currentTarget.select()}
              className="h-9 flex-1 rounded-md border border-border bg-muted px-3 text-sm"
            />
            <Button variant="outline" size="icon" aria-label="Copy link" onClick={() => void copyLink()}>
              {copied ? <Check /> : <Copy />}
            </Button>
          </div>
        </section>
      )}
      <div role="tablist" aria-label="Appointment type settings" className="flex gap-1 border-b border-border">
        {EDITOR_TABS.map(([value, label]) => (
          <button
            key={value}
            role="tab"
            type="button"
            aria-selected={props.tab === value}
            onClick={() => props.onTab(value)}
            className={cn(
              "-mb-px border-b-2 px-3 py-2 text-sm",
              props.tab === value ? "border-primary font-medium" : "border-transparent text-muted-foreground",
            )}
          >
            {label}
          </button>
        ))}
      </div>
      <div role="tabpanel">
        {props.tab === "details" && <DetailsTab form={form} errors={errors} change={change} />}
        {props.tab === "advisors" && <AdvisorsTab form={form} errors={errors} change={change} users={users} />}
        {props.tab === "availability" && (
          <AvailabilityTab
            form={form}
            errors={errors}
            change={change}
            schedule={schedule}
            onScheduleChange={setSchedule}
            scheduleError={showScheduleProblem ? problem : null}
            timeFormat={timeFormat}
            timeZone={timeZone}
          />
        )}
        {props.tab === "questions" && <QuestionsTab questions={questions} onChange={setQuestions} />}
        {props.tab === "notifications" && <NotificationsTab form={form} errors={errors} change={change} />}
        {props.tab === "advanced" && <AdvancedTab form={form} errors={errors} change={change} />}
      </div>
      <BookingPreviewDialog open={previewing} onOpenChange={setPreviewing} inputs={previewInputs} />
    </div>
  );
}
