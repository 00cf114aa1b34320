import { appointmentPanelStore, type AppointmentPanelRequest } from "./store";

export { AppointmentPanelHost } from "./AppointmentPanelHost";
export { useAppointmentPanelState } from "./store";
export type { AppointmentPanelRequest, PanelAnchor, PanelSpan } from "./store";

/**
 * Opens the floating appointment panel for a new span or an existing appointment. While it
 * is open, `useAppointmentPanelState().span` follows the times in the form, and `request`
 * turns null when it closes.
 */
export function openAppointmentPanel(request: AppointmentPanelRequest) {
  appointmentPanelStore.open(request);
}

export function closeAppointmentPanel() {
  appointmentPanelStore.close();
}
