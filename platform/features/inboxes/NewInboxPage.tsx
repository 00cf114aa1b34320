import { useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { Link, useNavigate } from "@tanstack/react-router";
import { ChevronRight, Plus, X } from "lucide-react";
import { mutations } from "@/app/mutations";
import { toast } from "@/app/notify";
import { queries } from "@/app/queries";
import { queryKeys } from "@/app/query-keys";
import { ColorIconPicker } from "@/components/color-picker/ColorIconPicker";
import { Button } from "@/components/ui/button";
import { FieldError } from "@/components/ui/input";
import type { EmailDomain, PhoneNumber } from "@/features/channels/channels";
import { AddReceivingChannelDialog } from "./AddReceivingChannelDialog";
import { ChannelRow, NoChannels } from "./ChannelRow";
import { INBOX_ICONS } from "./InboxIcon";
import { offerableNumbers, receiverBody, type NewReceiver } from "./inboxes";

/** Each chosen channel, and whether the service already has it for the inbox made. */
interface Chosen {
  receiver: NewReceiver;
  sent: boolean;
}

export function NewInboxPage() {
  const queryClient = useQueryClient();
  const navigate = useNavigate();
  const [color, setColor] = useState("blue");
  const [icon, setIcon] = useState("inbox");
  const [purpose, setPurpose] = useState("");
  const [purposeError, setPurposeError] = useState<string | undefined>();
  const [channels, setChannels] = useState<Chosen[]>([]);
  const [adding, setAdding] = useState(false);
  const [busy, setBusy] = useState(false);
  // Set once the inbox exists, so a retry after a failed channel never makes a second inbox.
  const [createdId, setCreatedId] = useState<string | null>(null);
  const numbers = (useQuery(queries.channelPhoneNumbers.get()).data ?? []) as PhoneNumber[];
  const domains = (useQuery(queries.channelEmailDomains.get()).data ?? []) as EmailDomain[];
  const chosenNumbers = channels.flatMap((c) => (c.receiver.type === "phone" ? [c.receiver.channelPhoneNumberId] : []));

  const create = async () => {
    const prompt = purpose.trim();
    if (!prompt) {
      setPurposeError("Please describe the purpose of this inbox");
      return;
    }
    setBusy(true);
    let inboxId = createdId;
    try {
      if (!inboxId) {
        const inbox = (await mutations.inboxes.create({ iconColor: color, iconName: icon, prompt })) as { id: string };
        inboxId = inbox.id;
        setCreatedId(inboxId);
      }
      for (const [index, chosen] of channels.entries()) {
        if (chosen.sent) continue;
        await mutations.inboxes.receivers.create({ inboxId, ...receiverBody(chosen.receiver) });
        setChannels((list) => list.map((c, i) => (i === index ? { ...c, sent: true } : c)));
      }
      toast.success("Inbox created.");
      await queryClient.invalidateQueries({ queryKey: queryKeys.inboxes.root });
      await navigate({ to: "/inboxes/$inboxId/settings", params: { inboxId } });
    } catch {
      toast.error("Failed to create inbox. Please try again.");
      if (inboxId) void queryClient.invalidateQueries({ queryKey: queryKeys.inboxes.root });
    } finally {
      setBusy(false);
    }
  };

  return (
    <div className="flex h-full min-h-0 flex-col">
      <header className="flex h-12 shrink-0 items-center gap-2 border-b border-border px-4">
        <nav aria-label="Breadcrumb" className="flex min-w-0 items-center gap-1 text-sm">
          <span className="text-muted-foreground">Inboxes</span>
          <ChevronRight className="size-4 shrink-0 text-muted-foreground" aria-hidden />
          <span className="truncate font-medium" aria-current="page">
            New Inbox
          </span>
        </nav>
      </header>
      <div className="min-h-0 flex-1 overflow-y-auto">
        <div className="mx-auto flex max-w-2xl flex-col gap-8 p-6">
          <div>
            <h1 className="text-xl font-semibold">Create new inbox</h1>
            <p className="mt-1 text-sm text-muted-foreground">
              Set up an inbox to receive and manage inbound messages from customers.
            </p>
          </div>
          <section aria-label="Icon" className="flex flex-col gap-2">
            <h2 className="text-sm font-semibold">Icon</h2>
            <p className="text-sm text-muted-foreground">Choose an icon and color to identify this inbox</p>
            <ColorIconPicker
              label="Inbox icon"
              color={color}
              icon={icon}
              icons={INBOX_ICONS}
              onChange={(v) => {
                setColor(v.color);
                setIcon(v.icon);
              }}
            />
          </section>
          <section aria-label="Inbox purpose" className="flex flex-col gap-2">
            <label htmlFor="inbox-purpose" className="text-sm font-semibold">
              Inbox purpose
            </label>
            <p className="text-sm text-muted-foreground">
              Describe what this inbox is for and we'll configure everything for you
            </p>
            <textarea
              id="inbox-purpose"
              autoFocus
              rows={4}
              disabled={createdId !== null}
              value={purpose}
              aria-invalid={purposeError ? true : undefined}
              onChange={(e) => {
                setPurpose(e.target.value);
                setPurposeError(undefined);
              }}
              placeholder="e.g., Handle customer support inquiries about orders, returns, and product questions. Be helpful and friendly."
              className="rounded-md border border-border bg-panel px-3 py-2 text-sm"
            />
            <FieldError>{purposeError}</FieldError>
          </section>
          <section aria-label="Channels" className="flex flex-col gap-2">
            <div className="flex items-center justify-between">
              <div>
                <h2 className="text-sm font-semibold">Channels</h2>
                <p className="text-sm text-muted-foreground">
                  Phone numbers and email addresses where customers can reach you
                </p>
              </div>
              <Button size="sm" variant="outline" onClick={() => setAdding(true)}>
                <Plus className="size-4" /> Add
              </Button>
            </div>
            <div className="rounded-lg border border-border bg-panel">
              {channels.length === 0 ? (
                <NoChannels onAdd={() => setAdding(true)} />
              ) : (
                channels.map(({ receiver, sent }, index) => (
                  <ChannelRow
                    key={index}
                    type={receiver.type}
                    phoneNumberId={receiver.type === "phone" ? receiver.channelPhoneNumberId : null}
                    emailAddress={receiver.type === "email" ? receiver.emailAddress : null}
                    preference={receiver.type === "phone" ? receiver.channelPreference : null}
                    numbers={numbers}
                    actions={
                      !sent && (
                        <Button
                          variant="ghost"
                          size="icon"
                          aria-label="Remove channel"
                          disabled={busy}
                          onClick={() => setChannels((list) => list.filter((_, i) => i !== index))}
                        >
                          <X />
                        </Button>
                      )
                    }
                  />
                ))
              )}
            </div>
          </section>
          <div className="flex justify-end gap-2">
            <Link to="/inboxes" className="inline-flex h-9 items-center rounded-md px-4 text-sm hover:bg-accent">
              Cancel
            </Link>
            <Button disabled={busy} onClick={() => void create()}>
              {busy ? "Creating..." : "Create inbox"}
            </Button>
          </div>
        </div>
      </div>
      <AddReceivingChannelDialog
        open={adding}
        onOpenChange={setAdding}
        phoneNumbers={offerableNumbers(numbers, { assignedOnly: true, exclude: chosenNumbers })}
        domains={domains.filter((d) => d.status === "verified")}
        onAdd={(receiver) => setChannels((list) => [...list, { receiver, sent: false }])}
      />
    </div>
  );
}
