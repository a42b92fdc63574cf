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

interface CardRead {
  settings: AgentSettings | null;
  overview: AgentOverview | null;
}

async function readCard(): Promise<CardRead> {
  const [s, o] = await Promise.allSettled([invoke("agent_settings"), invoke("agent_overview")]);
  return {
    settings: s.status === "fulfilled" ? s.value : null,
    overview: o.status === "fulfilled" ? o.value : null,
  };
}

const EMPTY: AgentOverview = { grants: [], sessions: [], activity: [] };

/** What the AI agents card shows, read from the native half and kept current by its events. */
export function useAgentCard(): AgentCardData {
  const [settings, setSettings] = useState<AgentSettings | null>(null);
  const [overview, setOverview] = useState<AgentOverview>(EMPTY);
  const [clock, setClock] = useState(() => Date.now());

  const show = useCallback((read: CardRead) => {
    // A failed read keeps what the card already shows.
    if (read.settings !== null) setSettings(read.settings);
    if (read.overview !== null) setOverview(read.overview);
    setClock(Date.now());
  }, []);
  const reload = useCallback(() => readCard().then(show), [show]);

  useEffect(() => {
    void readCard().then(show);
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
  }, [reload, show]);

  const setEnabled = useCallback((enabled: boolean) => {
    setSettings((s) => (s === null ? s : { ...s, enabled }));
  }, []);

  return { settings, overview, clock, reload, setEnabled };
}
