import { Eye, EyeOff } from "lucide-react";
import { useState, type Ref } from "react";
import { Group, Input, ToggleButton } from "react-aria-components";
import { passwordStrength } from "../vault/engine-api";
import { FieldFrame, type FieldCommonProps } from "./FieldFrame";
import { WithTooltip } from "./Tooltip";

export interface PasswordFieldProps extends FieldCommonProps {
  /** Shows the strength meter under the field. */
  strength?: boolean;
  inputRef?: Ref<HTMLInputElement>;
}

export function PasswordField({
  strength = false,
  autoComplete = "current-password",
  inputRef,
  placeholder,
  ...rest
}: PasswordFieldProps) {
  const [revealed, setRevealed] = useState(false);
  return (
    <FieldFrame {...rest} autoComplete={autoComplete} type={revealed ? "text" : "password"}>
      <Group className="input-group">
        <Input
          ref={inputRef}
          className="input input-bare mono-when-revealed"
          data-revealed={revealed || undefined}
          placeholder={placeholder}
          spellCheck={false}
        />
        <WithTooltip text={revealed ? "Hide password" : "Show password"}>
          <ToggleButton
            className="input-action"
            isSelected={revealed}
            onChange={setRevealed}
            aria-label={revealed ? "Hide password" : "Show password"}
          >
            {revealed ? (
              <EyeOff size={16} aria-hidden="true" />
            ) : (
              <Eye size={16} aria-hidden="true" />
            )}
          </ToggleButton>
        </WithTooltip>
      </Group>
      {strength && <StrengthMeter password={rest.value} />}
    </FieldFrame>
  );
}

/** Four segments and the score's label; empty until something is typed, but it keeps its height. */
export function StrengthMeter({ password }: { password: string }) {
  const result = password === "" ? null : passwordStrength(password);
  const score = result?.score ?? -1;
  return (
    <div className="strength" data-score={score}>
      <div
        className="strength-bar"
        role="meter"
        aria-label="Password strength"
        aria-valuemin={0}
        aria-valuemax={4}
        aria-valuenow={Math.max(score, 0)}
        aria-valuetext={result?.label ?? ""}
      >
        {[0, 1, 2, 3].map((i) => (
          <span
            key={i}
            className="strength-segment"
            data-on={score >= i + 1 || (score === 0 && i === 0) || undefined}
          />
        ))}
      </div>
      <span className="strength-label">{result?.label ?? ""}</span>
    </div>
  );
}
