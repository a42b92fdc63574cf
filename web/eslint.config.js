import js from "@eslint/js";
import { createNodeResolver, importX } from "eslint-plugin-import-x";
import reactHooks from "eslint-plugin-react-hooks";
import globals from "globals";
import tseslint from "typescript-eslint";

const engine = "./src/engine";
const feature = [
  ...["session", "sync", "items", "handlers", "files", "importers", "export", "health"].map(
    (dir) => `${engine}/${dir}`,
  ),
  "./src/sharing",
];
const leaves = ["crypto", "records", "account", "generators", "api", "store"].map(
  (dir) => `${engine}/${dir}`,
);
const composition = [`${engine}/engine.ts`, `${engine}/index.ts`, `${engine}/wiring`];

// The engine depends one way: leaves, then core/, then the features, then the composition.
const layering = [
  {
    target: leaves,
    from: [`${engine}/core`, ...feature, ...composition],
    message: "Crypto, records, accounts, generators, api and store sit below the engine core.",
  },
  {
    target: `${engine}/core`,
    from: [...feature, ...composition],
    message:
      "core/ imports nothing above it; take what the feature needs through core/capabilities.ts.",
  },
  {
    target: feature,
    from: composition,
    message:
      "Feature modules take narrow interfaces (core/capabilities.ts), not the composed engine.",
  },
  {
    target: "./src",
    from: `${engine}/testing`,
    message: "The low-iteration test entry points are for tests and benchmarks only.",
  },
];

export default tseslint.config(
  { ignores: ["dist", "node_modules"] },
  js.configs.recommended,
  ...tseslint.configs.strictTypeChecked,
  {
    languageOptions: {
      globals: { ...globals.browser, ...globals.node },
      parserOptions: { projectService: true, tsconfigRootDir: import.meta.dirname },
    },
    plugins: { "react-hooks": reactHooks },
    rules: {
      ...reactHooks.configs.recommended.rules,
      "@typescript-eslint/restrict-template-expressions": ["error", { allowNumber: true }],
    },
  },
  {
    files: ["src/**/*.{ts,tsx}"],
    plugins: { "import-x": importX },
    settings: {
      "import-x/extensions": [".ts", ".tsx", ".js"],
      "import-x/parsers": { "@typescript-eslint/parser": [".ts", ".tsx"] },
      "import-x/resolver-next": [createNodeResolver({ extensions: [".ts", ".tsx", ".js"] })],
    },
    rules: {
      "import-x/no-cycle": "error",
      "import-x/no-duplicates": "error",
      "import-x/no-restricted-paths": ["error", { basePath: import.meta.dirname, zones: layering }],
    },
  },
  // Sync's state is written by sync/ alone (and reset by the composition); others call SyncControl.
  {
    files: ["src/**/*.{ts,tsx}"],
    ignores: ["src/engine/sync/**", "src/engine/engine.ts"],
    rules: {
      "no-restricted-syntax": [
        "error",
        {
          selector: "AssignmentExpression[left.object.property.name='syncState']",
          message: "Only sync/ writes sync state; use SyncControl (sync(), clearSyncError()).",
        },
      ],
    },
  },
  // Tests build whole engines and may reach the test entry points.
  {
    files: ["src/**/*.test.ts", "src/**/*.test.tsx", "src/engine/testing/**"],
    rules: {
      "import-x/no-restricted-paths": [
        "error",
        { basePath: import.meta.dirname, zones: layering.slice(0, 2) },
      ],
    },
  },
  { files: ["eslint.config.js"], ...tseslint.configs.disableTypeChecked },
);
