const BROWSERS: [string[], string][] = [
  [["Edg"], "Edge"],
  [["Chrome"], "Chrome"],
  [["Safari"], "Safari"],
  [["Firefox"], "Firefox"],
];
const SYSTEMS: [string[], string][] = [
  [["Macintosh", "Mac OS"], "macOS"],
  [["Windows"], "Windows"],
  [["Linux"], "Linux"],
  [["Android"], "Android"],
  [["iPhone", "iPad"], "iOS"],
];

const first = (ua: string, table: [string[], string][]) =>
  table.find(([needles]) => needles.some((n) => ua.includes(n)))?.[1];

/** "Chrome on Linux" from a user agent; the order of the tables decides ties (Edge says Chrome too). */
export function deviceLabel(userAgent: string | null | undefined): string {
  if (!userAgent) return "Unknown device";
  const browser = first(userAgent, BROWSERS) ?? "Unknown browser";
  const system = first(userAgent, SYSTEMS);
  return system ? `${browser} on ${system}` : browser;
}
