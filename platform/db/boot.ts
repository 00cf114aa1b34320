// The store's worker as the page boots: started before the page knows who is signed in, so
// that fetching and compiling the engine overlap the page's own start. Kept apart from the
// database host so the page's first script does not carry the engine's client.
import seedUrl from "virtual:store-seed";
import { desktopRuntime } from "./deps";
import { PREWARM_MESSAGE, TIMING_MESSAGE, type StoreMeta } from "./workerProtocol";

/** Timings of the page's store opening, for the cold-start measurements. */
export const openingTimings: Record<string, number> = {};
export const markTiming = (name: string) => {
  openingTimings[name] ??= performance.now();
};

export function createStoreWorker(): Worker {
  const worker = new Worker(new URL("./worker.ts", import.meta.url), { type: "module", name: "tessarind-store" });
  worker.addEventListener("message", (event: MessageEvent) => {
    const data = event.data as { type?: string; name?: string; at?: number };
    if (data?.type === TIMING_MESSAGE && data.name && data.at) {
      openingTimings[data.name] ??= data.at - performance.timeOrigin;
    }
  });
  return worker;
}

/** The workspace whose store this profile opened last: the likely one at the next start. */
export const LAST_STORE_KEY = "tessarind:last-store";
/** Set by a sign-in and cleared by a sign-out: the next start is likely signed in. */
export const SESSION_KEY = "tessarind:session-likely";

export function rememberedWorkspace(): string | null {
  try {
    return globalThis.localStorage?.getItem(LAST_STORE_KEY) || null;
  } catch {
    return null;
  }
}

// Both keys are only hints for the next start: storage may be unavailable.
function writeHint(key: string, value: string | null) {
  try {
    if (value) globalThis.localStorage?.setItem(key, value);
    else globalThis.localStorage?.removeItem(key);
  } catch {
    /* empty */
  }
}

export function rememberWorkspace(workspaceId: string) {
  writeHint(LAST_STORE_KEY, workspaceId);
  writeHint(SESSION_KEY, "1");
}

/** A sign-in succeeded: the page that follows prewarms the store. */
export const expectSession = () => writeHint(SESSION_KEY, "1");

let prewarmed: Worker | null = null;

/**
 * Starts the store's worker early: it fetches and compiles the engine, and for a store not
 * yet in this profile loads the prebuilt data directory. Nothing is opened; `ready` opens
 * the store once the workspace is known, in this same worker.
 */
export function prewarmStore(): void {
  if (prewarmed || typeof Worker === "undefined") return;
  prewarmed = createStoreWorker();
  markTiming("prewarm");
  const meta: StoreMeta = { workspaceId: rememberedWorkspace() ?? undefined, isDesktop: desktopRuntime(), seedUrl };
  prewarmed.postMessage({ type: PREWARM_MESSAGE, meta });
}

/** A session is likely when this profile signed in or opened a store and did not sign out since. */
export function sessionLikely(): boolean {
  try {
    return globalThis.localStorage?.getItem(SESSION_KEY) === "1";
  } catch {
    return false;
  }
}

/** The worker started early, handed over once. */
export function takePrewarmedWorker(): Worker | null {
  const worker = prewarmed;
  prewarmed = null;
  return worker;
}

/** Signing out: the next start of the page loads nothing of the store before a sign-in. */
export function forgetSession() {
  writeHint(SESSION_KEY, null);
  writeHint(LAST_STORE_KEY, null);
}
