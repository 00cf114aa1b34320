// Builds the bare store harness page (platform/db/harness) for the store benchmarks.
import { fileURLToPath } from "node:url";
import { defineConfig } from "vite";

const platform = fileURLToPath(new URL("../../", import.meta.url));

export default defineConfig({
  root: platform,
  base: "/",
  logLevel: "warn",
  optimizeDeps: { exclude: ["@electric-sql/pglite"] },
  worker: { format: "es" },
  build: {
    target: "es2022",
    outDir: process.env.HARNESS_OUT ?? "/tmp/tessarind-store-harness",
    emptyOutDir: true,
    rollupOptions: { input: fileURLToPath(new URL("./index.html", import.meta.url)) },
  },
});
