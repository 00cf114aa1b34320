import { Fragment, useId, useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { HoverCard } from "radix-ui";
import { ArrowRight, Check, Sparkles, X } from "lucide-react";
import { mutations } from "@/app/mutations";
import { toast } from "@/app/notify";
import { queries } from "@/app/queries";
import { queryKeys } from "@/app/query-keys";
import { OptionBadge } from "@/components/facet-value/OptionBadge";
import { Button } from "@/components/ui/button";
import { useFormatters } from "@/features/settings/useWorkspacePreferences";
import { FacetValueDisplay } from "@/components/facet-value/FacetValueDisplay";
import { describeFacetValue, displayText } from "./display";
import { definitionOfSuggestion, shortDate, suggestedValueDisplay, type SuggestedDisplay } from "./suggestions";
import type { FacetDefinition, FacetSuggestion, FacetValue } from "./types";

function detailKeyOf(targetObjectType: string, id: string) {
  return targetObjectType === "opportunity" ? queryKeys.opportunities.detail(id) : queryKeys.contacts.detail(id);
}

function Suggested({ display }: { display: SuggestedDisplay }) {
  if (display.kind === "text") return <span className="truncate font-medium">{display.text}</span>;
  return (
    <span className="flex flex-wrap gap-1">
      {display.badges.map((badge, index) => (
        <OptionBadge key={`${badge.label}-${index}`} label={badge.label} color={badge.color} />
      ))}
    </span>
  );
}

/** The values the AI proposes for a record, each to apply or dismiss. Nothing shows while there are none. */
export function AISuggestionsPanel(props: {
  facetDefinitions: readonly FacetDefinition[] | undefined;
  facetValues: readonly FacetValue[] | null | undefined;
  targetObjectId: string;
  targetObjectType: string;
}) {
  const queryClient = useQueryClient();
  const formatters = useFormatters();
  const fieldLabelId = useId();
  const params = { targetObjectId: props.targetObjectId, targetObjectType: props.targetObjectType };
  const { data } = useQuery(queries.facets.pendingSuggestions(params));
  const [busy, setBusy] = useState(false);
  const suggestions = (data ?? []) as FacetSuggestion[];
  if (suggestions.length === 0) return null;

  const refreshList = () => queryClient.invalidateQueries({ queryKey: queryKeys.facets.pendingSuggestions(params) });

  const act = async (suggestion: FacetSuggestion, approve: boolean) => {
    setBusy(true);
    try {
      if (approve) {
        await mutations.facets.approveSuggestion(suggestion.id);
        await Promise.all([
          refreshList(),
          queryClient.invalidateQueries({ queryKey: detailKeyOf(props.targetObjectType, props.targetObjectId) }),
        ]);
        toast.success("Suggestion applied");
      } else {
        await mutations.facets.rejectSuggestion(suggestion.id);
        await refreshList();
        toast.success("Suggestion dismissed");
      }
    } catch {
      toast.error(approve ? "Failed to apply suggestion" : "Failed to dismiss suggestion");
    } finally {
      setBusy(false);
    }
  };

  return (
    <section aria-labelledby="suggested-properties" className="rounded-lg border border-border bg-muted/40 p-3">
      <h2 id="suggested-properties" className="flex items-center gap-1.5 text-sm font-semibold">
        <Sparkles className="size-4 text-primary" aria-hidden />
        Suggested properties
      </h2>
      <ul className="mt-2 flex flex-col gap-1">
        {suggestions.map((suggestion) => {
          const definition = definitionOfSuggestion(suggestion, props.facetDefinitions);
          const current = definition
            ? props.facetValues?.find((value) => value.facetDefinitionId === definition.id)
            : undefined;
          const currentText = definition ? displayText(describeFacetValue(definition, current, formatters)) : "";
          const row = (
            <li
              // Each suggestion is known by the field it would fill.
              aria-labelledby={`${fieldLabelId}-${suggestion.id}`}
              className="flex items-center gap-2 rounded-md bg-panel px-2 py-1.5 text-sm"
            >
              <span id={`${fieldLabelId}-${suggestion.id}`} className="w-32 shrink-0 truncate text-muted-foreground">
                {definition?.label ?? "Unknown field"}
              </span>
              <span className="min-w-0 truncate text-muted-foreground">
                {currentText && definition?.dataType === "reference" ? (
                  <FacetValueDisplay definition={definition} value={current} inline />
                ) : (
                  currentText || "—"
                )}
              </span>
              <ArrowRight className="size-3.5 shrink-0 text-muted-foreground" aria-hidden />
              <span className="flex min-w-0 flex-1">
                {definition?.dataType === "reference" ? (
                  // Referenced members and records by name, as everywhere else; never their ids.
                  <span className="truncate font-medium">
                    <FacetValueDisplay definition={definition} value={suggestion} inline />
                  </span>
                ) : (
                  <Suggested display={suggestedValueDisplay(definition, suggestion)} />
                )}
              </span>
              <Button
                variant="ghost"
                size="icon"
                aria-label="Dismiss"
                title="Dismiss"
                disabled={busy}
                onClick={() => void act(suggestion, false)}
              >
                <X />
              </Button>
              <Button
                variant="ghost"
                size="icon"
                aria-label="Apply"
                title="Apply"
                disabled={busy}
                onClick={() => void act(suggestion, true)}
              >
                <Check className="text-green-600 dark:text-green-400" />
              </Button>
            </li>
          );
          if (!suggestion.sourceDescription) return <Fragment key={suggestion.id}>{row}</Fragment>;
          return (
            <HoverCard.Root key={suggestion.id} openDelay={300}>
              <HoverCard.Trigger asChild>{row}</HoverCard.Trigger>
              <HoverCard.Portal>
                <HoverCard.Content
                  side="bottom"
                  align="start"
                  sideOffset={4}
                  className="z-50 w-72 rounded-md border border-border bg-panel p-3 text-sm text-foreground shadow-lg"
                >
                  <p className="font-medium">Why this was suggested</p>
                  <p className="mt-1 text-muted-foreground">{suggestion.sourceDescription}</p>
                  <p className="mt-2 text-xs font-medium">Date created</p>
                  <p className="text-xs text-muted-foreground">{shortDate(suggestion.createdAt)}</p>
                </HoverCard.Content>
              </HoverCard.Portal>
            </HoverCard.Root>
          );
        })}
      </ul>
    </section>
  );
}
