type P = unknown;

const withRoot = <const R extends string, T extends object>(name: R, keys: T) => ({ root: [name] as const, ...keys });
const detail =
  <const R extends string>(name: R) =>
  (id: string) =>
    [name, "detail", id] as const;

export const queryKeys = {
  activeMember: ["active-member"] as const,
  activities: withRoot("activities", {
    byEntity: (entityType: string, entityId: string, actions?: P) =>
      actions === undefined
        ? (["activities", entityType, entityId] as const)
        : (["activities", entityType, entityId, actions] as const),
  }),
  admin: {
    root: ["admin"] as const,
    users: {
      root: ["admin", "users"] as const,
      count: ["admin", "users", "count"] as const,
      list: (p: P) => ["admin", "users", p] as const,
    },
    waitlist: {
      root: ["admin", "waitlist"] as const,
      count: ["admin", "waitlist", "count"] as const,
      list: (p: P) => ["admin", "waitlist", p] as const,
    },
  },
  agents: withRoot("agents", { detail: detail("agents"), list: ["agents"] as const }),
  appointments: withRoot("appointments", {
    detail: detail("appointments"),
    list: (range: P) => ["appointments", range] as const,
  }),
  appointmentTypeQuestions: withRoot("appointment-type-questions", {
    byAppointmentType: (id: string) => ["appointment-type-questions", id] as const,
  }),
  appointmentTypes: withRoot("appointment-types", { list: ["appointment-types"] as const }),
  availabilityRules: withRoot("availability-rules", {
    byAppointmentType: (id: string) => ["availability-rules", id] as const,
  }),
  busyBlocks: withRoot("busy-blocks", { byUsers: (p: P) => ["busy-blocks", p] as const }),
  channelEmailDomains: withRoot("channel-email-domains", {
    detail: detail("channel-email-domains"),
    list: ["channel-email-domains"] as const,
  }),
  channelPhoneNumbers: withRoot("channel-phone-numbers", {
    available: (p: P) => ["channel-phone-numbers", "available", p] as const,
    list: ["channel-phone-numbers"] as const,
  }),
  channelSuppressions: withRoot("channel-suppressions", { list: (p: P) => ["channel-suppressions", p] as const }),
  contacts: withRoot("contacts", {
    appointments: (id: string) => ["contacts", "appointments", id] as const,
    count: (p: P) => ["contacts", "count", p] as const,
    detail: detail("contacts"),
    list: (p: P) => ["contacts", p] as const,
  }),
  conversations: withRoot("conversations", {
    detail: detail("conversations"),
    messages: (id: string) => ["conversations", id, "messages"] as const,
  }),
  facets: withRoot("facets", {
    list: (p: P) => ["facets", p] as const,
    pendingSuggestions: (p: P) => ["facets", "pending-suggestions", p] as const,
  }),
  imports: withRoot("imports", {
    columnValues: (id: string, columnId: string) => ["imports", "columnValues", id, columnId] as const,
    detail: detail("imports"),
    list: (p: P) => ["imports", p] as const,
    preview: (id: string) => ["imports", "preview", id] as const,
  }),
  inboxes: withRoot("inboxes", {
    conversations: (id: string) => ["inboxes", id, "conversations"] as const,
    detail: detail("inboxes"),
    list: (p: P) => ["inboxes", p] as const,
    members: (id: string) => ["inboxes", id, "members"] as const,
    receivers: (id: string) => ["inboxes", id, "receivers"] as const,
  }),
  knowledgeBase: withRoot("knowledge-base", { list: (p: P) => ["knowledge-base", p] as const }),
  notifications: withRoot("notifications", {
    list: (p: P) => ["notifications", p] as const,
    unreadCount: ["notifications", "unread-count"] as const,
  }),
  opportunities: withRoot("opportunities", {
    all: (p: P) => ["opportunities", "all", p] as const,
    count: ["opportunities", "count"] as const,
    detail: detail("opportunities"),
    list: (p: P) => ["opportunities", p] as const,
    pipelines: ["opportunities", "pipelines"] as const,
    stages: (p: P) => ["opportunities", "stages", p] as const,
  }),
  outbounds: withRoot("outbounds", {
    aggregateStats: ["outbounds", "aggregate-stats"] as const,
    conversations: (id: string) => ["outbounds", id, "conversations"] as const,
    dailyActivity: (id: string) => ["outbounds", id, "daily-activity"] as const,
    members: (id: string) => ["outbounds", id, "members"] as const,
    senders: (id: string) => ["outbounds", id, "senders"] as const,
    stats: (id: string) => ["outbounds", id, "stats"] as const,
    statusBreakdown: (id: string) => ["outbounds", id, "status-breakdown"] as const,
    detail: detail("outbounds"),
    list: (p: P) => ["outbounds", p] as const,
  }),
  preferences: {
    root: ["preferences"] as const,
    defaults: ["preferences", "defaults"] as const,
    effective: ["preferences", "effective"] as const,
  },
  session: ["session"] as const,
  taskReminders: withRoot("task-reminders", { byTask: (id: string) => ["task-reminders", id] as const }),
  taskSuggestions: withRoot("task-suggestions", { pending: ["task-suggestions", "pending"] as const }),
  tasks: withRoot("tasks", {
    byContact: (id: string) => ["tasks", "by-contact", id] as const,
    byOpportunity: (id: string) => ["tasks", "by-opportunity", id] as const,
    detail: detail("tasks"),
    list: (p: P) => ["tasks", p] as const,
    myTasks: (p: P) => ["tasks", "my-tasks", p] as const,
  }),
  views: withRoot("views", { list: (p: P) => ["views", p] as const }),
  workspace: ["workspaces"] as const,
  workspaceUsers: ["users"] as const,
  // Under the workspace users' root, so every change to members refreshes it too.
  organizationMembers: ["users", "organization"] as const,
};
