import { Outlet } from "@tanstack/react-router";
import { useEffect } from "react";
import { installExternalLinkHandler } from "@/app/external-links";
import { isDesktopRuntime } from "@/app/runtime";

export function RootLayout() {
  useEffect(() => (isDesktopRuntime ? installExternalLinkHandler() : undefined), []);
  return <Outlet />;
}
