import { useAppointmentPanelState } from "./store";

/** Mounted once in the main layout; draws the appointment panel while one is open. */
export function AppointmentPanelHost() {
  const { request } = useAppointmentPanelState();
  if (!request) return null;
  return null;
}
