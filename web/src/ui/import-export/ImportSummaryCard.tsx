import { CircleCheck, CircleStop } from "lucide-react";
import type { ImportSummary } from "../vault/engine-api";
import { summaryView } from "./import-texts";

export function ImportSummaryCard({ summary }: { summary: ImportSummary }) {
  const view = summaryView(summary);
  const Icon = summary.cancelled ? CircleStop : CircleCheck;
  return (
    <div className="ie-summary" role="status" aria-label={view.title}>
      <p className="ie-summary-title">
        <Icon size={16} aria-hidden="true" />
        {view.title}
      </p>
      {view.lines.map((line) => (
        <p key={line} className="ie-summary-line">
          {line}
        </p>
      ))}
      {view.refused.length > 0 && (
        <ul className="ie-summary-refused">
          {view.refused.map((line, index) => (
            <li key={`${String(index)}:${line}`}>{line}</li>
          ))}
        </ul>
      )}
    </div>
  );
}
