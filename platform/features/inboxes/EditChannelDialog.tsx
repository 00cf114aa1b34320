import { useEffect, useState } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { mutations } from "@/app/mutations";
import { toast } from "@/app/notify";
import { queryKeys } from "@/app/query-keys";
import { FormDialog } from "@/components/ui/form-dialog";
import { Input, Label } from "@/components/ui/input";
import { Select } from "@/components/ui/select";
import type { ChannelPreference, Receiver } from "./inboxes";

const USAGES = [
  { value: "sms_and_voice", label: "SMS & Voice Calls" },
  { value: "sms_only", label: "SMS Only" },
  { value: "voice_only", label: "Voice Calls Only" },
];

/** Changes a receiver at once, outside the settings page's "Save". */
export function EditChannelDialog(props: {
  inboxId: string;
  receiver: Receiver | null;
  onOpenChange: (open: boolean) => void;
}) {
  const queryClient = useQueryClient();
  const { receiver } = props;
  const [preference, setPreference] = useState<ChannelPreference>("sms_and_voice");
  const [name, setName] = useState("");
  useEffect(() => {
    setPreference(receiver?.channelPreference ?? "sms_and_voice");
    setName(receiver?.fromName ?? "");
  }, [receiver]);
  const isPhone = receiver?.type === "phone";

  const save = async () => {
    if (!receiver) return;
    try {
      await mutations.inboxes.receivers.update({
        inboxId: props.inboxId,
        receiverId: receiver.id,
        ...(isPhone ? { channelPreference: preference } : { fromName: name.trim() === "" ? null : name.trim() }),
      });
      toast.success("Channel updated");
      await queryClient.invalidateQueries({ queryKey: queryKeys.inboxes.receivers(props.inboxId) });
      props.onOpenChange(false);
    } catch {
      toast.error("Failed to update channel");
    }
  };

  return (
    <FormDialog
      open={receiver !== null}
      onOpenChange={props.onOpenChange}
      title="Edit Channel"
      description={
        isPhone ? "Change how this phone number is used." : "Change the display name for this email receiver."
      }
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
              placeholder="Support"
              value={name}
              onChange={(e) => setName(e.target.value)}
            />
            <p className="text-xs text-muted-foreground">
              The display name shown to contacts (e.g. "Support &lt;{receiver?.emailAddress}&gt;")
            </p>
          </>
        )}
      </div>
    </FormDialog>
  );
}
