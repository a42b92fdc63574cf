import { AgentsCardView } from "../../agents/AgentsCardView";
import { isDesktopApp } from "../../agents/desktop";

/** The AI agents card: only the desktop program has agents to manage. */
export function AgentsCard() {
  return isDesktopApp() ? <AgentsCardView /> : null;
}
