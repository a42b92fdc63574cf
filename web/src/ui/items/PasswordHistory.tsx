import { ChevronRight } from "lucide-react";
import { useId, useState } from "react";
import type { Details } from "./item-actions";
import { historyTitle, localDateTime } from "./item-view-model";
import { ValueRow } from "./ValueRow";

type Entry = NonNullable<Details["passwordHistory"]>[number];

/** Earlier passwords, newest first, folded away until asked for. */
export function PasswordHistory({ entries }: { entries: readonly Entry[] }) {
  const [open, setOpen] = useState(false);
  const listId = useId();
  return (
    <section className="iv-history">
      <button
        type="button"
        className="iv-history-toggle"
        aria-expanded={open}
        aria-controls={listId}
        onClick={() => {
          setOpen(!open);
        }}
      >
        <ChevronRight size={16} aria-hidden="true" className="iv-history-chevron" />
        {historyTitle(entries.length)}
      </button>
      {open && (
        <div id={listId} className="iv-rows">
          {entries.map((entry, index) => (
            <ValueRow
              key={`${index}:${entry.changedAt}`}
              row={{
                id: `history:${index}`,
                label: "Changed " + localDateTime(entry.changedAt),
                value: entry.value,
                kind: "concealed",
                mono: false,
                name: "Earlier password",
              }}
            />
          ))}
        </div>
      )}
    </section>
  );
}
