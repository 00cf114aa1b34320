const HOME_VIEWS: Record<string, string> = {
  "/up-next": "/up-next",
  contacts: "/contacts",
  opportunities: "/opportunities",
  outbound: "/outbound",
  schedules: "/schedules",
  tasks: "/tasks",
};

/** Where the signed-in index leads for a stored home view preference. */
export function homeViewPath(homeView: unknown): string {
  return (typeof homeView === "string" && HOME_VIEWS[homeView]) || "/up-next";
}
