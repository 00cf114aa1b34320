import { useQuery } from "@tanstack/react-query";
import { useNavigate } from "@tanstack/react-router";
import {
  Bell,
  Brain,
  CalendarDays,
  CalendarPlus,
  CheckSquare,
  Contact,
  Database,
  Handshake,
  Inbox,
  Laptop,
  Layers,
  Moon,
  Plug,
  Scale,
  Send,
  Settings,
  Shield,
  Sparkles,
  Sun,
  User,
  Users,
  Building2,
  CalendarClock,
} from "lucide-react";
import { useMemo } from "react";
import { useAppStore } from "@/app/app-store";
import { queries } from "@/app/queries";
import { useTheme, type Theme } from "@/app/theme";
import type { CommandAction } from "./actions";
import { useRegisterCommandActions } from "./registry";

type Go = (to: string, search?: Record<string, unknown>) => void;

const themeTitle = (label: string) => (
  <span>
    Set theme to <span className="font-semibold">{label}</span>
  </span>
);

export function buildGlobalActions(options: {
  go: Go;
  setTheme: (theme: Theme) => void;
  isAdmin: boolean;
  isWorkspaceAdmin: boolean;
}): CommandAction[] {
  const { go, setTheme, isAdmin, isWorkspaceAdmin } = options;
  const settingsPage = (
    id: string,
    title: string,
    group: string,
    to: string,
    keywords: string[],
    icon: CommandAction["icon"],
  ): CommandAction => ({ id, title, group, keywords, icon, run: () => go(to) });

  const settingsChildren: CommandAction[] = [
    settingsPage("settings.profile", "Go to Profile", "Account", "/settings/profile", ["profile", "account"], User),
    settingsPage(
      "settings.notifications",
      "Go to Notifications",
      "Account",
      "/settings/notifications",
      ["notifications", "alerts"],
      Bell,
    ),
    settingsPage(
      "settings.security",
      "Go to Security & access",
      "Account",
      "/settings/security",
      ["security", "password", "access"],
      Shield,
    ),
    settingsPage(
      "settings.data-model",
      "Go to Data model",
      "Features",
      "/settings/data-model",
      ["data", "model", "fields", "facets", "custom"],
      Database,
    ),
    settingsPage(
      "settings.opportunity-stages",
      "Go to Opportunity stages",
      "Features",
      "/settings/opportunity-stages",
      ["opportunity", "stages", "pipeline", "deals"],
      Layers,
    ),
    settingsPage(
      "settings.appointment-types",
      "Go to Appointment types",
      "Features",
      "/settings/appointment-types",
      ["appointment", "types", "scheduling", "calendar"],
      CalendarClock,
    ),
    settingsPage(
      "settings.compliance",
      "Go to Compliance",
      "Features",
      "/settings/compliance",
      ["compliance", "regulations"],
      Scale,
    ),
    settingsPage(
      "settings.knowledge-base",
      "Go to Knowledge base",
      "Features",
      "/settings/knowledge-base",
      ["knowledge", "base", "ai", "brain"],
      Brain,
    ),
    ...(isWorkspaceAdmin
      ? [
          settingsPage(
            "settings.workspace",
            "Go to Workspace",
            "Administration",
            "/settings/workspace",
            ["workspace", "timezone", "date", "time"],
            Building2,
          ),
          settingsPage(
            "settings.members",
            "Go to Members",
            "Administration",
            "/settings/members",
            ["members", "team", "invite"],
            Users,
          ),
          settingsPage(
            "settings.channels",
            "Go to Channels",
            "Administration",
            "/settings/channels",
            ["channels", "integrations", "email", "sms"],
            Plug,
          ),
        ]
      : []),
  ];

  const nav = (
    id: string,
    title: string,
    keywords: string[],
    score: number,
    to: string,
    icon: CommandAction["icon"],
  ): CommandAction => ({
    id,
    group: "Navigation",
    title,
    keywords,
    score,
    icon,
    run: () => go(to),
  });

  return [
    nav("navigation.contacts", "Go to Contacts", ["contacts", "customers"], 101, "/contacts", Contact),
    nav(
      "navigation.opportunities",
      "Go to Opportunities",
      ["opportunities", "pipeline", "deals"],
      102,
      "/opportunities",
      Handshake,
    ),
    nav("navigation.outbound", "Go to Outbound", ["outbound", "campaigns"], 103, "/outbound", Send),
    nav(
      "navigation.schedules",
      "Go to Schedules",
      ["schedules", "calendar", "appointments"],
      104,
      "/schedules",
      CalendarDays,
    ),
    nav("navigation.settings", "Go to Settings", ["settings"], 105, "/settings", Settings),
    nav("navigation.tasks", "Go to Tasks", ["tasks", "todo", "assignments"], 106, "/tasks", CheckSquare),
    nav("navigation.up-next", "Go to Up next", ["up next", "queue", "upcoming"], 107, "/up-next/me", Sparkles),
    // "New Contact", "New Opportunity" and "New Task" are registered by their dialogs (TessarindNewContactAction,
    // TessarindCreateOpportunityAction, TessarindNewTaskAction). The other creation dialogs belong to their record
    // screens; until they open here, their actions lead to the list.
    {
      id: "actions.inbox",
      group: "Actions",
      title: "New Inbox",
      keywords: ["create inbox", "new inbox", "mailbox"],
      score: 113,
      icon: Inbox,
      run: () => go("/inboxes/new"),
    },
    {
      id: "actions.appointment",
      group: "Actions",
      title: "New Appointment",
      keywords: ["create appointment", "event", "meeting", "schedule", "new appointment"],
      score: 115,
      icon: CalendarPlus,
      run: () => go("/schedules", { create: true }),
    },
    {
      id: "actions.outbound",
      group: "Actions",
      title: "New Outbound",
      keywords: ["create outbound", "campaign", "new outbound", "send"],
      score: 115,
      icon: Send,
      run: () => go("/outbound/new"),
    },
    ...(isAdmin
      ? [
          {
            id: "admin.users",
            group: "Admin",
            title: "Go to Users",
            keywords: ["admin", "users", "management"],
            score: 120,
            icon: Users,
            run: () => go("/admin/users"),
          },
          {
            id: "admin.waitlist",
            group: "Admin",
            title: "Go to Waitlist",
            keywords: ["admin", "waitlist", "pending"],
            score: 121,
            icon: Shield,
            run: () => go("/admin/waitlist"),
          },
        ]
      : []),
    {
      id: "appearance.auto",
      group: "Appearance",
      title: themeTitle("Auto"),
      label: "Set theme to Auto",
      keywords: ["auto mode", "theme"],
      icon: Laptop,
      run: () => setTheme("system"),
    },
    {
      id: "appearance.dark",
      group: "Appearance",
      title: themeTitle("Dark mode"),
      label: "Set theme to Dark mode",
      keywords: ["dark mode", "theme"],
      icon: Moon,
      run: () => setTheme("dark"),
    },
    {
      id: "appearance.light",
      group: "Appearance",
      title: themeTitle("Light mode"),
      label: "Set theme to Light mode",
      keywords: ["light mode", "theme"],
      icon: Sun,
      run: () => setTheme("light"),
    },
    {
      id: "quick-access.settings",
      group: "Quick Access",
      title: "Open Settings",
      keywords: [
        "settings",
        "appointment",
        "data",
        "model",
        "opportunity",
        "stages",
        "profile",
        "notifications",
        "security",
        "compliance",
        "knowledge",
        "channels",
        ...(isWorkspaceAdmin ? ["invite", "members", "workspace"] : []),
      ],
      icon: Settings,
      children: settingsChildren,
    },
  ];
}

export function useGlobalCommandActions() {
  const navigate = useNavigate();
  const { setTheme } = useTheme();
  const isAdmin = useAppStore((s) => s.isAdmin);
  const { data: member } = useQuery(queries.activeMember.get());
  const isWorkspaceAdmin = member?.role === "admin" || member?.role === "owner";
  const actions = useMemo(
    () =>
      buildGlobalActions({
        go: (to, search) => void navigate({ to, search: search as never }),
        setTheme,
        isAdmin,
        isWorkspaceAdmin,
      }),
    [navigate, setTheme, isAdmin, isWorkspaceAdmin],
  );
  useRegisterCommandActions("global", actions);
}
