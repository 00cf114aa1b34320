import { env } from "./env";

// Error reporting and log shipping stay off unless their settings are given, and in
// this build no remote sink exists at all: with the settings absent nothing leaves
// the machine, and records go to the console.

export const errorReportingEnabled = Boolean(env.PUBLIC_ERROR_REPORTING_DSN);
export const logShippingEnabled = Boolean(env.PUBLIC_LOG_SHIPPING_TOKEN && env.PUBLIC_LOG_SHIPPING_DATASET);

let reportUser: { email: string; id: string; name: string } | null = null;

export function setReportUser(user: { email: string; id: string; name: string } | null) {
  reportUser = user;
}

export function reportError(error: unknown) {
  if (!errorReportingEnabled) return;
  console.error("[error-report]", { error, user: reportUser });
}

export function logPagePerformance(name: string, value: number) {
  const record = {
    measurement: name,
    value,
    time: new Date().toISOString(),
    source: "web-vital",
    path: typeof location === "undefined" ? "" : location.pathname,
    service: "platform",
    ...(reportUser ? { email: reportUser.email, userId: reportUser.id } : {}),
  };
  if (!logShippingEnabled) console.debug("[log]", record);
}

/** Records the largest contentful paint and flushes it when the page is hidden. */
export function startPagePerformanceLog() {
  if (
    typeof PerformanceObserver === "undefined" ||
    !PerformanceObserver.supportedEntryTypes?.includes("largest-contentful-paint")
  )
    return;
  let lcp: number | null = null;
  new PerformanceObserver((list) => {
    const last = list.getEntries().at(-1);
    if (last) lcp = last.startTime;
  }).observe({ type: "largest-contentful-paint", buffered: true });
  document.addEventListener("visibilitychange", () => {
    if (document.visibilityState === "hidden" && lcp !== null) {
      logPagePerformance("LCP", Math.round(lcp));
      lcp = null;
    }
  });
}
