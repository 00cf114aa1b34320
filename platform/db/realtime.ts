// The real-time channel: one Pusher-protocol connection in the leader window, subscribed
// to the workspace's private channel, feeding change events to the sync engine.
import Pusher, { type Channel } from "pusher-js";
import { requestChannelAuth, settings } from "./deps";

export const SYNC_EVENT = "sync-event";
export const channelName = (workspaceId: string) => `private-workspace-${workspaceId}`;

let connection: Pusher | null = null;

export interface ChannelAuthParams {
  channelName: string;
  socketId: string;
}

export type ChannelAuthorizationCallback = (
  error: Error | null,
  authData: { auth: string; channel_data?: string; shared_secret?: string } | null,
) => void;

type Authorize = (body: ChannelAuthParams) => Promise<{ data: unknown; error: unknown }>;

/** Asks the service to sign a private-channel subscription for this socket. */
export async function authorizeChannel(
  params: ChannelAuthParams,
  callback: ChannelAuthorizationCallback,
  authorize: Authorize = requestChannelAuth as Authorize,
) {
  try {
    const { data, error } = await authorize({ channelName: params.channelName, socketId: params.socketId });
    if (error || !data) {
      callback(new Error("Channel auth failed"), null);
      return;
    }
    callback(null, data as Parameters<ChannelAuthorizationCallback>[1]);
  } catch (thrown) {
    callback(thrown instanceof Error ? thrown : new Error(String(thrown)), null);
  }
}

export function pusherOptions(config: { host: string; port: number }) {
  return {
    cluster: "mt-1",
    wsHost: config.host,
    wsPort: config.port,
    wssPort: 443,
    // Secure exactly when the page itself came over TLS.
    forceTLS: false,
    enabledTransports: ["ws", "wss"] as ("ws" | "wss")[],
    disableStats: true,
    channelAuthorization: {
      customHandler: (params: ChannelAuthParams, callback: ChannelAuthorizationCallback) =>
        void authorizeChannel(params, callback),
    },
  };
}

export function connectPusher(workspaceId: string): Pusher {
  if (connection) return connection;
  const key = settings.PUBLIC_PUSHER_KEY;
  const host = settings.PUBLIC_PUSHER_HOST;
  if (!key || !host) throw new Error("[ws] PUBLIC_PUSHER_KEY and PUBLIC_PUSHER_HOST are required");
  connection = new Pusher(key, pusherOptions({ host, port: settings.PUBLIC_PUSHER_PORT }));
  connection.subscribe(channelName(workspaceId));
  return connection;
}

export function disconnectPusher() {
  if (!connection) return;
  connection.disconnect();
  connection = null;
}

export function workspaceChannel(pusher: Pusher, workspaceId: string): Channel {
  return pusher.channel(channelName(workspaceId)) ?? pusher.subscribe(channelName(workspaceId));
}
