import { Outlet } from "@tanstack/react-router";
import { useEffect } from "react";
import { installExternalLinkHandler } from "../external-links";
import { isDesktopRuntime } from "../runtime";

export function RootLayout() {
  useEffect(() => (isDesktopRuntime ? installExternalLinkHandler() : undefined), []);
  return <Outlet />;
}
