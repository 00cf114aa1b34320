// What the local store takes from the application frame: its settings, the service client
// and the query cache, so the store shares the frame's instances.
import { api, type ServiceResult as FrameResult } from "@/app/api";
import { env } from "@/app/env";
import { queryClient } from "@/app/query-client";
import { isDesktopRuntime } from "@/app/runtime";

export type ServiceResult<T = unknown> = Pick<FrameResult<T>, "data" | "error" | "status" | "response">;

export const settings = env;
export const syncQueryClient = queryClient;
export const desktopRuntime = () => isDesktopRuntime;

export const fetchSyncPage = <T>(query: { cursor: number; limit: number }, signal?: AbortSignal) =>
  api.sync.get<T>({ query, fetch: { signal } });

export const fetchSnapshotPage = <T>(
  query: { limit: number; rowOffset: number; tableIndex: number },
  signal?: AbortSignal,
) => api.sync.snapshot.get<T>({ query, fetch: { signal } });

export const requestChannelAuth = (body: { channelName: string; socketId: string }) =>
  api.realtime["channel-auth"].post(body);
