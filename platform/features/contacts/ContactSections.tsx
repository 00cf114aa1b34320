// The contact's meetings and tasks. The service keeps no tasks for contacts
// yet, so that section shows its empty state rather than made-up rows.
export { ContactMeetings } from "@/features/scheduling/calendar/ContactMeetings";

function EmptySection({ title, empty }: { title: string; empty: string }) {
  return (
    <section aria-label={title} className="flex flex-col gap-2">
      <h2 className="text-sm font-semibold">{title}</h2>
      <p className="text-sm text-muted-foreground">{empty}</p>
    </section>
  );
}

export const ContactTasks = () => <EmptySection title="Tasks" empty="No tasks" />;
