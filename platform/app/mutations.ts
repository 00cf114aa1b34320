import { api, type ServiceResult } from "./api";

type Body = Record<string, unknown>;
type WithId = { id: string } & Body;

/** Writes throw the service error so that callers can show their failure toast. */
// eslint-disable-next-line @typescript-eslint/no-explicit-any -- as the service client's default
async function must<T = any>(call: Promise<ServiceResult<T>>): Promise<T> {
  const result = await call;
  if (result.error) throw result.error;
  return result.data as T;
}
const split = ({ id, ...rest }: WithId) => [id, rest] as const;
const RAW = { parseDates: false };

export const mutations = {
  admin: {
    waitlist: {
      create: (body: { companyName: string; email: string; name: string }) => must(api.admin.waitlist.post(body)),
    },
  },
  agents: {
    update: (input: WithId) => {
      const [id, b] = split(input);
      return must(api.agents({ id }).patch(b));
    },
  },
  appointments: {
    create: (body: Body) => must(api.appointments.post(body)),
    delete: (id: string) => must(api.appointments({ id }).delete()),
    update: (input: WithId) => {
      const [id, b] = split(input);
      return must(api.appointments({ id }).patch(b));
    },
  },
  appointmentTypeQuestions: {
    replace: ({ appointmentTypeId, questions }: { appointmentTypeId: string; questions: unknown[] }) =>
      must(api.appointments.types({ id: appointmentTypeId }).questions.put({ questions })),
  },
  appointmentTypes: {
    archive: (id: string) => must(api.appointments.types({ id }).delete()),
    create: (body: Body) => must(api.appointments.types.post(body)),
    update: (input: WithId) => {
      const [id, b] = split(input);
      return must(api.appointments.types({ id }).patch(b));
    },
  },
  availabilityRules: {
    replace: ({ appointmentTypeId, rules }: { appointmentTypeId: string; rules: unknown[] }) =>
      must(api.appointments.availability.rules({ id: appointmentTypeId }).put({ rules })),
  },
  channelEmailDomains: {
    archive: (id: string) => must(api.channels.email.domains({ id }).archive.post()),
    create: (body: Body) => must(api.channels.email.domains.post(body)),
    unarchive: (id: string) => must(api.channels.email.domains({ id }).unarchive.post()),
    verify: (id: string) => must(api.channels.email.domains({ id }).verify.post()),
  },
  channelPhoneNumbers: {
    archive: (id: string) => must(api.channels.phone.numbers({ id }).archive.post()),
    purchase: (body: Body) => must(api.channels.phone.numbers.purchase.post(body)),
    toggleAppointmentReminder: (id: string) =>
      must(api.channels.phone.numbers({ id })["toggle-appointment-reminder"].post()),
    unarchive: (id: string) => must(api.channels.phone.numbers({ id }).unarchive.post()),
  },
  channelSuppressions: {
    create: (body: Body) => must(api.channels.suppressions.post(body)),
    delete: (id: string) => must(api.channels.suppressions({ id }).delete()),
  },
  channels: {
    checkEmail: (query: { emailAddress: string }) => must(api.channels["check-email"].get({ query })),
  },
  contacts: {
    create: (body: Body) => must(api.contacts.post(body)),
    delete: (id: string) => must(api.contacts({ id }).delete()),
    generateSummary: (id: string) => must(api.contacts({ id })["generate-summary"].post()),
    update: (input: WithId) => {
      const [id, b] = split(input);
      return must(api.contacts({ id }).patch(b));
    },
  },
  facets: {
    approveSuggestion: (id: string) => must(api.facets.suggestions({ id }).approve.post({})),
    batchUpsertValues: (body: Body) => must(api.facets.values.batch.post(body)),
    create: (body: Body) => must(api.facets.post(body)),
    rejectSuggestion: (id: string) => must(api.facets.suggestions({ id }).reject.post({})),
    update: (input: WithId) => {
      const [id, b] = split(input);
      return must(api.facets({ id }).patch(b));
    },
    upsertValue: (input: WithId) => {
      const [id, b] = split(input);
      return must(api.facets({ id }).values.put(b));
    },
  },
  // Answers about an import hold the file's own text (headers, cells): read without date conversion.
  imports: {
    cancel: (id: string) => must(api.imports({ id }).cancel.post(undefined, RAW)),
    confirm: (input: { id: string; createMissingSelectOptions: boolean; duplicateStrategy: string }) => {
      const [id, b] = split(input);
      return must(api.imports({ id }).confirm.post(b, RAW));
    },
    updateColumns: (input: WithId) => {
      const [id, b] = split(input);
      return must(api.imports({ id }).columns.patch(b, RAW));
    },
    upload: (body: { file: File } & Body) => must(api.imports.upload.post(body, RAW)),
    validate: (id: string) => must(api.imports({ id }).validate.post(undefined, RAW)),
  },
  inboxes: {
    archive: (id: string) => must(api.inboxes({ id }).archive.post()),
    create: (body: Body) => must(api.inboxes.post(body)),
    unarchive: (id: string) => must(api.inboxes({ id }).unarchive.post()),
    update: (input: WithId) => {
      const [id, b] = split(input);
      return must(api.inboxes({ id }).patch(b));
    },
    conversations: {
      reply: ({ inboxId, conversationId, ...body }: { inboxId: string; conversationId: string } & Body) =>
        must(api.inboxes({ id: inboxId }).conversations({ id: conversationId }).reply.post(body)),
    },
    members: {
      add: ({ inboxId, ...body }: { inboxId: string } & Body) => must(api.inboxes({ id: inboxId }).members.post(body)),
      remove: ({ inboxId, memberId }: { inboxId: string; memberId: string }) =>
        must(api.inboxes({ id: inboxId }).members({ id: memberId }).delete()),
      update: ({ inboxId, memberId, ...body }: { inboxId: string; memberId: string } & Body) =>
        must(api.inboxes({ id: inboxId }).members({ id: memberId }).patch(body)),
    },
    receivers: {
      archive: ({ inboxId, receiverId }: { inboxId: string; receiverId: string }) =>
        must(api.inboxes({ id: inboxId }).receivers({ id: receiverId }).archive.post()),
      create: ({ inboxId, ...body }: { inboxId: string } & Body) =>
        must(api.inboxes({ id: inboxId }).receivers.post(body)),
      unarchive: ({ inboxId, receiverId }: { inboxId: string; receiverId: string }) =>
        must(api.inboxes({ id: inboxId }).receivers({ id: receiverId }).unarchive.post()),
      update: ({ inboxId, receiverId, ...body }: { inboxId: string; receiverId: string } & Body) =>
        must(api.inboxes({ id: inboxId }).receivers({ id: receiverId }).patch(body)),
    },
  },
  knowledgeBase: {
    create: (body: Body) => must(api["knowledge-base"].post(body)),
    delete: (id: string) => must(api["knowledge-base"]({ id }).delete()),
    update: (input: WithId) => {
      const [id, b] = split(input);
      return must(api["knowledge-base"]({ id }).patch(b));
    },
  },
  notes: { create: (body: Body) => must(api.notes.post(body)) },
  notifications: {
    delete: (id: string) => must(api.notifications({ id }).delete()),
    markAllRead: () => must(api.notifications["read-all"].patch()),
    markRead: (id: string) => must(api.notifications({ id }).read.patch()),
  },
  opportunities: {
    create: (body: Body) => must(api.opportunities.post(body)),
    delete: (id: string) => must(api.opportunities({ id }).delete()),
    update: (input: WithId) => {
      const [id, b] = split(input);
      return must(api.opportunities({ id }).patch(b));
    },
    pipelines: {
      create: (body: Body) => must(api.opportunities.pipelines.post(body)),
      delete: (id: string) => must(api.opportunities.pipelines({ id }).delete()),
      update: (input: WithId) => {
        const [id, b] = split(input);
        return must(api.opportunities.pipelines({ id }).patch(b));
      },
    },
    stages: {
      create: (body: Body) => must(api.opportunities.stages.post(body)),
      update: (input: WithId) => {
        const [id, b] = split(input);
        return must(api.opportunities.stages({ id }).patch(b));
      },
    },
  },
  outbounds: {
    archive: (id: string) => must(api.outbounds({ id }).archive.post()),
    create: (body: Body) => must(api.outbounds.post(body)),
    generateFilters: (input: WithId) => {
      const [id, b] = split(input);
      return must(api.outbounds({ id })["generate-filters"].post(b));
    },
    unarchive: (id: string) => must(api.outbounds({ id }).unarchive.post()),
    update: (input: WithId) => {
      const [id, b] = split(input);
      return must(api.outbounds({ id }).patch(b));
    },
    members: {
      add: ({ outboundId, ...body }: { outboundId: string } & Body) =>
        must(api.outbounds({ id: outboundId }).members.post(body)),
      remove: ({ outboundId, memberId }: { outboundId: string; memberId: string }) =>
        must(api.outbounds({ id: outboundId }).members({ id: memberId }).delete()),
    },
    senders: {
      archive: ({ outboundId, senderId }: { outboundId: string; senderId: string }) =>
        must(api.outbounds({ id: outboundId }).senders({ id: senderId }).archive.post()),
      create: ({ outboundId, ...body }: { outboundId: string } & Body) =>
        must(api.outbounds({ id: outboundId }).senders.post(body)),
      unarchive: ({ outboundId, senderId }: { outboundId: string; senderId: string }) =>
        must(api.outbounds({ id: outboundId }).senders({ id: senderId }).unarchive.post()),
      update: ({ outboundId, senderId, ...body }: { outboundId: string; senderId: string } & Body) =>
        must(api.outbounds({ id: outboundId }).senders({ id: senderId }).patch(body)),
    },
  },
  preferences: {
    update: (body: Body) => must(api.workspace.preferences.patch(body)),
    updateDefaults: (body: Body) => must(api.workspace.preferences.defaults.patch(body)),
  },
  taskReminders: {
    create: ({ taskId, ...body }: { taskId: string } & Body) => must(api.tasks({ id: taskId }).reminders.post(body)),
    delete: ({ taskId, reminderId }: { taskId: string; reminderId: string }) =>
      must(api.tasks({ id: taskId }).reminders({ id: reminderId }).delete()),
  },
  taskSuggestions: {
    accept: (id: string) => must(api["task-suggestions"]({ id }).accept.post({})),
    dismiss: (id: string) => must(api["task-suggestions"]({ id }).dismiss.post({})),
  },
  tasks: {
    create: (body: Body) => must(api.tasks.post(body)),
    delete: (id: string) => must(api.tasks({ id }).delete()),
    update: (input: WithId) => {
      const [id, b] = split(input);
      return must(api.tasks({ id }).patch(b));
    },
  },
  // Saved views hand back whatever the service answered; their screens read `error` themselves.
  views: {
    create: async (body: Body) => (await api.views.post(body)).data,
    delete: async (id: string) => (await api.views({ id }).delete()).data,
    duplicate: async (id: string) => (await api.views({ id }).duplicate.post()).data,
    update: async (input: WithId) => {
      const [id, b] = split(input);
      return (await api.views({ id }).patch(b)).data;
    },
  },
  workspaceUsers: {
    add: (body: { email: string; name: string; role: string }) => must(api.workspace.users.post(body)),
  },
};
