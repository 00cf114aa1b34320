import { useQuery } from "@tanstack/react-query";
import { formatDistanceToNow } from "date-fns";
import { MoreHorizontal } from "lucide-react";
import { useEffect, useState } from "react";
import { authClient, type SessionListEntry } from "@/app/auth/auth-client";
import { signOut } from "@/app/auth/sign-out";
import { toast } from "@/app/notify";
import { queries } from "@/app/queries";
import { QueryErrorState } from "@/components/query-error-state";
import { Button } from "@/components/ui/button";
import { Badge, Skeleton } from "@/components/ui/card";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuTrigger,
} from "@/components/ui/dropdown-menu";
import { deviceLabel } from "./device-label";

function lastSeen(createdAt: string | Date) {
  const date = createdAt instanceof Date ? createdAt : new Date(createdAt);
  return Number.isNaN(date.getTime()) ? "" : formatDistanceToNow(date, { addSuffix: true });
}

export function SecurityScreen() {
  const { data: session } = useQuery(queries.session.get());
  const [sessions, setSessions] = useState<SessionListEntry[] | null>(null);
  const [loadError, setLoadError] = useState<Error | null>(null);
  const [attempt, setAttempt] = useState(0);

  useEffect(() => {
    let active = true;
    setLoadError(null);
    void authClient.listSessions<SessionListEntry[]>().then(({ data, error }) => {
      if (!active) return;
      if (error) setLoadError(new Error(error.message || "Request failed"));
      else setSessions(Array.isArray(data) ? data : []);
    });
    return () => {
      active = false;
    };
  }, [attempt]);

  const revoke = async (token: string) => {
    const { error } = await authClient.revokeSession({ token });
    if (error) {
      toast.error("Failed to revoke session.");
      return;
    }
    setSessions((list) => list?.filter((s) => s.token !== token) ?? null);
    toast.success("Session revoked.");
  };

  const currentToken = session?.session.token;
  const cell = "px-4 py-3 text-left";

  return (
    <div className="mx-auto flex max-w-4xl flex-col gap-6 p-6">
      <header>
        <h1 className="text-xl font-semibold">Security &amp; access</h1>
        <p className="text-sm text-muted-foreground">Manage your active sessions across devices.</p>
      </header>
      <div className="overflow-hidden rounded-lg border border-border">
        <table className="w-full text-sm">
          <thead className="bg-muted text-xs text-muted-foreground">
            <tr>
              <th className={cell}>Device</th>
              <th className={cell}>IP Address</th>
              <th className={cell}>Last seen</th>
              <th className={cell}>
                <span className="sr-only">Actions</span>
              </th>
            </tr>
          </thead>
          <tbody>
            {loadError && (
              <tr className="border-t border-border">
                <td colSpan={4}>
                  <QueryErrorState error={loadError} onRetry={() => setAttempt((n) => n + 1)} />
                </td>
              </tr>
            )}
            {!loadError &&
              sessions === null &&
              [0, 1].map((i) => (
                <tr key={i} className="border-t border-border" aria-hidden>
                  <td className={cell} colSpan={4}>
                    <Skeleton className="h-5 w-full" />
                  </td>
                </tr>
              ))}
            {!loadError && sessions?.length === 0 && (
              <tr className="border-t border-border">
                <td className={`${cell} text-center text-muted-foreground`} colSpan={4}>
                  No active sessions found.
                </td>
              </tr>
            )}
            {sessions?.map((entry) => {
              const current = entry.token === currentToken;
              return (
                <tr key={entry.id} className="border-t border-border" aria-current={current || undefined}>
                  <td className={cell}>
                    <span className="flex items-center gap-2">
                      {deviceLabel(entry.userAgent)}
                      {current && <Badge className="bg-green-600/15 text-green-700 dark:text-green-400">Current</Badge>}
                    </span>
                  </td>
                  <td className={cell}>{entry.ipAddress}</td>
                  <td className={cell}>{lastSeen(entry.createdAt)}</td>
                  <td className={`${cell} text-right`}>
                    <DropdownMenu>
                      <DropdownMenuTrigger asChild>
                        <Button variant="ghost" size="icon" aria-label="Session actions">
                          <MoreHorizontal />
                        </Button>
                      </DropdownMenuTrigger>
                      <DropdownMenuContent align="end">
                        {current ? (
                          <DropdownMenuItem destructive onSelect={() => void signOut()}>
                            Sign out
                          </DropdownMenuItem>
                        ) : (
                          <DropdownMenuItem destructive onSelect={() => void revoke(entry.token)}>
                            Revoke session
                          </DropdownMenuItem>
                        )}
                      </DropdownMenuContent>
                    </DropdownMenu>
                  </td>
                </tr>
              );
            })}
          </tbody>
        </table>
      </div>
    </div>
  );
}
