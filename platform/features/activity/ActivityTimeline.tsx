import { useQuery, useQueryClient } from "@tanstack/react-query";
import { Link } from "@tanstack/react-router";
import {
  ArrowRightLeft,
  Bot,
  CalendarDays,
  ChevronDown,
  CircleCheck,
  Mail,
  MessageSquare,
  Pencil,
  Phone,
  Plus,
  Send,
  StickyNote,
  Trash2,
  User,
  type LucideIcon,
} from "lucide-react";
import { useEffect, useState } from "react";
import { cn } from "@/components/ui/cn";
import { queries } from "@/app/queries";
import { queryKeys } from "@/app/query-keys";
import { formatRelative } from "@/features/settings/formatting";
import { FacetValueDisplay } from "@/components/facet-value/FacetValueDisplay";
import { CallCard } from "@/features/conversations/CallCard";
import { callHasMedia, type CallMessage } from "@/features/conversations/conversations";
import { useFacetDefinitions } from "@/features/facets/hooks";
import {
  activitySentence,
  changeSentence,
  changesOf,
  changeValueText,
  definitionOfChange,
  storedValueOfChange,
  type Change,
  groupActivities,
  iconKindOf,
  type Activity,
  type ActivityGroup,
  type ActivityIconKind,
  type Piece,
} from "./activity";
import { NoteComposer } from "./NoteComposer";

const ICONS: Record<ActivityIconKind, LucideIcon> = {
  note: StickyNote,
  email: Mail,
  sms: MessageSquare,
  call: Phone,
  ai: Bot,
  stage: ArrowRightLeft,
  edit: Pencil,
  person: User,
  calendar: CalendarDays,
  outbound: Send,
  "outbound-done": CircleCheck,
  created: Plus,
  deleted: Trash2,
};

/** What happened to a record, newest first, with a note composer on top. */
export function ActivityTimeline({
  entityType,
  entityId,
  showNoteComposer = true,
}: {
  entityType: string;
  entityId: string;
  showNoteComposer?: boolean;
}) {
  const queryClient = useQueryClient();
  const feed = useQuery(queries.activities.byEntity(entityType, entityId));
  useReloadWhenRecordChanges(entityId, entityType);
  const items = itemsOf(feed.data);
  return (
    <section className="flex flex-col gap-3" aria-label="Activity">
      {showNoteComposer && (
        <NoteComposer
          entityType={entityType}
          entityId={entityId}
          onSaved={() =>
            queryClient.invalidateQueries({ queryKey: queryKeys.activities.byEntity(entityType, entityId) })
          }
        />
      )}
      <h3 className="text-sm font-semibold">Activity</h3>
      {feed.isPending ? (
        <p className="text-sm text-muted-foreground">Loading activity...</p>
      ) : items.length === 0 ? (
        <p className="text-sm text-muted-foreground">No activity yet.</p>
      ) : (
        <ol className="flex flex-col" aria-label="Activity feed">
          {groupActivities(items).map((group, i, all) => (
            <GroupRow key={group.activities[0].id} group={group} feedType={entityType} last={i === all.length - 1} />
          ))}
        </ol>
      )}
    </section>
  );
}

/**
 * Edits of the record elsewhere on the screen (its properties, its summary) reload its own
 * queries; each such fresh answer may come with new activities, so the feed reloads too.
 */
function useReloadWhenRecordChanges(entityId: string, entityType: string) {
  const queryClient = useQueryClient();
  useEffect(
    () =>
      queryClient.getQueryCache().subscribe((event) => {
        if (event.type !== "updated" || event.action.type !== "success") return;
        const key = event.query.queryKey;
        if (key[0] === "activities" || !key.includes(entityId)) return;
        void queryClient.invalidateQueries({ queryKey: queryKeys.activities.byEntity(entityType, entityId) });
      }),
    [queryClient, entityId, entityType],
  );
}

/** The endpoint answers `{ items }`; anything else reads as no activity. */
function itemsOf(data: unknown): Activity[] {
  if (data && typeof data === "object" && Array.isArray((data as { items?: unknown }).items))
    return (data as { items: Activity[] }).items;
  return [];
}

function Sentence({ pieces }: { pieces: Piece[] }) {
  return (
    <>
      {pieces.map((p, i) =>
        "value" in p ? (
          <ChangeValue key={i} change={p.value} entityType={p.entityType} />
        ) : "link" in p ? (
          <Link key={i} to={p.link} className="font-medium underline-offset-2 hover:underline">
            {p.label}
          </Link>
        ) : "error" in p ? (
          <span key={i} className="text-red-600">
            {p.error}
          </span>
        ) : (
          <span key={i}>{p.text}</span>
        ),
      )}
    </>
  );
}

/**
 * A field's new value in a sentence. The service's display text (option labels, names of
 * people and records) stands; otherwise the field's definition decides how it reads, so
 * dates and times show in the reader's zone and formats and references by name.
 */
function ChangeValue({ change, entityType }: { change: Change; entityType: string }) {
  const definitions = useFacetDefinitions(DEFINED_TYPES.has(entityType) ? entityType : undefined);
  const given = change.newDisplayValue;
  if (given !== undefined && given !== null) return <span>{String(given)}</span>;
  const definition = definitionOfChange(change, definitions.data);
  const stored = definition ? storedValueOfChange(definition, change.newValue) : null;
  if (!definition || !stored) return <span>{changeValueText(change)}</span>;
  return <FacetValueDisplay definition={definition} value={stored} inline />;
}

const DEFINED_TYPES = new Set(["contact", "opportunity"]);

/** A call's recording and transcript, as the conversation page plays them. */
function ActivityCall({ activity: a }: { activity: Activity }) {
  const call = a.callMessage;
  if (!call) return null;
  const transcript = Array.isArray(call.transcript) ? (call.transcript as CallMessage["transcript"]) : null;
  const card: CallMessage = {
    status: call.status ?? null,
    durationSeconds: (a.metadata?.durationSeconds as number | string | null | undefined) ?? null,
    recordingUrl: call.recordingUrl ?? null,
    transcript,
  };
  if (!callHasMedia(card)) return null;
  return (
    <div className="mt-2">
      <CallCard call={card} />
    </div>
  );
}

function GroupRow({ group, feedType, last }: { group: ActivityGroup; feedType: string; last: boolean }) {
  const [open, setOpen] = useState(false);
  const first = group.activities[0];
  const Icon = ICONS[iconKindOf(first.action)];
  const name = group.isSystem ? "Tessarind" : (group.actorName ?? "Someone");
  return (
    <li className="relative flex gap-3 pb-4">
      {!last && <span className="absolute top-7 bottom-0 left-3.5 w-px bg-border" aria-hidden />}
      <span className="flex size-7 shrink-0 items-center justify-center rounded-full border border-border bg-panel text-muted-foreground [&_svg]:size-3.5">
        <Icon />
      </span>
      <div className="min-w-0 flex-1 pt-1 text-sm">
        {group.activities.length === 1 ? (
          <SingleActivity activity={first} name={name} feedType={feedType} />
        ) : (
          <>
            <button
              type="button"
              className="flex items-center gap-1 text-left"
              aria-expanded={open}
              onClick={() => setOpen((o) => !o)}
            >
              <span className="font-medium">{name}</span>
              <span className="text-muted-foreground">
                made {group.activities.length} changes · {formatRelative(first.occurredAt)}
              </span>
              <ChevronDown className={cn("size-3.5 transition-transform", !open && "-rotate-90")} />
            </button>
            {open && (
              <ul className="mt-1 flex flex-col gap-0.5 text-muted-foreground">
                {group.activities.map((a) => (
                  <li key={a.id}>
                    <Sentence pieces={activitySentence(a, feedType)} /> · {formatRelative(a.occurredAt)}
                  </li>
                ))}
              </ul>
            )}
          </>
        )}
      </div>
    </li>
  );
}

function SingleActivity({ activity: a, name, feedType }: { activity: Activity; name: string; feedType: string }) {
  const changes = changesOf(a);
  const reasoning = a.metadata?.reasoning;
  return (
    <>
      <p>
        <span className="font-medium">{name}</span> <Sentence pieces={activitySentence(a, feedType)} />
        <span className="text-muted-foreground"> · {formatRelative(a.occurredAt)}</span>
      </p>
      {a.note?.content && <p className="mt-1 rounded-md bg-muted px-3 py-2 whitespace-pre-wrap">{a.note.content}</p>}
      {a.emailMessage?.textBody && (
        <p className="mt-1 line-clamp-6 whitespace-pre-wrap text-muted-foreground">
          {withoutQuotedHistory(a.emailMessage.textBody)}
        </p>
      )}
      {a.smsMessage?.messageBody && <p className="mt-1 whitespace-pre-wrap">{a.smsMessage.messageBody}</p>}
      {a.action === "call_completed" && <ActivityCall activity={a} />}
      {a.action === "ai_decision" && typeof reasoning === "string" && (
        <p className="mt-1 text-muted-foreground">{reasoning}</p>
      )}
      {(a.action === "field_changed" || a.action === "updated") && changes.length > 1 && (
        <ul className="mt-1 list-disc pl-5 text-muted-foreground">
          {changes.map((change, i) => (
            <li key={i}>
              <Sentence pieces={changeSentence(change, a, feedType)} />
            </li>
          ))}
        </ul>
      )}
    </>
  );
}

/** An e-mail's own text, without the earlier messages it quotes. */
export function withoutQuotedHistory(body: string): string {
  const lines = body.split(/\r?\n/);
  const cut = lines.findIndex((line) => /^On .+wrote:\s*$/.test(line.trim()) || line.startsWith(">"));
  return (cut === -1 ? lines : lines.slice(0, cut)).join("\n").trim();
}
