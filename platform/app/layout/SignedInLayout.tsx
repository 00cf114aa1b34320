import { useQuery } from "@tanstack/react-query";
import { Outlet } from "@tanstack/react-router";
import { useEffect } from "react";
import { UpdateCard } from "@/features/updates/UpdateCard";
import { useScheduledUpdateCheck, useUpdater } from "@/features/updates/useUpdater";
import { queries } from "@/app/queries";
import { isDesktopRuntime } from "@/app/runtime";
import { setReportUser } from "@/app/telemetry";
import { activeWorkspaceOf } from "@/app/workspace";
import { SignedInProviders } from "./SignedInProviders";

export function SignedInLayout() {
  const { data: session } = useQuery(queries.session.get());
  const { data: workspaces } = useQuery(queries.workspace.get());
  const workspaceId = activeWorkspaceOf(session, workspaces);
  const updater = useUpdater(isDesktopRuntime);
  useScheduledUpdateCheck(updater);

  useEffect(() => {
    if (session) setReportUser({ email: session.user.email, id: session.user.id, name: session.user.name });
  }, [session]);

  return (
    <>
      {workspaceId ? (
        <SignedInProviders key={workspaceId} workspaceId={workspaceId}>
          <Outlet />
        </SignedInProviders>
      ) : (
        <Outlet />
      )}
      <UpdateCard
        status={updater.status}
        isDesktop={updater.isDesktop}
        onLater={updater.dismiss}
        onRestart={() => void updater.relaunch()}
      />
    </>
  );
}
