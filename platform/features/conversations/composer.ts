// The reply composer's channel rules and the texts it holds for conversations left unsent.
import type { FacetDefinition, FacetValue } from "@/features/facets/types";
import { toDate } from "@/features/settings/formatting";
import type { MessageItem } from "./conversations";

export type ReplyChannel = "sms" | "email";

export const REPLY_CHANNEL_LABELS: Record<ReplyChannel, string> = { sms: "SMS", email: "Email" };

/** From the inbox's active receivers in their order: a phone offers SMS, an address e-mail; each once. */
export function offeredChannels(receivers: readonly { type?: string | null; status?: string | null }[]) {
  const offered: ReplyChannel[] = [];
  for (const receiver of receivers) {
    if (receiver.status !== "active") continue;
    const channel = receiver.type === "phone" ? "sms" : receiver.type === "email" ? "email" : null;
    if (channel && !offered.includes(channel)) offered.push(channel);
  }
  return offered;
}

function hasText(values: readonly FacetValue[] | null | undefined, definitions: Definitions, key: string) {
  const definition = definitions?.find((candidate) => candidate.key === key);
  if (!definition) return false;
  const text = values?.find((value) => value.facetDefinitionId === definition.id)?.valueText;
  return typeof text === "string" && text.trim() !== "";
}

type Definitions = readonly Pick<FacetDefinition, "id" | "key">[] | null | undefined;

/** SMS without a phone number on the contact, e-mail without an address. */
export function disabledChannels(values: readonly FacetValue[] | null | undefined, definitions: Definitions) {
  const disabled: ReplyChannel[] = [];
  if (!hasText(values, definitions, "phone")) disabled.push("sms");
  if (!hasText(values, definitions, "email")) disabled.push("email");
  return disabled;
}

/** E-mail when the conversation's latest message is one, else SMS. */
export function defaultChannel(messages: readonly MessageItem[]): ReplyChannel {
  let last: MessageItem | undefined;
  let lastAt = -Infinity;
  for (const message of messages) {
    const at = toDate(message.messageAt)?.getTime() ?? 0;
    if (at >= lastAt) {
      last = message;
      lastAt = at;
    }
  }
  return last?.channelType === "email" ? "email" : "sms";
}

const otherChannel = (channel: ReplyChannel): ReplyChannel => (channel === "sms" ? "email" : "sms");

/** The wanted channel if it can be used, else the other one if that can, else still the wanted one. */
export function chooseChannel(
  wanted: ReplyChannel,
  offered: readonly ReplyChannel[],
  disabled: readonly ReplyChannel[],
): ReplyChannel {
  const usable = (channel: ReplyChannel) => offered.includes(channel) && !disabled.includes(channel);
  if (usable(wanted)) return wanted;
  const other = otherChannel(wanted);
  return usable(other) ? other : wanted;
}

export interface HeldDraft {
  text: string;
  channel: ReplyChannel;
}

// Kept for as long as the page is loaded, so switching conversations loses nothing typed.
const held = new Map<string, HeldDraft>();

export const heldDrafts = {
  /** A blank text forgets what was held for the conversation. */
  hold(conversationId: string, draft: HeldDraft) {
    if (draft.text.trim() === "") held.delete(conversationId);
    else held.set(conversationId, { ...draft });
  },
  get: (conversationId: string): HeldDraft | undefined => held.get(conversationId),
  clear: (conversationId: string) => void held.delete(conversationId),
  reset: () => held.clear(),
};
