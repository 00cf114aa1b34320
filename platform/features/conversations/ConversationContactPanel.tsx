import { Link } from "@tanstack/react-router";
import { Maximize2 } from "lucide-react";
import { buttonVariants } from "@/components/ui/button-variants";
import { Badge } from "@/components/ui/card";
import { ContactProperties, ReadOnlyRow } from "@/features/contacts/ContactProperties";
import { ContactMeetings, ContactTasks } from "@/features/contacts/ContactSections";
import type { ContactRecord } from "@/features/contacts/hooks";
import type { FacetDefinition } from "@/features/facets/types";
import { formatRelative } from "@/features/settings/formatting";
import { SuggestedTasks } from "@/features/tasks/SuggestedTasks";
import { statusLabel, type ConversationListItem } from "./conversations";

/** The conversation's contact beside the timeline: its fields, then the conversation's own facts. */
export function ConversationContactPanel(props: {
  conversation: ConversationListItem;
  contact: ContactRecord | null | undefined;
  definitions: readonly FacetDefinition[];
}) {
  const { conversation, contact } = props;
  return (
    <aside
      aria-label="Contact details"
      className="flex w-96 shrink-0 flex-col gap-6 overflow-y-auto border-l border-border p-4"
    >
      <div className="flex items-center gap-2">
        <h2 className="text-sm font-semibold">Contact details</h2>
        <Link
          to="/contacts/$contactId"
          params={{ contactId: conversation.contactId }}
          className={buttonVariants({ variant: "ghost", size: "sm", className: "ml-auto" })}
        >
          <Maximize2 />
          Open in full view
        </Link>
      </div>
      {contact && (
        <ContactProperties contact={contact} definitions={props.definitions} idPrefix="conversation-contact" />
      )}
      <section aria-labelledby="conversation-facts" className="flex flex-col gap-2">
        <h2 id="conversation-facts" className="text-sm font-semibold">
          Conversation
        </h2>
        <dl className="grid grid-cols-[minmax(7rem,11rem)_1fr] gap-x-3 gap-y-2 px-1 text-sm">
          <ReadOnlyRow label="Status">
            <Badge className="bg-muted">{statusLabel(conversation.status)}</Badge>
          </ReadOnlyRow>
          <ReadOnlyRow label="Created">{formatRelative(conversation.createdAt) || "—"}</ReadOnlyRow>
          {conversation.lastMessageAt && (
            <ReadOnlyRow label="Last message">{formatRelative(conversation.lastMessageAt)}</ReadOnlyRow>
          )}
        </dl>
      </section>
      <ContactMeetings contactId={conversation.contactId} linked />
      <ContactTasks contactId={conversation.contactId} />
      <SuggestedTasks contactId={conversation.contactId} />
    </aside>
  );
}
