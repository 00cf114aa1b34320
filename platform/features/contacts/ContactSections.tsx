import { TasksSection } from "@/features/tasks/TasksSection";

// The contact's meetings and tasks, as its page, its panel and a conversation's contact panel show them.
export { ContactMeetings } from "@/features/scheduling/calendar/ContactMeetings";

export const ContactTasks = ({ contactId }: { contactId: string }) => (
  <TasksSection linkedType="contact" linkedId={contactId} />
);
