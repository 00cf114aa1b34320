/** A notification as the service returns it. */
export interface AppNotification {
  id: string;
  type: string;
  title: string;
  body: string | null;
  href: string | null;
  relatedEntityType: string | null;
  relatedEntityId: string | null;
  read: boolean;
  actorWorkspaceUserId: string | null;
  createdAt: string;
}

/** The badge beside the bell: nothing at 0, the count up to 9, then "9+". */
export function badgeText(count: number | null | undefined): string | null {
  if (!count || count <= 0) return null;
  return count > 9 ? "9+" : String(count);
}

/** Only a path inside the application (one leading "/") is followed; never another site. */
export function isInAppPath(href: string | null | undefined): href is string {
  return typeof href === "string" && href.startsWith("/") && !href.startsWith("//") && !href.startsWith("/\\");
}

export type Destination =
  { kind: "appointment"; to: "/schedules"; search: Record<string, unknown> } | { kind: "path"; to: string } | null;

/** Where activating a notification leads, keeping the other search parameters for an appointment. */
export function destinationOf(n: AppNotification, currentSearch: Record<string, unknown>): Destination {
  if (n.relatedEntityType === "appointment" && n.relatedEntityId)
    return {
      kind: "appointment",
      to: "/schedules",
      search: { ...currentSearch, detailId: n.relatedEntityId, detailObject: "appointment" },
    };
  if (isInAppPath(n.href)) return { kind: "path", to: n.href };
  return null;
}

/**
 * Calls `tick` every `intervalMs` while the document is visible, and once at once when it
 * becomes visible again; nothing runs while it is hidden. Returns the function that stops it.
 */
export function pollWhileVisible(
  doc: Pick<Document, "visibilityState" | "addEventListener" | "removeEventListener">,
  intervalMs: number,
  tick: () => void,
): () => void {
  let timer: ReturnType<typeof setInterval> | null = null;
  const start = () => {
    if (timer === null) timer = setInterval(tick, intervalMs);
  };
  const stop = () => {
    if (timer !== null) clearInterval(timer);
    timer = null;
  };
  const onChange = () => {
    if (doc.visibilityState === "visible") {
      tick();
      start();
    } else stop();
  };
  if (doc.visibilityState === "visible") start();
  doc.addEventListener("visibilitychange", onChange);
  return () => {
    stop();
    doc.removeEventListener("visibilitychange", onChange);
  };
}

/** The kinds a user can turn on or off, in the order the settings page lists them. */
export const NOTIFICATION_KINDS = [
  ["Contact assigned", "When a contact is assigned to you", "notifyContactAssignedInApp", "notifyContactAssignedEmail"],
  ["Contact updated", "When a contact you own is updated", "notifyContactUpdatedInApp", "notifyContactUpdatedEmail"],
  [
    "Opportunity assigned",
    "When an opportunity is assigned to you",
    "notifyOppAssignedInApp",
    "notifyOppAssignedEmail",
  ],
  [
    "Opportunity stage change",
    "When an opportunity changes stage",
    "notifyOppStageChangeInApp",
    "notifyOppStageChangeEmail",
  ],
  ["Opportunity updated", "When an opportunity you own is updated", "notifyOppUpdatedInApp", "notifyOppUpdatedEmail"],
  ["Mentions", "When you are mentioned in a note or comment", "notifyMentionInApp", "notifyMentionEmail"],
  [
    "Meeting booked",
    "When a meeting is booked with you",
    "notifyAppointmentBookedInApp",
    "notifyAppointmentBookedEmail",
  ],
  ["Task assigned", "When a task is assigned to you", "notifyTaskAssignedInApp", "notifyTaskAssignedEmail"],
  ["Task reminders", "When a task reminder is due", "notifyTaskReminderInApp", "notifyTaskReminderEmail"],
].map(([title, description, inAppKey, emailKey]) => ({ title, description, inAppKey, emailKey }));

/** A preference never stored counts as on. */
export const isOn = (preferences: Record<string, unknown>, key: string) => preferences[key] !== false;
