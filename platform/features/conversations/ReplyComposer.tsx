import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { Loader2, Send } from "lucide-react";
import { mutations } from "@/app/mutations";
import { toast } from "@/app/notify";
import { queries } from "@/app/queries";
import { queryKeys } from "@/app/query-keys";
import { Button } from "@/components/ui/button";
import { cn } from "@/components/ui/cn";
import { REPLY_CHANNEL_LABELS, chooseChannel, heldDrafts, offeredChannels, type ReplyChannel } from "./composer";

const SEND_FAILED = "Failed to send message. Please try again.";

/**
 * Replies by SMS or e-mail from the inbox. Mount one per conversation (keyed by its id):
 * what is typed is held for the conversation when the composer goes, and restored when it
 * comes back.
 */
export function ReplyComposer(props: {
  inboxId: string;
  conversationId: string;
  defaultChannel: ReplyChannel;
  disabled: readonly ReplyChannel[];
}) {
  const { inboxId, conversationId, disabled } = props;
  const queryClient = useQueryClient();
  const receivers = useQuery(queries.inboxes.receivers(inboxId));
  const offered = offeredChannels(Array.isArray(receivers.data) ? receivers.data : []);

  const [initial] = useState(() => heldDrafts.get(conversationId));
  const [text, setText] = useState(initial?.text ?? "");
  const [channel, setChannel] = useState<ReplyChannel>(() =>
    chooseChannel(initial?.channel ?? props.defaultChannel, offered, disabled),
  );
  const [sending, setSending] = useState(false);

  // The choice is made again whenever what can be used changes, from what was chosen last.
  const offeredKey = offered.join(",");
  const disabledKey = disabled.join(",");
  useEffect(() => {
    setChannel((current) =>
      chooseChannel(
        current,
        offeredKey.split(",").filter(Boolean) as ReplyChannel[],
        disabledKey.split(",").filter(Boolean) as ReplyChannel[],
      ),
    );
  }, [offeredKey, disabledKey]);

  const latest = useRef({ text, channel });
  useEffect(() => {
    latest.current = { text, channel };
  }, [text, channel]);
  useEffect(() => () => heldDrafts.hold(conversationId, latest.current), [conversationId]);

  const canSend = text.trim() !== "" && !sending && !disabled.includes(channel);

  async function send() {
    if (!canSend) return;
    setSending(true);
    try {
      await mutations.inboxes.conversations.reply({ inboxId, conversationId, channelType: channel, message: text });
      latest.current = { text: "", channel };
      setText("");
      heldDrafts.clear(conversationId);
      await Promise.all([
        queryClient.invalidateQueries({ queryKey: queryKeys.conversations.messages(conversationId) }),
        queryClient.invalidateQueries({ queryKey: queryKeys.inboxes.conversations(inboxId) }),
      ]);
    } catch (error) {
      // The text stays, so the reply can be sent again once the cause is dealt with.
      toast.error(error instanceof Error && error.message.trim() !== "" ? error.message : SEND_FAILED);
    } finally {
      setSending(false);
    }
  }

  function onKeyDown(event: KeyboardEvent<HTMLTextAreaElement>) {
    if (event.key !== "Enter" || event.shiftKey) return;
    // Enter also confirms an input method's composition; that must not send.
    if (event.nativeEvent.isComposing || event.keyCode === 229) return;
    event.preventDefault();
    void send();
  }

  return (
    <div className="flex flex-col gap-2 border-t border-border p-3">
      <textarea
        aria-label="Reply"
        rows={1}
        placeholder="Type a message..."
        value={text}
        disabled={sending}
        onChange={(event) => setText(event.target.value)}
        onKeyDown={onKeyDown}
        className="field-sizing-content max-h-40 min-h-9 w-full resize-none rounded-md border border-border bg-panel px-3 py-2 text-sm outline-none placeholder:text-muted-foreground focus-visible:ring-2 focus-visible:ring-ring disabled:opacity-60"
      />
      <div className="flex items-center gap-2">
        <div role="radiogroup" aria-label="Channel" className="flex gap-1">
          {offered.map((option) => {
            const off = disabled.includes(option);
            return (
              <button
                key={option}
                type="button"
                role="radio"
                aria-checked={channel === option}
                disabled={off}
                onClick={() => setChannel(option)}
                className={cn(
                  "h-7 rounded-md border border-border px-2.5 text-xs font-medium disabled:cursor-not-allowed disabled:opacity-40",
                  channel === option ? "bg-accent text-foreground" : "text-muted-foreground hover:bg-accent",
                )}
              >
                {REPLY_CHANNEL_LABELS[option]}
              </button>
            );
          })}
        </div>
        <Button size="sm" className="ml-auto" disabled={!canSend} onClick={() => void send()}>
          {sending ? <Loader2 className="animate-spin" aria-label="Sending" /> : <Send />}
          Send
        </Button>
      </div>
    </div>
  );
}
