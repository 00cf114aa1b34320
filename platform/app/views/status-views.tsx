import { Link, useRouter, type ErrorComponentProps } from "@tanstack/react-router";
import { useEffect } from "react";
import { buttonVariants } from "@/components/ui/button-variants";
import { reportError } from "@/app/telemetry";

function Frame({ title, children }: { title: string; children: React.ReactNode }) {
  return (
    <main className="flex min-h-full items-center justify-center p-6">
      <div className="flex max-w-md flex-col items-center gap-3 text-center">
        <h1 className="text-2xl font-semibold">{title}</h1>
        {children}
      </div>
    </main>
  );
}

export function DefaultErrorView({ error, reset }: ErrorComponentProps) {
  const router = useRouter();
  useEffect(() => reportError(error), [error]);
  const message = error instanceof Error ? error.message : "unknown error";
  return (
    <Frame title="Something went wrong">
      <p className="text-sm break-words text-muted-foreground">{message}</p>
      <div className="flex gap-2">
        <button
          type="button"
          className={buttonVariants()}
          onClick={() => {
            reset();
            void router.invalidate();
          }}
        >
          Try again
        </button>
        <Link to="/" className={buttonVariants({ variant: "outline" })}>
          Go home
        </Link>
      </div>
    </Frame>
  );
}

export function NotFoundView() {
  return (
    <Frame title="Not found">
      <p className="text-sm text-muted-foreground">Sorry, the page you are looking for does not exist.</p>
      <Link to="/" className={buttonVariants({ variant: "outline" })}>
        Go home
      </Link>
    </Frame>
  );
}

export function PendingView() {
  return (
    <div className="flex min-h-full items-center justify-center p-6 text-sm text-muted-foreground" role="status">
      Loading...
    </div>
  );
}
