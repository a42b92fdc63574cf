import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import react from "@vitejs/plugin-react";
import { defineConfig } from "vitest/config";

// Build settings have one home, cmake/BuildSettings.cmake; a build configured with other
// values hands them over in the environment (cmake/WebBundle.cmake).
function buildSetting(name: string): string {
  const given = process.env[name];
  if (given !== undefined) return given;
  const settings = readFileSync(
    resolve(import.meta.dirname, "../cmake/BuildSettings.cmake"),
    "utf8",
  );
  const value = new RegExp(`set\\(${name} "([^"]*)"`).exec(settings)?.[1];
  if (value === undefined) throw new Error(`${name} is missing from cmake/BuildSettings.cmake`);
  return value;
}

// Two pages: the vault window and the Quick Access window. Relative asset paths so
// the bundle works from the program's own scheme as well as from a dev server.
export default defineConfig({
  base: "./",
  plugins: [react()],
  define: {
    __OBELIN_BREACH_RANGE_ORIGIN__: JSON.stringify(buildSetting("OBELIN_BREACH_RANGE_ORIGIN")),
    __OBELIN_BREACH_CATALOGUE_ORIGIN__: JSON.stringify(
      buildSetting("OBELIN_BREACH_CATALOGUE_ORIGIN"),
    ),
  },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    target: "es2022",
    sourcemap: false,
    modulePreload: { polyfill: false },
    rolldownOptions: {
      input: {
        index: resolve(import.meta.dirname, "index.html"),
        quick: resolve(import.meta.dirname, "quick.html"),
      },
    },
  },
  test: {
    include: ["src/**/*.test.ts", "src/**/*.test.tsx", "tests/**/*.test.ts", "tests/**/*.test.tsx"],
    environment: "node",
    testTimeout: 30000,
  },
});
