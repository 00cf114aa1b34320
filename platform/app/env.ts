import * as z from "zod/mini";

// Empty text means "not given": a build that passes PUBLIC_X= must behave as if X were unset.
const absent = (v: unknown) => (v === "" ? undefined : v);
const text = () => z.pipe(z.transform(absent), z.optional(z.string()));
const withDefault = (fallback: string) =>
  z.pipe(
    z.transform((v: unknown) => (v === "" || v === undefined ? fallback : v)),
    z.string(),
  );
const flag = () =>
  z.pipe(
    withDefault("false"),
    z.transform((v: string) => v === "true" || v === "1"),
  );
const port = () =>
  z.pipe(
    withDefault("443").check(z.regex(/^\d+$/, "must be a whole number")),
    z.transform((v: string) => Number(v)),
  );

export const settingsSchema = z.object({
  PUBLIC_API_URL: z.pipe(z.transform(absent), z.string({ error: "is required" })),
  PUBLIC_BOOKING_URL: text(),
  PUBLIC_DESKTOP_APP_SCHEME: withDefault("tessarind"),
  PUBLIC_DESKTOP_RUNTIME: flag(),
  PUBLIC_ENABLE_SYNC: flag(),
  PUBLIC_PUSHER_HOST: text(),
  PUBLIC_PUSHER_KEY: text(),
  PUBLIC_PUSHER_PORT: port(),
  PUBLIC_SUPPORT_EMAIL: withDefault("support@tessarind.com"),
  PUBLIC_ERROR_REPORTING_DSN: text(),
  PUBLIC_BOOKING_ERROR_REPORTING_DSN: text(),
  PUBLIC_LOG_SHIPPING_TOKEN: text(),
  PUBLIC_LOG_SHIPPING_DATASET: text(),
});

export type Settings = z.output<typeof settingsSchema>;

/**
 * Validates the built-in values once. Only PUBLIC_ keys are readable from the result,
 * so a server-side name typed by mistake fails loudly instead of reading undefined.
 */
export function createSettings(source: Record<string, string | undefined>): Readonly<Settings> {
  const parsed = settingsSchema.safeParse(source);
  if (!parsed.success) {
    console.error(
      "❌ Invalid environment variables:",
      parsed.error.issues.map((i) => `${i.path.join(".")}: ${i.message}`),
    );
    throw new Error("Invalid environment variables");
  }
  const values = Object.freeze({ ...parsed.data });
  return new Proxy(values, {
    get(target, key) {
      if (typeof key !== "string") return undefined;
      if (!key.startsWith("PUBLIC_")) {
        throw new Error("❌ Attempted to access a server-side environment variable on the client");
      }
      return target[key as keyof Settings];
    },
  });
}

export const env = createSettings(typeof __TESSARIND_SETTINGS__ === "undefined" ? {} : __TESSARIND_SETTINGS__);
