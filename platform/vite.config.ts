import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import { fileURLToPath } from "node:url";
import { execFileSync } from "node:child_process";
import { readFileSync, readdirSync } from "node:fs";
import { storeSeedPlugin } from "./db/seed.ts";
import { tableSpecsPlugin } from "./db/tableSpecsPlugin.ts";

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

// The version and source revision the Profile page shows; a release build may
// name the revision through TESSARIND_COMMIT when it builds outside a checkout.
function buildIdentity() {
  const { version } = JSON.parse(readFileSync(new URL("./package.json", import.meta.url), "utf8"));
  let commit = process.env.TESSARIND_COMMIT ?? "";
  if (!commit) {
    try {
      commit = execFileSync("git", ["rev-parse", "HEAD"], {
        encoding: "utf8",
        stdio: ["ignore", "pipe", "ignore"],
      }).trim();
    } catch {
      commit = "";
    }
  }
  return { version, commit };
}

// Most test files share one jsdom per worker: setting jsdom up again for every
// file was most of the suite's time. A file that mocks modules, stubs globals
// or changes the process's time zone would leak into the files after it, so
// those still get a fresh process each. The scan keeps the split current as
// files are added.
const testFilePattern = /\.test\.tsx?$/;
const isolationPattern = /\bvi\.(mock|doMock|stubGlobal|stubEnv)\(|process\.env\.TZ\b/;

function testFiles(dir = "."): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    if (entry.name === "node_modules" || entry.name === "dist" || entry.name.startsWith(".")) return [];
    const file = dir === "." ? entry.name : `${dir}/${entry.name}`;
    if (entry.isDirectory()) return testFiles(file);
    return testFilePattern.test(entry.name) ? [file] : [];
  });
}

function testProjects() {
  const isolated = testFiles().filter((file) => isolationPattern.test(readFileSync(file, "utf8")));
  const common = { environment: "jsdom", exclude: ["node_modules/**", "dist/**"] };
  return [
    { extends: true, test: { ...common, name: "isolated", include: isolated, pool: "forks" as const } },
    {
      extends: true,
      test: {
        ...common,
        name: "shared",
        include: ["**/*.test.{ts,tsx}"],
        exclude: [...common.exclude, ...isolated],
        pool: "forks" as const,
        isolate: false,
        setupFiles: ["./components/testing/shared-setup.ts"],
      },
    },
  ];
}

export default defineConfig(({ mode }) => {
  const settings: Record<string, string> = { ...localDefaults };
  for (const [key, value] of Object.entries(process.env)) {
    if (key.startsWith("PUBLIC_") && value !== undefined) settings[key] = value;
  }
  return {
    // Absolute base: the app protocol and the hosted copy both serve from their
    // root, and a relative base breaks a reload on a deep route.
    base: "/",
    plugins: [tableSpecsPlugin(), react(), tailwindcss(), storeSeedPlugin()],
    resolve: { alias: { "@": fileURLToPath(new URL(".", import.meta.url)) } },
    define: {
      __TESSARIND_SETTINGS__: JSON.stringify(settings),
      __TESSARIND_BUILD__: JSON.stringify(buildIdentity()),
    },
    server: { port: 3041, strictPort: true },
    optimizeDeps: { exclude: ["@electric-sql/pglite"] },
    worker: { format: "es" as const },
    build: { target: "es2022", sourcemap: false },
    test: mode === "test" ? { projects: testProjects() } : undefined,
  };
});
