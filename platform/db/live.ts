// Live queries over the local store, subscribed again whenever the leading window changes
// (a new leader does not know the statements the old one had prepared).
import type { Results } from "@electric-sql/pglite";
import { useEffect, useState } from "react";
import { useDbWorker } from "./providers";

export function useLiveQuery<T = Record<string, unknown>>(
  query: string | null,
  params: unknown[] = [],
): Results<T> | undefined {
  const client = useDbWorker();
  const [result, setResult] = useState<Results<T>>();
  const key = JSON.stringify(params);
  useEffect(() => {
    if (!client || !query) return;
    let unsubscribe: (() => Promise<void>) | null = null;
    let active = true;
    const subscribe = async () => {
      await unsubscribe?.().catch(() => {});
      const live = await client.live.query<T>(query, JSON.parse(key), (next) => active && setResult(next));
      if (!active) return void live.unsubscribe();
      unsubscribe = live.unsubscribe;
      setResult(live.initialResults);
    };
    void subscribe().catch((error) => console.error("[store] live query failed:", error));
    const offLeader = client.onLeaderChange(() => void subscribe().catch(() => {}));
    return () => {
      active = false;
      offLeader();
      void unsubscribe?.().catch(() => {});
    };
  }, [client, query, key]);
  return result;
}
