// Builds the bare store harness page (platform/db/harness) for the store benchmarks.
import { fileURLToPath } from "node:url";
import { defineConfig } from "vite";
import { storeSeedPlugin } from "../seed.ts";

const platform = fileURLToPath(new URL("../../", import.meta.url));

export default defineConfig({
  root: platform,
  base: "/",
  logLevel: "error",
  plugins: [storeSeedPlugin()],
  define: {
    __TESSARIND_SETTINGS__: JSON.stringify({ PUBLIC_API_URL: "http://127.0.0.1:4100", PUBLIC_ENABLE_SYNC: "true" }),
  },
  optimizeDeps: { exclude: ["@electric-sql/pglite"] },
  worker: { format: "es" },
  build: {
    target: "es2022",
    outDir: process.env.HARNESS_OUT ?? "/tmp/tessarind-store-harness",
    emptyOutDir: true,
    rollupOptions: { input: fileURLToPath(new URL("./index.html", import.meta.url)) },
  },
});
