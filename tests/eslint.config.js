import js from "@eslint/js";
import globals from "globals";

export default [
  { ignores: ["node_modules/", "e2e/test-results/", "e2e/playwright-report/"] },
  js.configs.recommended,
  {
    files: ["**/*.{js,mjs}"],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
    rules: { "no-unused-vars": ["error", { argsIgnorePattern: "^_", varsIgnorePattern: "^_" }] },
  },
];
