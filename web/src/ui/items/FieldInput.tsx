import { Eye, EyeOff } from "lucide-react";
import { useState } from "react";
import { Input, TextArea, ToggleButton } from "react-aria-components";
import { PasswordField, WithTooltip } from "../components";
import { FieldFrame } from "../components/FieldFrame";
import type { UiField } from "./field-catalog";

export interface FieldInputProps {
  field: UiField;
  value: string;
  onChange: (value: string) => void;
  /** the password field shows how strong its value is */
  strength?: boolean;
}

const ISO_DATE = /^\d{4}-\d{2}-\d{2}$/;

function inputType(field: UiField, value: string): string {
  // A date imported in another form stays editable as text instead of showing blank.
  if (field.kind === "date") return value === "" || ISO_DATE.test(value) ? "date" : "text";
  return field.kind === "email" || field.kind === "tel" ? field.kind : "text";
}

/** One field of a category, entered the way its kind asks. */
export function FieldInput({ field, value, onChange, strength = false }: FieldInputProps) {
  const common = {
    label: field.label,
    value,
    onChange,
    isDisabled: field.readOnly,
    autoComplete: "off",
  };
  if (field.kind === "concealed") return <PasswordField {...common} strength={strength} />;
  if (field.kind === "multiline" || field.kind === "concealedMultiline") {
    return (
      <FieldFrame {...common} type="text">
        <MultilineInput field={field} />
      </FieldFrame>
    );
  }
  return (
    <FieldFrame {...common} type={inputType(field, value)}>
      <Input
        className={`input${field.mono ? " mono" : ""}`}
        placeholder={field.placeholder}
        spellCheck={false}
      />
    </FieldFrame>
  );
}

/** A text area; a concealed one stays masked until revealed. */
function MultilineInput({ field }: { field: UiField }) {
  const concealed = field.kind === "concealedMultiline";
  const [revealed, setRevealed] = useState(false);
  const masked = concealed && !revealed;
  return (
    <div className="input-multiline-wrap">
      <TextArea
        className={`input input-multiline${field.mono || concealed ? " mono" : ""}${masked ? " input-masked" : ""}`}
        rows={concealed ? 4 : 3}
        spellCheck={false}
      />
      {concealed && (
        <WithTooltip text={(revealed ? "Hide " : "Reveal ") + field.label}>
          <ToggleButton
            className="input-action input-multiline-action"
            isSelected={revealed}
            onChange={setRevealed}
            aria-label={(revealed ? "Hide " : "Reveal ") + field.label}
          >
            {revealed ? (
              <EyeOff size={16} aria-hidden="true" />
            ) : (
              <Eye size={16} aria-hidden="true" />
            )}
          </ToggleButton>
        </WithTooltip>
      )}
    </div>
  );
}
