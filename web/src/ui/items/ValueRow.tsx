import { Eye, EyeOff } from "lucide-react";
import { useState } from "react";
import { Button, CopyButton, SecretText } from "../components";
import { isConcealedKind, isMultilineKind } from "./field-catalog";
import type { ValueRow as Row } from "./item-view-model";
import { LiveCode } from "./LiveCode";

/** One labelled value of the item view: copy, and reveal for what is concealed. */
export function ValueRow({ row }: { row: Row }) {
  return (
    <div className="iv-row" data-kind={row.kind}>
      <span className="iv-row-label">{row.label}</span>
      {row.kind === "totp" ? <LiveCode setup={row.value} /> : <PlainValue row={row} />}
    </div>
  );
}

function PlainValue({ row }: { row: Row }) {
  const concealed = isConcealedKind(row.kind);
  const multiline = isMultilineKind(row.kind);
  const [revealed, setRevealed] = useState(false);
  const name = row.name ?? row.label;
  return (
    <>
      <span
        className={`iv-row-value${multiline ? " iv-row-multiline" : ""}${row.mono ? " mono" : ""}`}
      >
        {concealed ? (
          <SecretText value={row.value} revealed={revealed} multiline={multiline} />
        ) : (
          row.value
        )}
      </span>
      <span className="iv-row-actions">
        {concealed && (
          <Button
            variant="quiet"
            icon={revealed ? EyeOff : Eye}
            iconOnly
            aria-pressed={revealed}
            onPress={() => {
              setRevealed(!revealed);
            }}
          >
            {(revealed ? "Hide " : "Reveal ") + name}
          </Button>
        )}
        <CopyButton value={row.value} label={name} iconOnly variant="quiet" />
      </span>
    </>
  );
}
