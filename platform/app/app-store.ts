import { useSyncExternalStore } from "react";

export interface AppFlags {
  isAdmin: boolean;
  rightPanelVisible: boolean;
  sidebarVisible: boolean;
}
const initial: AppFlags = { isAdmin: false, rightPanelVisible: true, sidebarVisible: true };

let state: AppFlags = initial;
const listeners = new Set<() => void>();

export const appStore = {
  get: () => state,
  set(patch: Partial<AppFlags> | ((s: AppFlags) => Partial<AppFlags>)) {
    const next = { ...state, ...(typeof patch === "function" ? patch(state) : patch) };
    if ((Object.keys(next) as (keyof AppFlags)[]).every((k) => next[k] === state[k])) return;
    state = next;
    listeners.forEach((l) => l());
  },
  reset() {
    appStore.set(initial);
  },
  subscribe(listener: () => void) {
    listeners.add(listener);
    return () => listeners.delete(listener);
  },
};

export function useAppStore<T>(select: (s: AppFlags) => T): T {
  return useSyncExternalStore(
    appStore.subscribe,
    () => select(state),
    () => select(initial),
  );
}
