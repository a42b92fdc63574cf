/** The agent's own words, set apart so they don't read as Obelin's. */
export function AgentSays({ goal, reason }: { goal: string; reason: string }) {
  if (goal === "" && reason === "") return null;
  return (
    <div className="agent-says">
      <p className="agent-says-label">The agent says</p>
      {goal !== "" && (
        <p>
          <span className="agent-says-key">Goal: </span>
          {goal}
        </p>
      )}
      {reason !== "" && (
        <p>
          <span className="agent-says-key">Reason: </span>
          {reason}
        </p>
      )}
    </div>
  );
}
