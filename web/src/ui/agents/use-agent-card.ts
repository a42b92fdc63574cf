import { useCallback, useEffect, useState } from "react";
import type { AgentOverview, AgentSettings } from "../../native/commands";
import { invoke, listen } from "../../native/native";

/** Grants and sessions end on their own; the card looks at the clock this often. */
export const CLOCK_MS = 30000;

export interface AgentCardData {
  settings: AgentSettings | null;
  overview: AgentOverview;
  clock: number;
  reload: () => Promise<void>;
  setEnabled: (enabled: boolean) => void;
}

const EMPTY: AgentOverview = { grants: [], sessions: [], activity: [] };

/** What the AI agents card shows, read from the native half and kept current by its events. */
export function useAgentCard(): AgentCardData {
  const [settings, setSettings] = useState<AgentSettings | null>(null);
  const [overview, setOverview] = useState<AgentOverview>(EMPTY);
  const [clock, setClock] = useState(() => Date.now());

  const reload = useCallback(async () => {
    const [s, o] = await Promise.allSettled([invoke("agent_settings"), invoke("agent_overview")]);
    // A failed read keeps what the card already shows.
    if (s.status === "fulfilled") setSettings(s.value);
    if (o.status === "fulfilled") setOverview(o.value);
    setClock(Date.now());
  }, []);

  useEffect(() => {
    void reload();
    const stop = listen("agent:changed", () => {
      void reload();
    });
    const timer = setInterval(() => {
      setClock(Date.now());
    }, CLOCK_MS);
    return () => {
      stop();
      clearInterval(timer);
    };
  }, [reload]);

  const setEnabled = useCallback((enabled: boolean) => {
    setSettings((s) => (s === null ? s : { ...s, enabled }));
  }, []);

  return { settings, overview, clock, reload, setEnabled };
}
