import { describeFacetValue, displayText } from "@/features/facets/display";
import type { FacetDefinition, FacetValue } from "@/features/facets/types";
import { useFormatters } from "@/features/settings/useWorkspacePreferences";
import { OptionBadge } from "./OptionBadge";
import { ReferenceLink } from "./ReferenceLink";

/**
 * A stored value as a table cell shows it; nothing for a missing value. With `links`,
 * referenced contacts and opportunities become links to them.
 */
export function FacetValueDisplay(props: {
  definition: FacetDefinition;
  value: FacetValue | undefined;
  links?: boolean;
}) {
  const formatters = useFormatters();
  const display = describeFacetValue(props.definition, props.value, formatters);
  if (!display) return null;
  switch (display.kind) {
    case "options":
      return (
        <span className="flex flex-wrap gap-1">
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
          <span className="flex flex-wrap gap-1">
            {display.ids.map((id) => (
              <ReferenceLink key={id} target={display.target!} id={id} />
            ))}
          </span>
        );
      }
      return <span className="truncate">{displayText(display)}</span>;
    default:
      return <span className="truncate">{display.text}</span>;
  }
}
