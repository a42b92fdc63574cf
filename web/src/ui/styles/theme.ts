import { useEffect } from "react";

export type ThemeSetting = "system" | "light" | "dark";

/** The theme the document shows for a setting; "system" asks the device. */
export function resolveTheme(setting: string, prefersDark: boolean): "light" | "dark" {
  if (setting === "light" || setting === "dark") return setting;
  return prefersDark ? "dark" : "light";
}

/** Applies the `theme` setting to the whole document; "system" follows the device live. */
export function useTheme(setting: string): void {
  useEffect(() => {
    const query = window.matchMedia("(prefers-color-scheme: dark)");
    const apply = () => {
      document.documentElement.dataset.theme = resolveTheme(setting, query.matches);
    };
    apply();
    if (setting !== "system") return;
    query.addEventListener("change", apply);
    return () => {
      query.removeEventListener("change", apply);
    };
  }, [setting]);
}
