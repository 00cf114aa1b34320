import { useSyncExternalStore } from "react";

/** What the appointment panel is asked to show: a new appointment over a span, or an existing one. */
export type AppointmentPanelRequest =
  | { mode: "create"; start: Date | string; end: Date | string; allDay?: boolean }
  | { mode: "edit"; appointmentId: string };

interface PanelState {
  request: AppointmentPanelRequest | null;
  /** Bumped on every open, so opening the same slot twice starts a fresh form. */
  serial: number;
}

let state: PanelState = { request: null, serial: 0 };
const listeners = new Set<() => void>();

function set(next: PanelState) {
  state = next;
  listeners.forEach((l) => l());
}

export const appointmentPanelStore = {
  get: () => state,
  open(request: AppointmentPanelRequest) {
    set({ request, serial: state.serial + 1 });
  },
  close() {
    if (state.request) set({ ...state, request: null });
  },
  subscribe(listener: () => void) {
    listeners.add(listener);
    return () => listeners.delete(listener);
  },
};

export function useAppointmentPanelState() {
  return useSyncExternalStore(appointmentPanelStore.subscribe, appointmentPanelStore.get, appointmentPanelStore.get);
}
