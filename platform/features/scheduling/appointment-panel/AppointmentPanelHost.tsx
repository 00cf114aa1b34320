import { lazy, Suspense } from "react";
import { appointmentPanelStore, useAppointmentPanelState } from "./store";

// The form and its pickers load with the first appointment opened, not with every page.
const AppointmentPanel = lazy(() => import("./AppointmentPanel").then((m) => ({ default: m.AppointmentPanel })));

/** Mounted once in the main layout; draws the appointment panel while one is open. */
export function AppointmentPanelHost() {
  const { request, serial } = useAppointmentPanelState();
  if (!request) return null;
  return (
    <Suspense fallback={null}>
      <AppointmentPanel key={serial} request={request} onClose={appointmentPanelStore.close} />
    </Suspense>
  );
}
