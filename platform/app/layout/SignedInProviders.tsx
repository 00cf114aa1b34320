import type { ReactNode } from "react";
import { SyncProviderStack } from "@/db/providers";

/**
 * Everything that lives per active workspace while signed in: the local store host, the
 * real-time channel, the sync engine and the client store. Remounted with a new key when
 * the workspace changes.
 */
export function SignedInProviders({ workspaceId, children }: { workspaceId: string; children: ReactNode }) {
  return <SyncProviderStack workspaceId={workspaceId}>{children}</SyncProviderStack>;
}
