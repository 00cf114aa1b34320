import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useNavigate } from "@tanstack/react-router";
import { Command } from "cmdk";
import { Dialog } from "radix-ui";
import { Contact, Handshake } from "lucide-react";
import { useEffect, useMemo, useState } from "react";
import { actionText, groupActions, type CommandAction } from "./actions";
import { useCommandActions } from "./registry";
import { searchRecords } from "./record-search";

/** Runs a chosen action after the palette has closed, on a later turn of the event loop. */
export function runDeferred(action: CommandAction) {
  setTimeout(async () => {
    try {
      await action.run?.();
    } catch (error) {
      console.error("Failed to run command action", error);
    }
  }, 1);
}

function useDebounced<T>(value: T, ms: number): T {
  const [debounced, setDebounced] = useState(value);
  useEffect(() => {
    const t = setTimeout(() => setDebounced(value), ms);
    return () => clearTimeout(t);
  }, [value, ms]);
  return debounced;
}

const Key = ({ children }: { children: string }) => (
  <kbd className="rounded border border-border bg-muted px-1.5 py-0.5 font-sans text-[11px]">{children}</kbd>
);

const itemClass =
  "flex h-9 cursor-default items-center gap-2 rounded-md px-2 text-sm select-none data-[selected=true]:bg-accent [&_svg]:size-4 [&_svg]:text-muted-foreground";

export function TessarindSearch({ open, onOpenChange }: { open: boolean; onOpenChange: (open: boolean) => void }) {
  const registered = useCommandActions();
  const navigate = useNavigate();
  const queryClient = useQueryClient();
  const [pages, setPages] = useState<CommandAction[]>([]);
  const [input, setInput] = useState("");
  const page = pages.at(-1);
  const debounced = useDebounced(input, 300);
  const searchTerm = !page && debounced.trim() !== "" ? debounced.trim() : "";

  const records = useQuery({
    queryKey: ["palette-record-search", searchTerm],
    queryFn: () => searchRecords(queryClient, searchTerm),
    enabled: open && searchTerm !== "",
    retry: false,
    staleTime: 0,
    gcTime: 0,
  });

  const groups = useMemo(() => groupActions(page?.children ?? registered, input), [page, registered, input]);
  const hits = searchTerm && !page && records.data ? records.data : { contacts: [], opportunities: [] };

  const close = () => onOpenChange(false);
  useEffect(() => {
    if (!open) {
      setPages([]);
      setInput("");
    }
  }, [open]);

  const select = (action: CommandAction) => {
    if (action.children) {
      setPages((p) => [...p, action]);
      setInput("");
      return;
    }
    close();
    runDeferred(action);
  };
  const back = () => setPages((p) => p.slice(0, -1));
  const hasResults = groups.length > 0 || hits.contacts.length > 0 || hits.opportunities.length > 0;

  return (
    <Dialog.Root open={open} onOpenChange={onOpenChange}>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-50 bg-black/40" />
        <Dialog.Content
          aria-describedby={undefined}
          className="fixed top-[15%] left-1/2 z-50 w-[min(640px,calc(100vw-2rem))] -translate-x-1/2 overflow-hidden rounded-xl border border-border bg-panel text-foreground shadow-2xl"
        >
          <Dialog.Title className="sr-only">Command palette</Dialog.Title>
          <Command shouldFilter={false} loop label="Command palette">
            <div className="flex items-center gap-2 border-b border-border px-3">
              {page && (
                <button
                  type="button"
                  onClick={back}
                  className="shrink-0 rounded bg-muted px-2 py-0.5 text-xs font-medium hover:bg-accent"
                >
                  {actionText(page)}
                </button>
              )}
              <Command.Input
                autoFocus
                value={input}
                onValueChange={setInput}
                onKeyDown={(e) => {
                  if (e.key === "Backspace" && input === "" && page) {
                    e.preventDefault();
                    back();
                  }
                }}
                placeholder={page ? `Search ${actionText(page).toLowerCase()}...` : "Type a command or search..."}
                className="h-12 flex-1 bg-transparent text-sm outline-none placeholder:text-muted-foreground"
              />
            </div>
            <Command.List className="max-h-[min(420px,60vh)] overflow-y-auto p-2">
              {!hasResults && <div className="py-8 text-center text-sm text-muted-foreground">No results found.</div>}
              {hits.contacts.length > 0 && (
                <Command.Group
                  heading="Contacts"
                  className="[&_[cmdk-group-heading]]:px-2 [&_[cmdk-group-heading]]:py-1.5 [&_[cmdk-group-heading]]:text-xs [&_[cmdk-group-heading]]:text-muted-foreground"
                >
                  {hits.contacts.map((hit) => (
                    <Command.Item
                      key={`contact-${hit.id}`}
                      value={`contact-${hit.id}`}
                      className={itemClass}
                      onSelect={() => {
                        close();
                        void navigate({ to: "/contacts/$contactId", params: { contactId: hit.id } });
                      }}
                    >
                      <Contact />
                      {hit.label}
                    </Command.Item>
                  ))}
                </Command.Group>
              )}
              {hits.opportunities.length > 0 && (
                <Command.Group
                  heading="Opportunities"
                  className="[&_[cmdk-group-heading]]:px-2 [&_[cmdk-group-heading]]:py-1.5 [&_[cmdk-group-heading]]:text-xs [&_[cmdk-group-heading]]:text-muted-foreground"
                >
                  {hits.opportunities.map((hit) => (
                    <Command.Item
                      key={`opportunity-${hit.id}`}
                      value={`opportunity-${hit.id}`}
                      className={itemClass}
                      onSelect={() => {
                        close();
                        void navigate({ to: "/opportunities/$opportunityId", params: { opportunityId: hit.id } });
                      }}
                    >
                      <Handshake />
                      {hit.label}
                    </Command.Item>
                  ))}
                </Command.Group>
              )}
              {groups.map((group) => (
                <Command.Group
                  key={group.name}
                  heading={group.name}
                  className="[&_[cmdk-group-heading]]:px-2 [&_[cmdk-group-heading]]:py-1.5 [&_[cmdk-group-heading]]:text-xs [&_[cmdk-group-heading]]:text-muted-foreground"
                >
                  {group.actions.map((action) => {
                    const Icon = action.icon;
                    return (
                      <Command.Item
                        key={action.id}
                        value={action.id}
                        className={itemClass}
                        onSelect={() => select(action)}
                      >
                        {Icon && <Icon />}
                        <span className="truncate">{action.title}</span>
                      </Command.Item>
                    );
                  })}
                </Command.Group>
              ))}
            </Command.List>
            <div className="flex flex-wrap items-center gap-3 border-t border-border px-3 py-2 text-xs text-muted-foreground">
              <span className="flex items-center gap-1">
                <Key>↑</Key>
                <Key>↓</Key> to navigate
              </span>
              <span className="flex items-center gap-1">
                <Key>⏎</Key> to select
              </span>
              <span className="flex items-center gap-1">
                <Key>Esc</Key> to close
              </span>
              {page && (
                <span className="flex items-center gap-1">
                  <Key>⌫</Key> to go back
                </span>
              )}
            </div>
          </Command>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
