import { Fragment } from "react";
import { cn } from "@/components/ui/cn";
import { describeFacetValue } from "@/features/facets/display";
import { useReferenceLabel } from "@/features/facets/hooks";
import type { FacetDefinition, FacetValue } from "@/features/facets/types";
import { useFormatters } from "@/features/settings/useWorkspacePreferences";
import { OptionBadge } from "./OptionBadge";
import { ReferenceLink } from "./ReferenceLink";

/**
 * A stored value as people read it; nothing for a missing value. With `links`, referenced
 * contacts and opportunities become links to them; any other reference shows its name
 * (a member by name, a record by its label), never its id. `inline` keeps it within a line
 * of text, as in a sentence of the activity feed.
 */
export function FacetValueDisplay(props: {
  definition: FacetDefinition;
  value: FacetValue | undefined;
  links?: boolean;
  inline?: boolean;
}) {
  const formatters = useFormatters();
  const display = describeFacetValue(props.definition, props.value, formatters);
  if (!display) return null;
  const group = props.inline ? "inline-flex flex-wrap gap-1 align-middle" : "flex flex-wrap gap-1";
  switch (display.kind) {
    case "options":
      return (
        <span className={group}>
          {display.options.map((option, index) => (
            <OptionBadge key={`${option.label}-${index}`} label={option.label} color={option.color} />
          ))}
        </span>
      );
    case "phone":
      return (
        <span className="whitespace-nowrap">
          {display.flag && (
            <span aria-hidden className="mr-1">
              {display.flag}
            </span>
          )}
          {display.text}
        </span>
      );
    case "references":
      if (props.links && (display.target === "contact" || display.target === "opportunity")) {
        return (
          <span className={group}>
            {display.ids.map((id) => (
              <ReferenceLink key={id} target={display.target!} id={id} />
            ))}
          </span>
        );
      }
      return (
        <span className={cn(!props.inline && "truncate")}>
          {display.ids.map((id, index) => (
            <Fragment key={id}>
              {index > 0 && ", "}
              <ReferenceName target={display.target} id={id} />
            </Fragment>
          ))}
        </span>
      );
    default:
      return <span className={cn(!props.inline && "truncate")}>{display.text}</span>;
  }
}

function ReferenceName({ target, id }: { target: string | undefined; id: string }) {
  return <>{useReferenceLabel(target, id)}</>;
}
