import { useCallback, useEffect, useReducer, useRef } from "react";
import { invoke as desktopInvoke } from "@/app/desktop";
import { initialUpdateStatus, messageOr, updateReducer } from "./update-status";

export interface FoundUpdate {
  version: string;
  currentVersion?: string;
  date?: string;
  body?: string;
  rid: number | string;
}

interface ProgressPayload {
  event: "Started" | "Progress" | "Finished";
  data?: { contentLength?: number; chunkLength?: number };
}

export interface UpdaterDeps {
  invoke: (command: string, args?: object) => Promise<unknown>;
  reload: () => void;
}

const defaultDeps: UpdaterDeps = {
  invoke: desktopInvoke,
  reload: () => window.location.reload(),
};

export function useUpdater(isDesktop: boolean, deps: UpdaterDeps = defaultDeps) {
  const [status, dispatch] = useReducer(updateReducer, initialUpdateStatus);
  const held = useRef<FoundUpdate | null>(null);

  const check = useCallback(async (): Promise<boolean> => {
    dispatch({ type: "check" });
    try {
      const update = (await deps.invoke("plugin:updater|check")) as FoundUpdate | null | undefined;
      if (update && update.version) {
        held.current = update;
        dispatch({ type: "found", version: update.version, body: update.body });
        return true;
      }
      dispatch({ type: "none" });
      return false;
    } catch (error) {
      dispatch({ type: "failed", error: messageOr(error, "Update check failed") });
      return false;
    }
  }, [deps]);

  const downloadAndInstall = useCallback(async () => {
    const update = held.current;
    if (!update) return;
    dispatch({ type: "download" });
    const onEvent = (payload: unknown) => {
      const p = payload as ProgressPayload;
      if (p.event === "Started") dispatch({ type: "started", contentLength: p.data?.contentLength });
      else if (p.event === "Progress") dispatch({ type: "progress", chunkLength: p.data?.chunkLength ?? 0 });
      else if (p.event === "Finished") dispatch({ type: "finished" });
    };
    try {
      await deps.invoke("plugin:updater|download_and_install", { rid: update.rid, onEvent });
      dispatch({ type: "finished" });
    } catch (error) {
      dispatch({ type: "failed", error: messageOr(error, "Update failed") });
    }
  }, [deps]);

  const relaunch = useCallback(async () => {
    try {
      await deps.invoke("plugin:process|restart");
    } catch {
      deps.reload();
    }
  }, [deps]);

  const dismiss = useCallback(() => {
    held.current = null;
    dispatch({ type: "dismiss" });
  }, []);

  return { status, check, downloadAndInstall, relaunch, dismiss, isDesktop };
}

export const UPDATE_CHECK_DELAY_MS = 3_000;

/** Schedules the one update check of this page load; leaving earlier cancels it. */
export function useScheduledUpdateCheck(updater: ReturnType<typeof useUpdater>) {
  const { isDesktop, check, downloadAndInstall } = updater;
  useEffect(() => {
    if (!isDesktop) return;
    let cancelled = false;
    const timer = setTimeout(async () => {
      const found = await check();
      if (found && !cancelled) await downloadAndInstall();
    }, UPDATE_CHECK_DELAY_MS);
    return () => {
      cancelled = true;
      clearTimeout(timer);
    };
  }, [isDesktop, check, downloadAndInstall]);
}
