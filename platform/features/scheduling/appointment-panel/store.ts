import { useSyncExternalStore } from "react";

/** Where the pointer was when the panel was asked for, in window coordinates. */
export interface PanelAnchor {
  x: number;
  y: number;
}

/** What the appointment panel is asked to show: a new appointment over a span, or an existing one. */
export type AppointmentPanelRequest =
  | {
      mode: "create";
      start: Date | string | number;
      end: Date | string | number;
      allDay?: boolean;
      anchor?: PanelAnchor;
    }
  | { mode: "edit"; appointmentId: string; anchor?: PanelAnchor };

/** The times the open panel holds, so a calendar can draw its selection to match. */
export interface PanelSpan {
  start: number;
  end: number;
  allDay: boolean;
}

interface PanelState {
  request: AppointmentPanelRequest | null;
  /** Bumped on every open, so opening the same slot twice starts a fresh form. */
  serial: number;
  span: PanelSpan | null;
}

let state: PanelState = { request: null, serial: 0, span: null };
const listeners = new Set<() => void>();

function set(next: PanelState) {
  state = next;
  listeners.forEach((l) => l());
}

export const appointmentPanelStore = {
  get: () => state,
  open(request: AppointmentPanelRequest) {
    set({ request, serial: state.serial + 1, span: null });
  },
  close() {
    if (state.request) set({ ...state, request: null, span: null });
  },
  setSpan(span: PanelSpan | null) {
    const now = state.span;
    if (now === span || (now && span && now.start === span.start && now.end === span.end && now.allDay === span.allDay))
      return;
    set({ ...state, span });
  },
  subscribe(listener: () => void) {
    listeners.add(listener);
    return () => listeners.delete(listener);
  },
};

export function useAppointmentPanelState() {
  return useSyncExternalStore(appointmentPanelStore.subscribe, appointmentPanelStore.get, appointmentPanelStore.get);
}
