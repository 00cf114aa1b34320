import { createContext, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import type { CommandAction } from "./actions";

type Registry = Map<string, Map<number, CommandAction[]>>;

interface RegistryOps {
  register: (scope: string, actions: CommandAction[]) => number;
  update: (scope: string, id: number, actions: CommandAction[]) => void;
  unregister: (scope: string, id: number) => void;
}

const OpsContext = createContext<RegistryOps | null>(null);
const ActionsContext = createContext<CommandAction[]>([]);

/** Pure registry operations, kept apart so the bookkeeping can be reasoned about (and tested) alone. */
export function addEntry(registry: Registry, scope: string, id: number, actions: CommandAction[]): Registry {
  const next = new Map(registry);
  next.set(scope, new Map(next.get(scope) ?? []).set(id, actions));
  return next;
}
export function removeEntry(registry: Registry, scope: string, id: number): Registry {
  const entries = registry.get(scope);
  if (!entries?.has(id)) return registry;
  const next = new Map(registry);
  const remaining = new Map(entries);
  remaining.delete(id);
  if (remaining.size === 0) next.delete(scope);
  else next.set(scope, remaining);
  return next;
}
export const flattenRegistry = (registry: Registry) =>
  [...registry.values()].flatMap((entries) => [...entries.values()].flat());

export function CommandActionsProvider({ children }: { children: ReactNode }) {
  const [registry, setRegistry] = useState<Registry>(() => new Map());
  const counter = useRef(0);
  const ops = useMemo<RegistryOps>(
    () => ({
      register(scope, actions) {
        const id = ++counter.current;
        setRegistry((r) => addEntry(r, scope, id, actions));
        return id;
      },
      update(scope, id, actions) {
        setRegistry((r) => (r.get(scope)?.has(id) ? addEntry(r, scope, id, actions) : r));
      },
      unregister(scope, id) {
        setRegistry((r) => removeEntry(r, scope, id));
      },
    }),
    [],
  );
  const actions = useMemo(() => flattenRegistry(registry), [registry]);
  return (
    <OpsContext.Provider value={ops}>
      <ActionsContext.Provider value={actions}>{children}</ActionsContext.Provider>
    </OpsContext.Provider>
  );
}

export function useCommandActions(): CommandAction[] {
  return useContext(ActionsContext);
}

/** Keeps `actions` registered under `scope` while the calling component is mounted. */
export function useRegisterCommandActions(scope: string, actions: CommandAction[]) {
  const context = useContext(OpsContext);
  if (!context) throw new Error("useRegisterCommandActions outside CommandActionsProvider");
  const { register, update, unregister } = context;
  const id = useRef<number | null>(null);
  useEffect(() => {
    const registered = register(scope, actions);
    id.current = registered;
    return () => {
      unregister(scope, registered);
      id.current = null;
    };
    // Registration follows mount and scope only; content changes go through update below.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [scope, register, unregister]);
  useEffect(() => {
    if (id.current !== null) update(scope, id.current, actions);
  }, [scope, actions, update]);
}
