import { MessagesSquare, Sparkles } from "lucide-react";
import type { ReactNode } from "react";
import { CallCard } from "./CallCard";
import { ChannelIcon } from "./ChannelIcon";
import {
  decisionLabel,
  messageBody,
  senderName,
  timelineTimeLabel,
  type NamedUser,
  type TimelineEntry,
} from "./conversations";

/** A conversation's messages and the agent's decisions, oldest first. */
export function Timeline(props: {
  entries: TimelineEntry[];
  users: readonly NamedUser[] | undefined;
  contactLabel: string;
}) {
  if (props.entries.length === 0) {
    return (
      <div className="flex flex-col items-center gap-2 py-12 text-sm text-muted-foreground">
        <MessagesSquare className="size-6" aria-hidden />
        <p>No messages yet</p>
      </div>
    );
  }
  const now = new Date();
  return (
    <ol aria-label="Timeline" className="flex flex-col divide-y divide-border">
      {props.entries.map((entry) => (
        <li key={entry.key} className="py-3">
          {entry.kind === "decision" ? (
            <Decision entry={entry} now={now} />
          ) : (
            <Message entry={entry} now={now} users={props.users} contactLabel={props.contactLabel} />
          )}
        </li>
      ))}
    </ol>
  );
}

function Decision({ entry, now }: { entry: Extract<TimelineEntry, { kind: "decision" }>; now: Date }) {
  const { decision, reasoning } = entry.decision.metadata ?? {};
  return (
    <div className="flex flex-col gap-1">
      <p className="flex flex-wrap items-center gap-x-2 text-sm text-muted-foreground">
        <Sparkles className="size-3.5 shrink-0" aria-hidden />
        <span className="text-foreground">Tessarind decided to {decisionLabel(decision)}</span>
        <span className="text-xs whitespace-nowrap">{timelineTimeLabel(entry.decision.occurredAt, now)}</span>
      </p>
      {typeof reasoning === "string" && reasoning !== "" && (
        <p className="pl-5.5 text-sm whitespace-pre-wrap text-muted-foreground">{reasoning}</p>
      )}
    </div>
  );
}

function Message(props: {
  entry: Extract<TimelineEntry, { kind: "message" }>;
  now: Date;
  users: readonly NamedUser[] | undefined;
  contactLabel: string;
}) {
  const { message } = props.entry;
  const time = timelineTimeLabel(message.messageAt, props.now);
  if (message.role === "system") {
    return (
      <p className="text-center text-xs text-muted-foreground">
        {message.preview || "System message"} · {time}
      </p>
    );
  }
  let body: ReactNode;
  if (message.channelType === "call" && message.callMessage) body = <CallCard call={message.callMessage} />;
  else body = <p className="text-sm break-words whitespace-pre-wrap">{messageBody(message)}</p>;
  return (
    <div className="flex flex-col gap-1.5">
      <p className="flex flex-wrap items-center gap-x-2 text-sm">
        <span className="text-muted-foreground [&_svg]:size-3.5">
          <ChannelIcon type={message.channelType} />
        </span>
        <span className="font-medium">{senderName(message, props.users, props.contactLabel)}</span>
        <span className="text-xs whitespace-nowrap text-muted-foreground">{time}</span>
      </p>
      {body}
    </div>
  );
}
