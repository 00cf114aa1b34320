import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import { fileURLToPath } from "node:url";

// The built-in settings of the local default build; a release build overrides
// them through PUBLIC_* variables in the environment of `vite build`.
const localDefaults: Record<string, string> = {
  PUBLIC_API_URL: "http://127.0.0.1:4100",
  PUBLIC_BOOKING_URL: "http://127.0.0.1:4000",
  PUBLIC_ENABLE_SYNC: "true",
  PUBLIC_PUSHER_HOST: "127.0.0.1",
  PUBLIC_PUSHER_PORT: "4100",
  PUBLIC_PUSHER_KEY: "Qh7TzRw2LpXe9KdVn4BcUy6GaJm3SfNo",
};

export default defineConfig(() => {
  const settings: Record<string, string> = { ...localDefaults };
  for (const [key, value] of Object.entries(process.env)) {
    if (key.startsWith("PUBLIC_") && value !== undefined) settings[key] = value;
  }
  return {
    // Absolute base: the app protocol and the hosted copy both serve from their
    // root, and a relative base breaks a reload on a deep route.
    base: "/",
    plugins: [react(), tailwindcss()],
    resolve: { alias: { "@": fileURLToPath(new URL(".", import.meta.url)) } },
    define: { __TESSARIND_SETTINGS__: JSON.stringify(settings) },
    server: { port: 3041, strictPort: true },
    optimizeDeps: { exclude: ["@electric-sql/pglite"] },
    worker: { format: "es" as const },
    build: { target: "es2022", sourcemap: false },
    test: {
      environment: "jsdom",
      include: ["**/*.test.{ts,tsx}"],
      exclude: ["node_modules/**", "dist/**"],
    },
  };
});
