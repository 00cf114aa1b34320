import type { QueryClient } from "@tanstack/react-query";
import {
  createRootRouteWithContext,
  createRoute,
  createRouter,
  lazyRouteComponent,
  notFound,
  redirect,
} from "@tanstack/react-router";
import { appStore } from "./app-store";
import type { AuthCall } from "./auth/auth-client";
import { env } from "./env";
import { queries } from "./queries";
import {
  appointmentTypeSearch,
  contactImportSearch,
  contactsSearch,
  dataModelSearch,
  detailSearch,
  listSearch,
  newWorkspaceSearch,
  opportunitiesSearch,
  outboundNewSearch,
  redirectSearch,
  safeRedirect,
  schedulesSearch,
} from "./search";
import { adminListSearch, listRequest as adminListRequest } from "@/features/admin/paging";
import { contactCountQuery, contactListQuery } from "@/features/contacts/contacts-list";
import {
  layoutOf,
  opportunityBoardQuery,
  opportunityListQuery,
  stagesQuery,
} from "@/features/opportunities/opportunities-list";
import { loadConversation, loadInboxConversations, loadOutboundConversations } from "@/features/conversations/loaders";
import { isPublicPath } from "@/features/booking/public-path";
import { prefetchSchedules } from "@/features/scheduling/calendar/prefetch";
import { taskListQuery } from "@/features/tasks/tasks-list";
import { prefetchUpNext } from "@/features/tasks/up-next/prefetch";
import { homeViewPath } from "./home-view";
import { resolveActiveWorkspace } from "./workspace";
import { RootLayout } from "./layout/RootLayout";
import { DefaultErrorView, NotFoundView, PendingView } from "./views/status-views";

export interface RouterContext {
  queryClient: QueryClient;
  authClient: AuthCall;
}

declare module "@tanstack/react-router" {
  interface StaticDataRouteOption {
    title?: string;
  }
}

const placeholder = lazyRouteComponent(() => import("@/features/placeholder/PlaceholderScreen"));

const rootRoute = createRootRouteWithContext<RouterContext>()({
  beforeLoad: async ({ context, location }) => {
    // A public page is opened by visitors: nobody's session is asked for there.
    if (isPublicPath(location.pathname)) return;
    await context.queryClient.ensureQueryData(queries.session.get());
  },
  component: RootLayout,
});

// ---- public: no sign-in, no sidebar, no local store ----
const PublicBookingPage = lazyRouteComponent(() => import("@/features/booking/PublicBookingPage"), "PublicBookingPage");
const bookingRoute = createRoute({
  getParentRoute: () => rootRoute,
  path: "book/$workspaceSlug/$typeSlug",
  staticData: { title: "Book" },
  component: function BookingScreen() {
    const { workspaceSlug, typeSlug } = bookingRoute.useParams();
    return <PublicBookingPage workspaceSlug={workspaceSlug} typeSlug={typeSlug} />;
  },
});

// ---- signed out ----
const signedOutRoute = createRoute({
  getParentRoute: () => rootRoute,
  id: "signed-out",
  validateSearch: redirectSearch,
  beforeLoad: async ({ context, search }) => {
    appStore.reset();
    const session = await context.queryClient.fetchQuery(queries.session.get());
    if (session) throw redirect({ href: safeRedirect(search.redirect), replace: true });
  },
  component: lazyRouteComponent(() => import("./auth/SignedOutLayout"), "SignedOutLayout"),
});
const signInRoute = createRoute({
  getParentRoute: () => signedOutRoute,
  path: "signin",
  component: lazyRouteComponent(() => import("./auth/SignInScreen"), "SignInScreen"),
});
const signUpRoute = createRoute({
  getParentRoute: () => signedOutRoute,
  path: "signup",
  component: lazyRouteComponent(() => import("./auth/SignUpScreen"), "SignUpScreen"),
});

// ---- signed in ----
const signedInRoute = createRoute({
  getParentRoute: () => rootRoute,
  id: "signed-in",
  beforeLoad: async ({ context, location }) => {
    const session = await context.queryClient.ensureQueryData(queries.session.get());
    if (!session) {
      throw redirect({ to: "/signin", search: { redirect: location.href }, replace: true });
    }
    // Preferences only shape defaults; a failure must not keep the user out.
    await context.queryClient.ensureQueryData(queries.preferences.get()).catch(() => null);
    appStore.set({ isAdmin: session.user.role === "admin" });
    return { session };
  },
  component: lazyRouteComponent(() => import("./layout/SignedInLayout"), "SignedInLayout"),
});

const homeRoute = createRoute({
  getParentRoute: () => signedInRoute,
  path: "/",
  beforeLoad: async ({ context }) => {
    const preferences = await context.queryClient.ensureQueryData(queries.preferences.get()).catch(() => null);
    throw redirect({ to: homeViewPath((preferences as { homeView?: unknown } | null)?.homeView) });
  },
});

const newWorkspaceRoute = createRoute({
  getParentRoute: () => signedInRoute,
  path: "new-workspace",
  validateSearch: newWorkspaceSearch,
  staticData: { title: "New workspace" },
  beforeLoad: async ({ context, cause }) => {
    // Only opening the page is guarded: once the user's first workspace exists, the page
    // that created it re-reads its data on the way out and must not fail there.
    if (cause === "stay") return;
    const workspaces = await context.queryClient.ensureQueryData(queries.workspace.get());
    if (!appStore.get().isAdmin && workspaces.length > 0) {
      throw new Error(`Cannot create workspace, please contact ${env.PUBLIC_SUPPORT_EMAIL}.`);
    }
  },
  component: lazyRouteComponent(() => import("@/features/workspace/NewWorkspacePage"), "NewWorkspacePage"),
});

// ---- main layout ----
const mainRoute = createRoute({
  getParentRoute: () => signedInRoute,
  id: "main",
  validateSearch: detailSearch,
  beforeLoad: async ({ context }) => {
    const workspaceId = await resolveActiveWorkspace(context.queryClient, { activate: true });
    const qc = context.queryClient;
    void qc.prefetchQuery(queries.facets.get({ targetObjectType: "contact" }));
    void qc.prefetchQuery(queries.facets.get({ targetObjectType: "opportunity" }));
    void qc.prefetchQuery(queries.workspaceUsers.get());
    return { workspaceId };
  },
  component: lazyRouteComponent(() => import("./layout/MainLayout"), "MainLayout"),
});

type Parent = () => typeof mainRoute;
const screen = (getParentRoute: Parent, path: string, title: string, extra: Record<string, unknown> = {}) =>
  createRoute({ getParentRoute, path, staticData: { title }, component: placeholder, ...extra });
const toMain: Parent = () => mainRoute;

const upNextIndexRoute = createRoute({
  getParentRoute: toMain,
  path: "up-next",
  beforeLoad: () => {
    throw redirect({ to: "/up-next/$tab", params: { tab: "me" } });
  },
});
const upNextRoute = createRoute({
  getParentRoute: toMain,
  path: "up-next/$tab",
  staticData: { title: "Up Next" },
  beforeLoad: ({ context, params, cause }) => {
    if (cause !== "stay") prefetchUpNext(context.queryClient, params.tab);
  },
  component: lazyRouteComponent(() => import("@/features/tasks/up-next/UpNextPage"), "UpNextPage"),
});
const tasksRoute = createRoute({
  getParentRoute: toMain,
  path: "tasks",
  validateSearch: listSearch,
  staticData: { title: "Tasks" },
  beforeLoad: ({ context, search }) => {
    const qc = context.queryClient;
    void qc.prefetchQuery(queries.tasks.get(taskListQuery(search)));
    void qc.prefetchQuery(queries.views.get({ targetObjectType: "task" }));
  },
  component: lazyRouteComponent(() => import("@/features/tasks/TasksPage"), "TasksPage"),
});
const taskRoute = screen(toMain, "tasks/$taskId", "Task", {
  beforeLoad: ({ context, params }: { context: { queryClient: QueryClient }; params: { taskId: string } }) => {
    const qc = context.queryClient;
    void qc.prefetchQuery(queries.tasks.detail(params.taskId));
    void qc.prefetchQuery(queries.activities.byEntity("task", params.taskId));
  },
  component: lazyRouteComponent(() => import("@/features/tasks/TaskPage"), "TaskPage"),
});
const contactsRoute = createRoute({
  getParentRoute: toMain,
  path: "contacts",
  validateSearch: contactsSearch,
  staticData: { title: "Contacts" },
  beforeLoad: ({ context, search }) => {
    const qc = context.queryClient;
    // The page asked for starts loading with the screen's code, not after it, and before the
    // total: counting a large workspace takes the service longer than reading a page.
    void qc.prefetchQuery(queries.contacts.get(contactListQuery(search)));
    void qc.prefetchQuery(queries.contacts.count(contactCountQuery(search)));
    void qc.prefetchQuery(queries.views.get({ targetObjectType: "contact" }));
  },
  component: lazyRouteComponent(() => import("@/features/contacts/ContactsPage"), "ContactsPage"),
});
const contactImportRoute = createRoute({
  getParentRoute: toMain,
  path: "contacts/import",
  validateSearch: contactImportSearch,
  staticData: { title: "Import contacts" },
  component: lazyRouteComponent(() => import("@/features/import/ImportWizardPage"), "ImportWizardPage"),
});
const contactRoute = screen(toMain, "contacts/$contactId", "Contact", {
  beforeLoad: ({ context, params }: { context: { queryClient: QueryClient }; params: { contactId: string } }) => {
    void context.queryClient.prefetchQuery(queries.contacts.detail(params.contactId));
    void context.queryClient.prefetchQuery(queries.tasks.byContact(params.contactId));
  },
  component: lazyRouteComponent(() => import("@/features/contacts/ContactPage"), "ContactPage"),
});
const opportunitiesRoute = createRoute({
  getParentRoute: toMain,
  path: "opportunities",
  validateSearch: opportunitiesSearch,
  staticData: { title: "Opportunities" },
  beforeLoad: ({ context, search }) => {
    const qc = context.queryClient;
    // The rows shown (board or table page) first: counting takes the service longer than a page.
    if (layoutOf(search) === "board") void qc.prefetchQuery(queries.opportunities.all(opportunityBoardQuery(search)));
    else void qc.prefetchQuery(queries.opportunities.get(opportunityListQuery(search)));
    void qc.prefetchQuery(queries.opportunities.stages(stagesQuery(search)));
    void qc.prefetchQuery(queries.opportunities.pipelines());
    void qc.prefetchQuery(queries.opportunities.count());
    void qc.prefetchQuery(queries.views.get({ targetObjectType: "opportunity" }));
  },
  component: lazyRouteComponent(() => import("@/features/opportunities/OpportunitiesPage"), "OpportunitiesPage"),
});
const opportunityRoute = screen(toMain, "opportunities/$opportunityId", "Opportunity", {
  beforeLoad: ({ context, params }: { context: { queryClient: QueryClient }; params: { opportunityId: string } }) => {
    const qc = context.queryClient;
    void qc.prefetchQuery(queries.opportunities.detail(params.opportunityId));
    void qc.prefetchQuery(queries.opportunities.stages());
    void qc.prefetchQuery(queries.activities.byEntity("opportunity", params.opportunityId));
    void qc.prefetchQuery(queries.tasks.byOpportunity(params.opportunityId));
  },
  component: lazyRouteComponent(() => import("@/features/opportunities/OpportunityPage"), "OpportunityPage"),
});
const schedulesRoute = createRoute({
  getParentRoute: toMain,
  path: "schedules",
  validateSearch: schedulesSearch,
  staticData: { title: "Schedules" },
  loaderDeps: ({ search }) => ({ view: search.view, date: search.date }),
  loader: ({ context, deps }) => prefetchSchedules(context.queryClient, deps),
  component: lazyRouteComponent(() => import("@/features/scheduling/calendar/SchedulesPage"), "SchedulesPage"),
});
const outboundsRoute = createRoute({
  getParentRoute: toMain,
  path: "outbound",
  staticData: { title: "Outbound" },
  loader: ({ context }) => {
    void context.queryClient.prefetchQuery(queries.outbounds.get({}));
    void context.queryClient.prefetchQuery(queries.outbounds.aggregateStats());
  },
  component: lazyRouteComponent(() => import("@/features/outbound/OutboundListPage"), "OutboundListPage"),
});
const outboundNewRoute = createRoute({
  getParentRoute: toMain,
  path: "outbound/new",
  validateSearch: outboundNewSearch,
  staticData: { title: "New outbound" },
  component: lazyRouteComponent(() => import("@/features/outbound/NewOutboundPage"), "NewOutboundPage"),
});
// The header and tabs above every tab; the outbound is read before any tab's data.
const outboundRoute = createRoute({
  getParentRoute: toMain,
  path: "outbound/$outboundId",
  staticData: { title: "Outbound" },
  beforeLoad: async ({ context, params }) => {
    const qc = context.queryClient;
    const outbound = (await qc.ensureQueryData(queries.outbounds.detail(params.outboundId))) as {
      agentId?: string;
    } | null;
    if (!outbound) throw notFound();
    if (outbound.agentId) void qc.prefetchQuery(queries.agents.detail(outbound.agentId));
  },
  component: lazyRouteComponent(() => import("@/features/outbound/OutboundLayout"), "OutboundLayout"),
});
const toOutbound = () => outboundRoute;
const outboundIndexRoute = createRoute({
  getParentRoute: toOutbound,
  path: "/",
  beforeLoad: ({ params }) => {
    throw redirect({ to: "/outbound/$outboundId/overview", params, replace: true });
  },
});
const outboundOverviewRoute = createRoute({
  getParentRoute: toOutbound,
  path: "overview",
  staticData: { title: "Outbound overview" },
  loader: ({ context, params }) => {
    const qc = context.queryClient;
    void qc.prefetchQuery(queries.outbounds.stats(params.outboundId));
    void qc.prefetchQuery(queries.outbounds.dailyActivity(params.outboundId));
    void qc.prefetchQuery(queries.outbounds.statusBreakdown(params.outboundId));
  },
  component: lazyRouteComponent(() => import("@/features/outbound/OutboundOverviewPage"), "OutboundOverviewPage"),
});
const OutboundSettingsPage = lazyRouteComponent(
  () => import("@/features/outbound/settings/OutboundSettingsPage"),
  "OutboundSettingsPage",
);
const outboundSettingsRoute = createRoute({
  getParentRoute: toOutbound,
  path: "settings",
  staticData: { title: "Outbound settings" },
  component: function OutboundSettingsScreen() {
    const { outboundId } = outboundSettingsRoute.useParams();
    return <OutboundSettingsPage outboundId={outboundId} />;
  },
});
const conversationScreen = (name: keyof typeof import("@/features/conversations/screens")) =>
  lazyRouteComponent(() => import("@/features/conversations/screens"), name);
const outboundConversationsRoute = createRoute({
  getParentRoute: toOutbound,
  path: "conversations",
  staticData: { title: "Outbound conversations" },
  loader: ({ context, params }) => loadOutboundConversations(context.queryClient, params.outboundId),
  component: conversationScreen("OutboundConversationsScreen"),
});
const outboundConversationsIndexRoute = createRoute({
  getParentRoute: () => outboundConversationsRoute,
  path: "/",
  component: conversationScreen("SelectConversation"),
});
const outboundConversationRoute = createRoute({
  getParentRoute: () => outboundConversationsRoute,
  path: "$conversationId",
  staticData: { title: "Conversation" },
  loader: ({ context, params }) =>
    loadConversation(context.queryClient, { kind: "outbound", id: params.outboundId }, params.conversationId),
  component: conversationScreen("OutboundConversationScreen"),
});
const inboxesRoute = createRoute({
  getParentRoute: toMain,
  path: "inboxes",
  beforeLoad: () => {
    throw redirect({ to: "/" });
  },
});
const inboxNewRoute = screen(toMain, "inboxes/new", "New inbox", {
  component: lazyRouteComponent(() => import("@/features/inboxes/NewInboxPage"), "NewInboxPage"),
});
const inboxRoute = createRoute({
  getParentRoute: toMain,
  path: "inboxes/$inboxId",
  beforeLoad: ({ params }) => {
    throw redirect({ to: "/inboxes/$inboxId/conversations", params });
  },
});
const inboxConversationsRoute = createRoute({
  getParentRoute: toMain,
  path: "inboxes/$inboxId/conversations",
  staticData: { title: "Conversations" },
  loader: ({ context, params }) => loadInboxConversations(context.queryClient, params.inboxId),
  component: conversationScreen("InboxConversationsScreen"),
});
const inboxConversationsIndexRoute = createRoute({
  getParentRoute: () => inboxConversationsRoute,
  path: "/",
  component: conversationScreen("SelectConversation"),
});
const inboxConversationRoute = createRoute({
  getParentRoute: () => inboxConversationsRoute,
  path: "$conversationId",
  staticData: { title: "Conversation" },
  loader: ({ context, params }) =>
    loadConversation(context.queryClient, { kind: "inbox", id: params.inboxId }, params.conversationId),
  component: conversationScreen("InboxConversationScreen"),
});
const inboxSettingsRoute = screen(toMain, "inboxes/$inboxId/settings", "Inbox settings", {
  beforeLoad: async ({ context, params }: { context: { queryClient: QueryClient }; params: { inboxId: string } }) => {
    const qc = context.queryClient;
    const inbox = (await qc.ensureQueryData(queries.inboxes.detail(params.inboxId))) as { agentId?: string } | null;
    if (inbox?.agentId) void qc.prefetchQuery(queries.agents.detail(inbox.agentId));
    void qc.prefetchQuery(queries.inboxes.receivers(params.inboxId));
    void qc.prefetchQuery(queries.inboxes.members(params.inboxId));
  },
  component: lazyRouteComponent(() => import("@/features/inboxes/InboxSettingsPage"), "InboxSettingsPage"),
});

const adminRoute = createRoute({
  getParentRoute: toMain,
  path: "admin",
  beforeLoad: async ({ context, cause }) => {
    // Entering the console reads the role afresh, so an operator whose role was taken away loses it
    // at once; paging inside it keeps the session just read.
    const qc = context.queryClient;
    const session =
      cause === "stay"
        ? await qc.ensureQueryData(queries.session.get())
        : await qc.fetchQuery({ ...queries.session.get(), staleTime: 0 });
    const isAdmin = session?.user.role === "admin";
    appStore.set({ isAdmin });
    if (!isAdmin) throw redirect({ to: "/", replace: true });
  },
});
const adminIndexRoute = createRoute({
  getParentRoute: () => adminRoute,
  path: "/",
  beforeLoad: () => {
    throw redirect({ to: "/admin/users", replace: true });
  },
});
const adminUsersRoute = createRoute({
  getParentRoute: () => adminRoute,
  path: "users",
  validateSearch: adminListSearch,
  staticData: { title: "Users" },
  beforeLoad: ({ context, search }) => {
    void context.queryClient.prefetchQuery(queries.admin.users.get(adminListRequest(search)));
    void context.queryClient.prefetchQuery(queries.admin.users.count());
  },
  component: lazyRouteComponent(() => import("@/features/admin/AdminUsersPage"), "AdminUsersPage"),
});
const adminWaitlistRoute = createRoute({
  getParentRoute: () => adminRoute,
  path: "waitlist",
  validateSearch: adminListSearch,
  staticData: { title: "Waitlist" },
  beforeLoad: ({ context, search }) => {
    void context.queryClient.prefetchQuery(queries.admin.waitlist.get(adminListRequest(search)));
    void context.queryClient.prefetchQuery(queries.admin.waitlist.count());
  },
  component: lazyRouteComponent(() => import("@/features/admin/AdminWaitlistPage"), "AdminWaitlistPage"),
});

// ---- settings ----
const settingsRoute = createRoute({
  getParentRoute: () => signedInRoute,
  path: "settings",
  beforeLoad: async ({ context }) => {
    const workspaceId = await resolveActiveWorkspace(context.queryClient, { activate: false });
    const qc = context.queryClient;
    await qc.ensureQueryData(queries.activeMember.get()).catch(() => null);
    void qc.prefetchQuery(queries.facets.get({ targetObjectType: "contact" }));
    void qc.prefetchQuery(queries.facets.get({ targetObjectType: "opportunity" }));
    void qc.prefetchQuery(queries.workspaceUsers.get());
    return { workspaceId };
  },
  component: lazyRouteComponent(() => import("./layout/SettingsLayout"), "SettingsLayout"),
});
const toSettings = () => settingsRoute;
const settingsScreen = (path: string, title: string, component = placeholder) =>
  createRoute({ getParentRoute: toSettings, path, staticData: { title }, component });

const settingsIndexRoute = createRoute({
  getParentRoute: toSettings,
  path: "/",
  beforeLoad: () => {
    throw redirect({ to: "/settings/profile" });
  },
});
const profileRoute = settingsScreen(
  "profile",
  "Profile",
  lazyRouteComponent(() => import("@/features/settings/ProfilePage"), "ProfilePage"),
);
const notificationSettingsRoute = settingsScreen(
  "notifications",
  "Notifications",
  lazyRouteComponent(() => import("@/features/notifications/NotificationSettingsPage"), "NotificationSettingsPage"),
);
const securityRoute = settingsScreen(
  "security",
  "Security & access",
  lazyRouteComponent(() => import("@/features/settings/SecurityScreen"), "SecurityScreen"),
);
const workspaceAdminRoute = createRoute({
  getParentRoute: toSettings,
  id: "workspace-admin",
  beforeLoad: async ({ context }) => {
    const member = await context.queryClient.ensureQueryData(queries.activeMember.get()).catch(() => null);
    if (member?.role !== "admin" && member?.role !== "owner") throw redirect({ to: "/settings", replace: true });
  },
});
const workspaceSettingsRoute = createRoute({
  getParentRoute: () => workspaceAdminRoute,
  path: "workspace",
  staticData: { title: "Workspace" },
  component: lazyRouteComponent(() => import("@/features/settings/WorkspaceSettingsPage"), "WorkspaceSettingsPage"),
});
const membersRoute = createRoute({
  getParentRoute: () => workspaceAdminRoute,
  path: "members",
  staticData: { title: "Members" },
  component: lazyRouteComponent(() => import("@/features/workspace/MembersPage"), "MembersPage"),
});
const channelsRoute = createRoute({
  getParentRoute: () => workspaceAdminRoute,
  path: "channels",
  staticData: { title: "Channels" },
  component: lazyRouteComponent(() => import("@/features/channels/ChannelsPage"), "ChannelsPage"),
});
const generalRoute = createRoute({
  getParentRoute: toSettings,
  path: "general",
  beforeLoad: () => {
    throw redirect({ to: "/settings/workspace", replace: true });
  },
});
const dataModelRoute = createRoute({
  getParentRoute: toSettings,
  path: "data-model",
  validateSearch: dataModelSearch,
  staticData: { title: "Data model" },
  component: lazyRouteComponent(() => import("@/features/data-model/DataModelPage"), "DataModelPage"),
});
const stagesRoute = settingsScreen(
  "opportunity-stages",
  "Opportunity stages",
  lazyRouteComponent(() => import("@/features/opportunities/stages/OpportunityStagesPage"), "OpportunityStagesPage"),
);
const appointmentTypesRoute = createRoute({
  getParentRoute: toSettings,
  path: "appointment-types",
  staticData: { title: "Appointment types" },
  loader: ({ context }) => {
    void context.queryClient.prefetchQuery(queries.appointmentTypes.get());
    void context.queryClient.prefetchQuery(queries.workspaceUsers.get());
  },
  component: lazyRouteComponent(() => import("@/features/scheduling/AppointmentTypesPage"), "AppointmentTypesPage"),
});
const appointmentTypeRoute = createRoute({
  getParentRoute: toSettings,
  path: "appointment-types/$appointmentId",
  validateSearch: appointmentTypeSearch,
  staticData: { title: "Appointment type" },
  loader: ({ context, params }) => {
    const { queryClient } = context;
    for (const options of [
      queries.appointmentTypes.get(),
      queries.workspaceUsers.get(),
      queries.availabilityRules.get(params.appointmentId),
      queries.appointmentTypeQuestions.get(params.appointmentId),
      queries.preferences.get(),
      queries.preferences.getWorkspaceDefaults(),
    ] as const)
      void queryClient.prefetchQuery(options as Parameters<QueryClient["prefetchQuery"]>[0]);
  },
  component: lazyRouteComponent(
    () => import("@/features/scheduling/AppointmentTypeEditorPage"),
    "AppointmentTypeEditorPage",
  ),
});
const complianceRoute = settingsScreen(
  "compliance",
  "Compliance",
  lazyRouteComponent(() => import("@/features/channels/CompliancePage"), "CompliancePage"),
);
const knowledgeBaseRoute = settingsScreen(
  "knowledge-base",
  "Knowledge base",
  lazyRouteComponent(() => import("@/features/knowledge-base/KnowledgeBasePage"), "KnowledgeBasePage"),
);
const importHistoryRoute = settingsScreen(
  "import-history",
  "Import history",
  lazyRouteComponent(() => import("@/features/import/ImportHistoryPage"), "ImportHistoryPage"),
);

export const routeTree = rootRoute.addChildren([
  bookingRoute,
  signedOutRoute.addChildren([signInRoute, signUpRoute]),
  signedInRoute.addChildren([
    homeRoute,
    newWorkspaceRoute,
    mainRoute.addChildren([
      upNextIndexRoute,
      upNextRoute,
      tasksRoute,
      taskRoute,
      contactsRoute,
      contactImportRoute,
      contactRoute,
      opportunitiesRoute,
      opportunityRoute,
      schedulesRoute,
      outboundsRoute,
      outboundNewRoute,
      outboundRoute.addChildren([
        outboundIndexRoute,
        outboundOverviewRoute,
        outboundSettingsRoute,
        outboundConversationsRoute.addChildren([outboundConversationsIndexRoute, outboundConversationRoute]),
      ]),
      inboxesRoute,
      inboxNewRoute,
      inboxRoute,
      inboxConversationsRoute.addChildren([inboxConversationsIndexRoute, inboxConversationRoute]),
      inboxSettingsRoute,
      adminRoute.addChildren([adminIndexRoute, adminUsersRoute, adminWaitlistRoute]),
    ]),
    settingsRoute.addChildren([
      settingsIndexRoute,
      profileRoute,
      notificationSettingsRoute,
      securityRoute,
      workspaceAdminRoute.addChildren([workspaceSettingsRoute, membersRoute, channelsRoute]),
      generalRoute,
      dataModelRoute,
      stagesRoute,
      appointmentTypesRoute,
      appointmentTypeRoute,
      complianceRoute,
      knowledgeBaseRoute,
      importHistoryRoute,
    ]),
  ]),
]);

export function createAppRouter(context: RouterContext) {
  return createRouter({
    routeTree,
    context,
    scrollRestoration: true,
    defaultPendingMs: 250,
    defaultPendingMinMs: 200,
    defaultPendingComponent: PendingView,
    defaultErrorComponent: DefaultErrorView,
    defaultNotFoundComponent: NotFoundView,
    defaultPreload: "intent",
    // Every loader reads from the query cache, which decides freshness itself.
    defaultPreloadStaleTime: 0,
  });
}
