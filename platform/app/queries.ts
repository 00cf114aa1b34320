import { infiniteQueryOptions, queryOptions } from "@tanstack/react-query";
import { api, ServiceError, type RequestOptions, type ServiceResult } from "./api";
import {
  authClient,
  type Member,
  type OrganizationMember,
  type SessionRecord,
  type Workspace,
} from "./auth/auth-client";
import { queryKeys } from "./query-keys";

type Q = Record<string, unknown> | undefined;
type Fetcher = (options: RequestOptions) => Promise<ServiceResult>;

/**
 * Fetch functions that pass the cache's abort signal and yield the response data. A failed call
 * throws the service error, so the cache retries it once and the screen can tell a failure from
 * an empty result; only a 404 of a single record reads as "absent" (null).
 */
const data =
  (call: Fetcher, query?: Q) =>
  async ({ signal }: { signal: AbortSignal }) => {
    const result = await call({ query, fetch: { signal } });
    if (result.error) {
      if (result.status === 404) return null;
      throw result.error;
    }
    return result.data ?? null;
  };
const list =
  (call: Fetcher, query?: Q) =>
  async ({ signal }: { signal: AbortSignal }) => {
    const result = await call({ query, fetch: { signal } });
    if (result.error) throw result.error;
    return result.data ?? [];
  };
const authData = async <T>(call: Promise<{ data: T | null }>) => (await call).data ?? null;

/**
 * Conversation lists are read a page at a time, a screenful and a little more; the next starts
 * after the last item of the one before.
 */
export const CONVERSATION_PAGE_SIZE = 20;
export type ConversationCursor = { before: string | Date; beforeId: string } | null;
type ListedConversation = { id: string; lastMessageAt?: string | Date | null; createdAt?: string | Date | null };

export function nextConversationPage(page: readonly ListedConversation[]): ConversationCursor | undefined {
  const last = page.at(-1);
  if (!last || page.length < CONVERSATION_PAGE_SIZE) return undefined;
  const before = last.lastMessageAt ?? last.createdAt;
  return before ? { before, beforeId: last.id } : undefined;
}

const conversationPages = (queryKey: readonly unknown[], call: Fetcher, filter: Q) =>
  infiniteQueryOptions({
    queryKey,
    queryFn: async ({ signal, pageParam }) =>
      (await list(call, { ...filter, limit: CONVERSATION_PAGE_SIZE, ...pageParam })({
        signal,
      })) as ListedConversation[],
    initialPageParam: null as ConversationCursor,
    getNextPageParam: nextConversationPage,
  });

/** One conversation of a list, looked up by id in its owner's list: null when it is not there. */
const listedConversation = (queryKey: readonly unknown[], call: Fetcher, id: string) =>
  queryOptions({
    queryKey,
    queryFn: async ({ signal }) => {
      const items = (await list(call, { id, limit: 1 })({ signal })) as ListedConversation[];
      return items[0] ?? null;
    },
  });

export const queries = {
  activeMember: {
    get: () =>
      queryOptions({
        queryKey: queryKeys.activeMember,
        queryFn: ({ signal }) =>
          authData<Member>(authClient.organization.getActiveMember({ fetchOptions: { signal } })),
      }),
  },
  activities: {
    byEntity: (entityType: string, entityId: string, actions?: string[]) =>
      queryOptions({
        queryKey: queryKeys.activities.byEntity(entityType, entityId, actions),
        queryFn: list((o) => api.activities.get(o), { entityType, entityId, actions }),
      }),
  },
  admin: {
    users: {
      count: () =>
        queryOptions({ queryKey: queryKeys.admin.users.count, queryFn: data((o) => api.admin.users.count.get(o)) }),
      get: (p: Q) =>
        queryOptions({ queryKey: queryKeys.admin.users.list(p), queryFn: data((o) => api.admin.users.get(o), p) }),
    },
    waitlist: {
      count: () =>
        queryOptions({
          queryKey: queryKeys.admin.waitlist.count,
          queryFn: data((o) => api.admin.waitlist.count.get(o)),
        }),
      get: (p: Q) =>
        queryOptions({
          queryKey: queryKeys.admin.waitlist.list(p),
          queryFn: data((o) => api.admin.waitlist.get(o), p),
        }),
    },
  },
  agents: {
    detail: (id: string) =>
      queryOptions({ queryKey: queryKeys.agents.detail(id), queryFn: data((o) => api.agents({ id }).get(o)) }),
    get: () => queryOptions({ queryKey: queryKeys.agents.list, queryFn: list((o) => api.agents.get(o)) }),
  },
  appointments: {
    detail: (id: string) =>
      queryOptions({
        queryKey: queryKeys.appointments.detail(id),
        queryFn: data((o) => api.appointments({ id }).get(o)),
      }),
    get: (range: Q) =>
      queryOptions({
        queryKey: queryKeys.appointments.list(range),
        queryFn: list((o) => api.appointments.get(o), range),
        gcTime: 60_000,
      }),
  },
  appointmentTypeQuestions: {
    get: (id: string) =>
      queryOptions({
        queryKey: queryKeys.appointmentTypeQuestions.byAppointmentType(id),
        queryFn: list((o) => api.appointments.types({ id }).questions.get(o)),
      }),
  },
  appointmentTypes: {
    get: () =>
      queryOptions({ queryKey: queryKeys.appointmentTypes.list, queryFn: list((o) => api.appointments.types.get(o)) }),
  },
  availabilityRules: {
    get: (id: string) =>
      queryOptions({
        queryKey: queryKeys.availabilityRules.byAppointmentType(id),
        queryFn: list((o) => api.appointments.availability.rules({ id }).get(o)),
      }),
  },
  busyBlocks: {
    get: (p: Q) =>
      queryOptions({
        queryKey: queryKeys.busyBlocks.byUsers(p),
        queryFn: list((o) => api.appointments.availability["busy-blocks"].get(o), p),
        staleTime: 30_000,
      }),
  },
  channelEmailDomains: {
    get: () =>
      queryOptions({
        queryKey: queryKeys.channelEmailDomains.list,
        queryFn: list((o) => api.channels.email.domains.get(o)),
      }),
  },
  channelPhoneNumbers: {
    available: (p: Q) =>
      queryOptions({
        queryKey: queryKeys.channelPhoneNumbers.available(p),
        queryFn: list((o) => api.channels.phone.numbers.available.get(o), p),
      }),
    get: () =>
      queryOptions({
        queryKey: queryKeys.channelPhoneNumbers.list,
        queryFn: list((o) => api.channels.phone.numbers.get(o)),
      }),
  },
  channelSuppressions: {
    get: (p: Q) =>
      queryOptions({
        queryKey: queryKeys.channelSuppressions.list(p),
        queryFn: data((o) => api.channels.suppressions.get(o), p),
      }),
  },
  contacts: {
    appointments: (id: string) =>
      queryOptions({
        queryKey: queryKeys.contacts.appointments(id),
        queryFn: list((o) => api.contacts({ id }).appointments.get(o)),
      }),
    count: (p: Q) =>
      queryOptions({ queryKey: queryKeys.contacts.count(p), queryFn: data((o) => api.contacts.count.get(o), p) }),
    detail: (id: string) =>
      queryOptions({ queryKey: queryKeys.contacts.detail(id), queryFn: data((o) => api.contacts({ id }).get(o)) }),
    get: (p: Q) => queryOptions({ queryKey: queryKeys.contacts.list(p), queryFn: data((o) => api.contacts.get(o), p) }),
  },
  conversations: {
    aiDecisions: (id: string) =>
      queryOptions({
        queryKey: queryKeys.activities.byEntity("conversation", id, ["ai_decision"]),
        queryFn: list((o) => api.activities.get(o), {
          entityType: "conversation",
          entityId: id,
          actions: ["ai_decision"],
        }),
      }),
    messages: (id: string) =>
      queryOptions({
        queryKey: queryKeys.conversations.messages(id),
        queryFn: list((o) => api.conversations({ id }).messages.get(o)),
      }),
  },
  facets: {
    get: (p: Q) => queryOptions({ queryKey: queryKeys.facets.list(p), queryFn: list((o) => api.facets.get(o), p) }),
    pendingSuggestions: (p: Q) =>
      queryOptions({
        queryKey: queryKeys.facets.pendingSuggestions(p),
        queryFn: list((o) => api.facets.suggestions.get(o), p),
      }),
  },
  // Imports carry the cells of the user's file: "2024-01-05" in a cell stays that text.
  imports: {
    columnValues: (id: string, columnId: string) =>
      queryOptions({
        queryKey: queryKeys.imports.columnValues(id, columnId),
        queryFn: data((o) =>
          api
            .imports({ id })
            .columns({ columnId })
            .values.get({ ...o, parseDates: false }),
        ),
      }),
    detail: (id: string) =>
      queryOptions({
        queryKey: queryKeys.imports.detail(id),
        queryFn: data((o) => api.imports({ id }).get({ ...o, parseDates: false })),
      }),
    get: (p: Q) =>
      queryOptions({
        queryKey: queryKeys.imports.list(p),
        queryFn: list((o) => api.imports.get({ ...o, parseDates: false }), p),
      }),
    preview: (id: string) =>
      queryOptions({
        queryKey: queryKeys.imports.preview(id),
        queryFn: data((o) => api.imports({ id }).preview.get({ ...o, parseDates: false }), { limit: 20 }),
      }),
  },
  inboxes: {
    conversation: (id: string, conversationId: string) =>
      listedConversation(
        [...queryKeys.inboxes.conversations(id), { id: conversationId }],
        (o) => api.inboxes({ id }).conversations.get(o),
        conversationId,
      ),
    /** Pages of the list under a filter object ({} for none). */
    conversations: (id: string, p: Q = {}) =>
      conversationPages(
        [...queryKeys.inboxes.conversations(id), p],
        (o) => api.inboxes({ id }).conversations.get(o),
        p,
      ),
    detail: (id: string) =>
      queryOptions({ queryKey: queryKeys.inboxes.detail(id), queryFn: data((o) => api.inboxes({ id }).get(o)) }),
    get: (p?: Q) =>
      queryOptions({ queryKey: queryKeys.inboxes.list(p ?? {}), queryFn: list((o) => api.inboxes.get(o), p) }),
    members: (id: string) =>
      queryOptions({
        queryKey: queryKeys.inboxes.members(id),
        queryFn: list((o) => api.inboxes({ id }).members.get(o)),
      }),
    receivers: (id: string) =>
      queryOptions({
        queryKey: queryKeys.inboxes.receivers(id),
        queryFn: list((o) => api.inboxes({ id }).receivers.get(o)),
      }),
  },
  knowledgeBase: {
    get: (p: Q) =>
      queryOptions({
        queryKey: queryKeys.knowledgeBase.list(p),
        queryFn: list((o) => api["knowledge-base"].get(o), p),
      }),
  },
  notifications: {
    get: (p: Q) =>
      queryOptions({ queryKey: queryKeys.notifications.list(p), queryFn: data((o) => api.notifications.get(o), p) }),
    unreadCount: () =>
      queryOptions({
        queryKey: queryKeys.notifications.unreadCount,
        queryFn: data((o) => api.notifications["unread-count"].get(o)),
        refetchInterval: 30_000,
      }),
  },
  opportunities: {
    all: (p: Q) =>
      queryOptions({ queryKey: queryKeys.opportunities.all(p), queryFn: list((o) => api.opportunities.get(o), p) }),
    count: () =>
      queryOptions({ queryKey: queryKeys.opportunities.count, queryFn: data((o) => api.opportunities.count.get(o)) }),
    detail: (id: string) =>
      queryOptions({
        queryKey: queryKeys.opportunities.detail(id),
        queryFn: data((o) => api.opportunities({ id }).get(o)),
      }),
    get: (p: Q) =>
      queryOptions({ queryKey: queryKeys.opportunities.list(p), queryFn: data((o) => api.opportunities.get(o), p) }),
    pipelines: () =>
      queryOptions({
        queryKey: queryKeys.opportunities.pipelines,
        queryFn: list((o) => api.opportunities.pipelines.get(o)),
      }),
    stages: (p?: Q) =>
      queryOptions({
        queryKey: queryKeys.opportunities.stages(p ?? {}),
        queryFn: list((o) => api.opportunities.stages.get(o), p),
      }),
  },
  outbounds: {
    aggregateStats: () =>
      queryOptions({ queryKey: queryKeys.outbounds.aggregateStats, queryFn: data((o) => api.outbounds.stats.get(o)) }),
    conversation: (id: string, conversationId: string) =>
      listedConversation(
        [...queryKeys.outbounds.conversations(id), { id: conversationId }],
        (o) => api.outbounds({ id }).conversations.get(o),
        conversationId,
      ),
    conversations: (id: string, p: Q = {}) =>
      conversationPages(
        [...queryKeys.outbounds.conversations(id), p],
        (o) => api.outbounds({ id }).conversations.get(o),
        p,
      ),
    dailyActivity: (id: string) =>
      queryOptions({
        queryKey: queryKeys.outbounds.dailyActivity(id),
        queryFn: list((o) => api.outbounds({ id }).stats.daily.get(o)),
      }),
    detail: (id: string) =>
      queryOptions({ queryKey: queryKeys.outbounds.detail(id), queryFn: data((o) => api.outbounds({ id }).get(o)) }),
    get: (p: Q) =>
      queryOptions({ queryKey: queryKeys.outbounds.list(p), queryFn: data((o) => api.outbounds.get(o), p) }),
    members: (id: string) =>
      queryOptions({
        queryKey: queryKeys.outbounds.members(id),
        queryFn: list((o) => api.outbounds({ id }).members.get(o)),
      }),
    senders: (id: string) =>
      queryOptions({
        queryKey: queryKeys.outbounds.senders(id),
        queryFn: list((o) => api.outbounds({ id }).senders.get(o)),
      }),
    stats: (id: string) =>
      queryOptions({
        queryKey: queryKeys.outbounds.stats(id),
        queryFn: data((o) => api.outbounds({ id }).stats.get(o)),
      }),
    statusBreakdown: (id: string) =>
      queryOptions({
        queryKey: queryKeys.outbounds.statusBreakdown(id),
        queryFn: data((o) => api.outbounds({ id }).stats["status-breakdown"].get(o)),
      }),
  },
  preferences: {
    get: () =>
      queryOptions({
        queryKey: queryKeys.preferences.effective,
        queryFn: data((o) => api.workspace.preferences.get(o)),
      }),
    getWorkspaceDefaults: () =>
      queryOptions({
        queryKey: queryKeys.preferences.defaults,
        queryFn: data((o) => api.workspace.preferences.defaults.get(o)),
      }),
  },
  session: {
    get: () =>
      queryOptions({
        queryKey: queryKeys.session,
        queryFn: ({ signal }) => authData<SessionRecord>(authClient.getSession({ fetchOptions: { signal } })),
      }),
  },
  taskSuggestions: {
    pending: () =>
      queryOptions({
        queryKey: queryKeys.taskSuggestions.pending,
        queryFn: list((o) => api["task-suggestions"].pending.get(o)),
      }),
  },
  tasks: {
    byContact: (id: string) =>
      queryOptions({
        queryKey: queryKeys.tasks.byContact(id),
        queryFn: list((o) => api.tasks["by-contact"]({ id }).get(o)),
      }),
    byOpportunity: (id: string) =>
      queryOptions({
        queryKey: queryKeys.tasks.byOpportunity(id),
        queryFn: list((o) => api.tasks["by-opportunity"]({ id }).get(o)),
      }),
    detail: (id: string) =>
      queryOptions({ queryKey: queryKeys.tasks.detail(id), queryFn: data((o) => api.tasks({ id }).get(o)) }),
    get: (p: Q) => queryOptions({ queryKey: queryKeys.tasks.list(p), queryFn: data((o) => api.tasks.get(o), p) }),
    myTasks: (p: Q) =>
      queryOptions({ queryKey: queryKeys.tasks.myTasks(p), queryFn: data((o) => api.tasks["my-tasks"].get(o), p) }),
  },
  views: {
    get: (p: Q) => queryOptions({ queryKey: queryKeys.views.list(p), queryFn: list((o) => api.views.get(o), p) }),
  },
  workspace: {
    get: () =>
      queryOptions({
        queryKey: queryKeys.workspace,
        // A failure must not read as "no workspaces": that would offer to create the first one.
        queryFn: async ({ signal }) => {
          const { data, error } = await authClient.organization.list<Workspace[]>({ fetchOptions: { signal } });
          if (error) throw new ServiceError(error.status, error);
          return (data ?? []) as Workspace[];
        },
      }),
  },
  organizationMembers: {
    get: () =>
      queryOptions({
        queryKey: queryKeys.organizationMembers,
        queryFn: async ({ signal }) => {
          const { data, error } = await authClient.organization.getFullOrganization<{ members?: OrganizationMember[] }>(
            {
              fetchOptions: { signal },
            },
          );
          if (error) throw new ServiceError(error.status, error);
          return data?.members ?? [];
        },
      }),
  },
  workspaceUsers: {
    get: () => queryOptions({ queryKey: queryKeys.workspaceUsers, queryFn: list((o) => api.workspace.users.get(o)) }),
  },
};
