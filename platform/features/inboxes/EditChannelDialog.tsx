import { useEffect, useState } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { mutations } from "@/app/mutations";
import { toast } from "@/app/notify";
import { queryKeys } from "@/app/query-keys";
import { FormDialog } from "@/components/ui/form-dialog";
import { Input, Label } from "@/components/ui/input";
import { Select } from "@/components/ui/select";
import type { OutboundSender } from "@/features/outbound/types";
import type { ChannelPreference, Receiver } from "./inboxes";

const USAGES = [
  { value: "sms_and_voice", label: "SMS & Voice Calls" },
  { value: "sms_only", label: "SMS Only" },
  { value: "voice_only", label: "Voice Calls Only" },
];

/** An inbox's receiver or an outbound's sender: the two differ only in their words and where the change goes. */
type EditChannelTarget =
  { inboxId: string; receiver: Receiver | null } | { outboundId: string; sender: OutboundSender | null };

const TEXTS = {
  inbox: {
    phone: "Change how this phone number is used.",
    email: "Change the display name for this email receiver.",
    placeholder: "Support",
    hint: "The display name shown to contacts (e.g.",
  },
  outbound: {
    phone: "Change how this phone number is used for outreach.",
    email: "Change the display name for this email sender.",
    placeholder: "Sales",
    hint: "The display name shown to recipients (e.g.",
  },
};

/** Changes a receiver or sender at once, outside any page-wide "Save". */
export function EditChannelDialog(props: EditChannelTarget & { onOpenChange: (open: boolean) => void }) {
  const queryClient = useQueryClient();
  const outbound = "outboundId" in props;
  const channel = "outboundId" in props ? props.sender : props.receiver;
  const address = "outboundId" in props ? props.sender?.fromEmail : props.receiver?.emailAddress;
  const texts = outbound ? TEXTS.outbound : TEXTS.inbox;
  const [preference, setPreference] = useState<ChannelPreference>("sms_and_voice");
  const [name, setName] = useState("");
  useEffect(() => {
    setPreference(channel?.channelPreference ?? "sms_and_voice");
    setName(channel?.fromName ?? "");
  }, [channel]);
  const isPhone = channel?.type === "phone";

  const save = async () => {
    if (!channel) return;
    try {
      if ("outboundId" in props) {
        // The display name goes as typed; an empty one clears it.
        await mutations.outbounds.senders.update({
          outboundId: props.outboundId,
          senderId: channel.id,
          ...(isPhone ? { channelPreference: preference } : { fromName: name === "" ? null : name }),
        });
      } else {
        await mutations.inboxes.receivers.update({
          inboxId: props.inboxId,
          receiverId: channel.id,
          ...(isPhone ? { channelPreference: preference } : { fromName: name.trim() === "" ? null : name.trim() }),
        });
      }
      toast.success("Channel updated");
      await queryClient.invalidateQueries({
        queryKey:
          "outboundId" in props
            ? queryKeys.outbounds.senders(props.outboundId)
            : queryKeys.inboxes.receivers(props.inboxId),
      });
      props.onOpenChange(false);
    } catch {
      toast.error("Failed to update channel");
    }
  };

  return (
    <FormDialog
      open={channel !== null}
      onOpenChange={props.onOpenChange}
      title="Edit Channel"
      description={isPhone ? texts.phone : texts.email}
      submitLabel="Save"
      busyLabel="Saving..."
      onSubmit={save}
    >
      <div className="flex flex-col gap-1.5">
        {isPhone ? (
          <>
            <Label htmlFor="edit-channel-usage">Channel Usage</Label>
            <Select
              id="edit-channel-usage"
              value={preference}
              onValueChange={(value) => setPreference(value as ChannelPreference)}
              options={USAGES}
            />
          </>
        ) : (
          <>
            <Label htmlFor="edit-channel-name">Name</Label>
            <Input
              id="edit-channel-name"
              placeholder={texts.placeholder}
              value={name}
              onChange={(e) => setName(e.target.value)}
            />
            <p className="text-xs text-muted-foreground">
              {texts.hint} "{texts.placeholder} &lt;{address}&gt;")
            </p>
          </>
        )}
      </div>
    </FormDialog>
  );
}
