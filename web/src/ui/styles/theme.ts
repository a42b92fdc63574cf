import { useEffect, useState } from "react";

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

// Quick Access has no engine of its own: the vault window passes the setting on. The key sits
// outside the store's "obelin:" names, which the store moves into its database.
const SHARED_KEY = "obelin-window-theme";
const CHANNEL = "obelin-window-theme";

/** Passes the `theme` setting to the program's other windows, now and when they next start. */
export function shareThemeSetting(setting: string): void {
  try {
    localStorage.setItem(SHARED_KEY, setting);
  } catch {
    // Without storage a window that starts later follows the device.
  }
  const channel = new BroadcastChannel(CHANNEL);
  channel.postMessage(setting);
  channel.close();
}

function readSharedSetting(): string {
  try {
    return localStorage.getItem(SHARED_KEY) ?? "system";
  } catch {
    return "system";
  }
}

/** The `theme` setting the vault window last shared, followed as it changes. */
export function useSharedThemeSetting(): string {
  const [setting, setSetting] = useState(readSharedSetting);
  useEffect(() => {
    const channel = new BroadcastChannel(CHANNEL);
    channel.onmessage = (event: MessageEvent) => {
      if (typeof event.data === "string") setSetting(event.data);
    };
    // A message can miss a window that was not running; showing it reads the setting again.
    const reread = () => {
      setSetting(readSharedSetting());
    };
    window.addEventListener("focus", reread);
    return () => {
      channel.close();
      window.removeEventListener("focus", reread);
    };
  }, []);
  return setting;
}
