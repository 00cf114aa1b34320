import type { MouseEvent } from "react";
import { Link } from "@tanstack/react-router";
import { Briefcase, CircleUser, User } from "lucide-react";
import { useReferenceLabel } from "@/features/facets/hooks";

const pill =
  "inline-flex max-w-full items-center gap-1 rounded-full border border-border bg-muted px-2 py-0.5 text-xs font-medium";

// Clicks open the record, not the row the link sits in.
const stop = (event: MouseEvent) => event.stopPropagation();

/** A referenced record as a small pill with its kind's icon and display name, linking to the record. */
export function ReferenceLink(props: { target: string; id: string; label?: string }) {
  const name = useReferenceLabel(props.target, props.id, props.label);
  if (props.target === "contact") {
    return (
      <Link
        to="/contacts/$contactId"
        params={{ contactId: props.id }}
        onClick={stop}
        className={`${pill} hover:bg-accent`}
      >
        <User className="size-3 shrink-0" aria-hidden />
        <span className="truncate">{name}</span>
      </Link>
    );
  }
  if (props.target === "opportunity") {
    return (
      <Link
        to="/opportunities/$opportunityId"
        params={{ opportunityId: props.id }}
        onClick={stop}
        className={`${pill} hover:bg-accent`}
      >
        <Briefcase className="size-3 shrink-0" aria-hidden />
        <span className="truncate">{name}</span>
      </Link>
    );
  }
  return (
    <span className={pill}>
      <CircleUser className="size-3 shrink-0" aria-hidden />
      <span className="truncate">{name}</span>
    </span>
  );
}
