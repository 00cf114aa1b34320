import { useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { Link, useNavigate, useSearch } from "@tanstack/react-router";
import { Loader2, Mail, Phone, Plus, X } from "lucide-react";
import { mutations } from "@/app/mutations";
import { toast } from "@/app/notify";
import { queries } from "@/app/queries";
import { queryKeys } from "@/app/query-keys";
import { Button } from "@/components/ui/button";
import { FieldError } from "@/components/ui/input";
import { internationalNumber, type PhoneNumber } from "@/features/channels/channels";
import { preferenceLabel } from "@/features/inboxes/inboxes";
import { AddChannelDialog } from "./AddChannelDialog";
import { OutboundBreadcrumb } from "./parts";
import type { NewSender } from "./types";

function SenderRow(props: { sender: NewSender; numbers: readonly PhoneNumber[]; onRemove?: () => void }) {
  const { sender } = props;
  const number = sender.type === "phone" ? props.numbers.find((n) => n.id === sender.channelPhoneNumberId) : undefined;
  const label =
    sender.type === "phone" ? (number ? internationalNumber(number.phoneNumber) : "Phone") : sender.fromEmail;
  const Icon = sender.type === "phone" ? Phone : Mail;
  return (
    <li className="flex items-center gap-3 px-4 py-3">
      <Icon className="size-4 shrink-0 text-muted-foreground" aria-hidden />
      <div className="min-w-0 flex-1">
        <p className="truncate text-sm font-medium">{label}</p>
        {sender.type === "phone" && (
          <p className="text-xs text-muted-foreground">{preferenceLabel(sender.channelPreference)}</p>
        )}
      </div>
      {props.onRemove && (
        <Button variant="ghost" size="icon" aria-label={`Remove ${label}`} onClick={props.onRemove}>
          <X />
        </Button>
      )}
    </li>
  );
}

export function NewOutboundPage() {
  const queryClient = useQueryClient();
  const navigate = useNavigate();
  const search = useSearch({ strict: false }) as { prompt?: string };
  // The template's prompt fills the goal once; later changes of the address leave the text alone.
  const [goal, setGoal] = useState(() => search.prompt ?? "");
  const [goalError, setGoalError] = useState<string | undefined>();
  const [senders, setSenders] = useState<NewSender[]>([]);
  const [adding, setAdding] = useState(false);
  const [busy, setBusy] = useState(false);
  // What a failed attempt already made, so trying again neither makes a second outbound nor
  // adds a sender twice.
  const [createdId, setCreatedId] = useState<string | null>(null);
  const [sentCount, setSentCount] = useState(0);
  const numbers = (useQuery(queries.channelPhoneNumbers.get()).data ?? []) as PhoneNumber[];
  const chosenNumbers = senders.flatMap((s) => (s.type === "phone" ? [s.channelPhoneNumberId] : []));

  const create = async () => {
    const prompt = goal.trim();
    if (!prompt) {
      setGoalError("Please describe your outreach goal");
      return;
    }
    setBusy(true);
    try {
      let outboundId = createdId;
      if (!outboundId) {
        const outbound = (await mutations.outbounds.create({ prompt })) as { id?: string } | null;
        if (!outbound?.id) throw new Error("The service returned no outbound");
        outboundId = outbound.id;
        setCreatedId(outboundId);
      }
      for (let index = sentCount; index < senders.length; index += 1) {
        await mutations.outbounds.senders.create({ outboundId, ...senders[index] });
        setSentCount(index + 1);
      }
      toast.success("Outbound created.");
      void queryClient.invalidateQueries({ queryKey: queryKeys.outbounds.root });
      await navigate({ to: "/outbound/$outboundId/settings", params: { outboundId } });
    } catch {
      toast.error("Failed to create outbound. Please try again.");
      // What was made stays; the list should show it.
      void queryClient.invalidateQueries({ queryKey: queryKeys.outbounds.root });
    } finally {
      setBusy(false);
    }
  };

  return (
    <div className="flex h-full min-h-0 flex-col">
      <header className="flex h-12 shrink-0 items-center gap-2 border-b border-border px-4">
        <OutboundBreadcrumb crumbs={["New Outbound"]} />
      </header>
      <div className="min-h-0 flex-1 overflow-y-auto">
        <div className="mx-auto flex max-w-2xl flex-col gap-8 p-6">
          <div>
            <h1 className="text-xl font-semibold">Create new outbound</h1>
            <p className="mt-1 text-sm text-muted-foreground">Set up an outbound campaign to reach out to contacts.</p>
          </div>
          <section aria-labelledby="outreach-goal" className="flex flex-col gap-2">
            <label id="outreach-goal" htmlFor="outreach-goal-text" className="text-sm font-semibold">
              Outreach goal
            </label>
            <p id="outreach-goal-hint" className="text-sm text-muted-foreground">
              Describe what you want to achieve and we'll configure everything for you
            </p>
            <textarea
              id="outreach-goal-text"
              autoFocus
              rows={4}
              disabled={createdId !== null}
              value={goal}
              aria-describedby="outreach-goal-hint"
              aria-invalid={goalError ? true : undefined}
              onChange={(e) => {
                setGoal(e.target.value);
                setGoalError(undefined);
              }}
              placeholder="e.g., Follow up with customers whose leases are expiring in the next 90 days to schedule a test drive for the new models"
              className="rounded-md border border-border bg-panel px-3 py-2 text-sm outline-none placeholder:text-muted-foreground focus-visible:ring-2 focus-visible:ring-ring aria-invalid:border-destructive"
            />
            <FieldError>{goalError}</FieldError>
          </section>
          <section aria-labelledby="channels-heading" className="flex flex-col gap-2">
            <div className="flex items-center justify-between gap-4">
              <div>
                <h2 id="channels-heading" className="text-sm font-semibold">
                  Channels
                </h2>
                <p className="text-sm text-muted-foreground">
                  Email addresses and phone numbers used to reach contacts
                </p>
              </div>
              <Button size="sm" variant="outline" disabled={busy} onClick={() => setAdding(true)}>
                <Plus aria-hidden /> Add
              </Button>
            </div>
            <div className="rounded-lg border border-border bg-panel">
              {senders.length === 0 ? (
                <div className="flex flex-col items-center gap-1 px-4 py-6 text-center">
                  <p className="text-sm font-medium">No channels configured</p>
                  <p className="text-sm text-muted-foreground">Add a phone number or email address to send outreach</p>
                  <button
                    type="button"
                    className="mt-2 text-sm font-medium text-primary hover:underline"
                    onClick={() => setAdding(true)}
                  >
                    Add channel
                  </button>
                </div>
              ) : (
                <ul aria-label="Chosen channels" className="divide-y divide-border">
                  {senders.map((sender, index) => (
                    <SenderRow
                      key={index}
                      sender={sender}
                      numbers={numbers}
                      onRemove={
                        busy || index < sentCount
                          ? undefined
                          : () => setSenders((list) => list.filter((_, i) => i !== index))
                      }
                    />
                  ))}
                </ul>
              )}
            </div>
          </section>
          <div className="flex justify-end gap-2">
            <Link to="/outbound" className="inline-flex h-9 items-center rounded-md px-4 text-sm hover:bg-accent">
              Cancel
            </Link>
            <Button disabled={busy} aria-busy={busy || undefined} onClick={() => void create()}>
              {busy && <Loader2 className="animate-spin" aria-hidden />}
              Create outbound
            </Button>
          </div>
        </div>
      </div>
      <AddChannelDialog
        variant="new"
        open={adding}
        onOpenChange={setAdding}
        excludePhoneNumberIds={chosenNumbers}
        onAdd={(sender) => setSenders((list) => [...list, sender])}
      />
    </div>
  );
}
