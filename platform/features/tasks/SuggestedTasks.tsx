import { useRef, useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { HoverCard } from "radix-ui";
import { Check, Sparkles, X } from "lucide-react";
import { mutations } from "@/app/mutations";
import { toast } from "@/app/notify";
import { queries } from "@/app/queries";
import { queryKeys } from "@/app/query-keys";
import { Button } from "@/components/ui/button";
import {
  dueHintLabel,
  suggestionContactName,
  suggestionCreatedOn,
  suggestionsFor,
  type TaskSuggestion,
} from "./suggested-tasks";

/**
 * The tasks the AI proposes, each to accept (which creates the task) or dismiss. With a contact, only that
 * contact's. Nothing shows while they load or when there are none.
 */
export function SuggestedTasks({ contactId }: { contactId?: string }) {
  const { data } = useQuery(queries.taskSuggestions.pending());
  const suggestions = suggestionsFor(data as TaskSuggestion[] | undefined, contactId);
  if (suggestions.length === 0) return null;

  return (
    <section aria-labelledby="suggested-tasks" className="rounded-lg border border-border bg-muted/40 p-3">
      <h2 id="suggested-tasks" className="flex items-center gap-1.5 text-sm font-semibold">
        <Sparkles className="size-4 text-primary" aria-hidden />
        Suggested tasks
      </h2>
      <ul className="mt-2 flex flex-col gap-1">
        {suggestions.map((suggestion) => (
          <SuggestionRow key={suggestion.id} suggestion={suggestion} />
        ))}
      </ul>
    </section>
  );
}

function SuggestionRow({ suggestion }: { suggestion: TaskSuggestion }) {
  const queryClient = useQueryClient();
  const [busy, setBusy] = useState(false);
  // The buttons turn disabled only once React has drawn again; a second click of a double click can come
  // first, and a second accept would be refused by the service anyway. The ref stops it being sent at all.
  const running = useRef(false);
  const contactName = suggestionContactName(suggestion);
  const hint = dueHintLabel(suggestion.dueDateHint);

  const act = async (accept: boolean) => {
    if (running.current) return;
    running.current = true;
    setBusy(true);
    try {
      if (accept) {
        await mutations.taskSuggestions.accept(suggestion.id);
        toast.success("Task created from suggestion");
        await Promise.all([
          queryClient.invalidateQueries({ queryKey: queryKeys.taskSuggestions.root }),
          queryClient.invalidateQueries({ queryKey: queryKeys.tasks.root }),
        ]);
      } else {
        await mutations.taskSuggestions.dismiss(suggestion.id);
        toast.success("Suggestion dismissed");
        await queryClient.invalidateQueries({ queryKey: queryKeys.taskSuggestions.root });
      }
    } catch {
      toast.error(accept ? "Failed to accept suggestion" : "Failed to dismiss suggestion");
    } finally {
      running.current = false;
      setBusy(false);
    }
  };

  return (
    <HoverCard.Root openDelay={300}>
      <HoverCard.Trigger asChild>
        <li
          aria-label={suggestion.title}
          className="flex items-center gap-2 rounded-md bg-panel px-2 py-1.5 text-sm"
          data-suggestion-id={suggestion.id}
        >
          <span className="min-w-0 flex-1 truncate font-medium">{suggestion.title}</span>
          <span className="max-w-[40%] shrink-0 truncate text-muted-foreground">{contactName}</span>
          <Button
            variant="ghost"
            size="icon"
            aria-label="Dismiss"
            title="Dismiss"
            disabled={busy}
            onClick={() => void act(false)}
          >
            <X />
          </Button>
          <Button
            variant="ghost"
            size="icon"
            aria-label="Accept"
            title="Accept"
            disabled={busy}
            onClick={() => void act(true)}
          >
            <Check className="text-green-600 dark:text-green-400" />
          </Button>
        </li>
      </HoverCard.Trigger>
      <HoverCard.Portal>
        <HoverCard.Content
          side="bottom"
          align="start"
          sideOffset={4}
          className="z-50 w-72 rounded-md border border-border bg-panel p-3 text-sm text-foreground shadow-lg"
        >
          <p className="font-medium">Why this was suggested</p>
          {suggestion.reasoning ? <p className="mt-1 text-muted-foreground">{suggestion.reasoning}</p> : null}
          {suggestion.description ? <p className="mt-2">{suggestion.description}</p> : null}
          <dl className="mt-2 grid grid-cols-[auto_1fr] gap-x-3 gap-y-1 text-xs">
            <dt className="font-medium">Contact</dt>
            <dd className="text-muted-foreground">{contactName}</dd>
            {hint ? (
              <>
                <dt className="font-medium">Due</dt>
                <dd className="text-muted-foreground">{hint}</dd>
              </>
            ) : null}
            <dt className="font-medium">Date created</dt>
            <dd className="text-muted-foreground">{suggestionCreatedOn(suggestion)}</dd>
          </dl>
        </HoverCard.Content>
      </HoverCard.Portal>
    </HoverCard.Root>
  );
}
