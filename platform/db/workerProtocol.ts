// Messages between a page and its store worker, besides the engine's own protocol.
import type { BatchResult } from "./apply";

/** The worker holds the store's lock and its engine is open: this page leads. */
export const LEADER_MESSAGE = "tessarind:store-leader";
export const FAILURE_MESSAGE = "tessarind:store-failed";
/** When a step of the opening happened, in milliseconds since the epoch. */
export const TIMING_MESSAGE = "tessarind:store-timing";
export const BATCH_REQUEST = "tessarind:batch";
/**
 * Sent as the page boots, before it knows the workspace for sure: the worker fetches and
 * compiles the engine and loads what a new store needs while the page starts.
 */
export const PREWARM_MESSAGE = "tessarind:store-prewarm";
/**
 * The page is about to attach the engine's client. The engine's side of the protocol starts
 * only then: its first message must reach a listener the client has already added.
 */
export const ATTACH_MESSAGE = "tessarind:store-attach";
export const BATCH_RESULT = "tessarind:batch-result";

export const storeName = (workspaceId: string) => `tessarind-${workspaceId}`;

/** What the page tells its worker when it opens the store. */
export interface StoreMeta {
  workspaceId?: string;
  isDesktop?: boolean;
  /** Where the prebuilt data directory of a new store is. */
  seedUrl?: string;
}

export interface BatchReply {
  type: typeof BATCH_RESULT;
  id: number;
  result?: BatchResult;
  error?: { message: string; cursor: number; entries: number };
}
