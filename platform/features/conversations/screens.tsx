// The route components: each reads its parent from the address and hands it on.
import { useParams } from "@tanstack/react-router";
import { ConversationPage } from "./ConversationPage";
import { ConversationsLayout } from "./ConversationsLayout";

export { SelectConversation } from "./ConversationsLayout";

type Params = { inboxId?: string; outboundId?: string; conversationId?: string };
const useAddress = () => useParams({ strict: false }) as Params;

export function InboxConversationsScreen() {
  const { inboxId = "" } = useAddress();
  // Filters belong to one inbox's page; another inbox starts without them.
  return <ConversationsLayout key={inboxId} parent={{ kind: "inbox", id: inboxId }} />;
}

export function OutboundConversationsScreen() {
  const { outboundId = "" } = useAddress();
  return <ConversationsLayout key={outboundId} parent={{ kind: "outbound", id: outboundId }} />;
}

export function InboxConversationScreen() {
  const { inboxId = "", conversationId = "" } = useAddress();
  return <ConversationPage parent={{ kind: "inbox", id: inboxId }} conversationId={conversationId} />;
}

export function OutboundConversationScreen() {
  const { outboundId = "", conversationId = "" } = useAddress();
  return <ConversationPage parent={{ kind: "outbound", id: outboundId }} conversationId={conversationId} />;
}
