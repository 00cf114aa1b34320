import { z } from "zod";

// Empty text means "not given": a build that passes PUBLIC_X= must behave as if X were unset.
const text = () => z.preprocess((v) => (v === "" ? undefined : v), z.string().optional());
const withDefault = (fallback: string) =>
  z.preprocess((v) => (v === "" || v === undefined ? fallback : v), z.string());
const flag = () => withDefault("false").transform((v) => v === "true" || v === "1");
const port = () =>
  withDefault("443")
    .refine((v) => /^\d+$/.test(v.trim()), { message: "must be a whole number" })
    .transform((v) => Number(v.trim()));

export const settingsSchema = z.object({
  PUBLIC_API_URL: z.preprocess((v) => (v === "" ? undefined : v), z.string({ error: "is required" })),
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

export type Settings = z.infer<typeof settingsSchema>;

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

export const env = createSettings(
  typeof __TESSARIND_SETTINGS__ === "undefined" ? {} : __TESSARIND_SETTINGS__,
);
