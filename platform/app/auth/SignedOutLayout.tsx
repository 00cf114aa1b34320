import { Outlet } from "@tanstack/react-router";
import type { ReactNode } from "react";
import { TessarindHeader } from "@/app/layout/TessarindHeader";

export const SITE_URL = "https://tessarind.com";

export function SignedOutLayout() {
  return (
    <div className="flex min-h-full flex-col">
      <TessarindHeader enableNavButtons />
      <div className="flex flex-1 items-center justify-center p-6">
        <Outlet />
      </div>
    </div>
  );
}

/** Logo above the card and the terms line below it, shared by both signed-out screens. */
export function AuthFrame({ children }: { children: ReactNode }) {
  return (
    <div className="flex w-full max-w-sm flex-col items-center gap-6">
      <a href={SITE_URL} target="_blank" rel="noreferrer" className="flex items-center gap-2 text-lg font-semibold">
        <img src="/favicon.svg" alt="" className="size-7" />
        Tessarind
      </a>
      {children}
      <p className="text-center text-xs text-balance text-muted-foreground">
        By clicking continue, you agree to our{" "}
        <a className="underline underline-offset-4" href={`${SITE_URL}/terms`} target="_blank" rel="noreferrer">
          Terms of Service
        </a>{" "}
        and{" "}
        <a className="underline underline-offset-4" href={`${SITE_URL}/privacy`} target="_blank" rel="noreferrer">
          Privacy Policy
        </a>
        .
      </p>
    </div>
  );
}
