import { env } from "./env";

/** Whether the page runs inside the desktop shell; decided once at load. */
export function detectDesktopRuntime(flag: boolean, scope: object | undefined): boolean {
  if (flag) return true;
  if (!scope) return false;
  return "__TESSARIND__" in scope || "__TESSARIND_INTERNALS__" in scope;
}

export const isDesktopRuntime: boolean = detectDesktopRuntime(
  env.PUBLIC_DESKTOP_RUNTIME,
  typeof window === "undefined" ? undefined : window,
);
