export { AppointmentPanelHost } from "./AppointmentPanelHost";
export type { AppointmentPanelRequest } from "./store";
import { appointmentPanelStore, type AppointmentPanelRequest } from "./store";

/** Opens the floating appointment panel for a new span or an existing appointment. */
export function openAppointmentPanel(request: AppointmentPanelRequest) {
  appointmentPanelStore.open(request);
}

export function closeAppointmentPanel() {
  appointmentPanelStore.close();
}
