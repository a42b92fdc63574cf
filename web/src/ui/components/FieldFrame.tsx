import type { KeyboardEvent, ReactNode } from "react";
import { FieldError, Label, Text, TextField as AriaTextField } from "react-aria-components";

/** What every text-like field shares: label above, hint below, the error under the hint. */
export interface FieldCommonProps {
  label: string;
  value: string;
  onChange?: (value: string) => void;
  hint?: ReactNode;
  /** Shown under the hint in the danger colour and tied to the field. */
  error?: string | null;
  placeholder?: string;
  autoFocus?: boolean;
  autoComplete?: string;
  isReadOnly?: boolean;
  isDisabled?: boolean;
  onEnter?: () => void;
  /** Every key press in the field, before Enter is handled. */
  onKeyDown?: (e: KeyboardEvent) => void;
  /** The label stays for screen readers but isn't drawn (a search field with its icon). */
  hideLabel?: boolean;
}

interface FieldFrameProps extends FieldCommonProps {
  type: string;
  isRequired?: boolean;
  name?: string;
  className?: string;
  /** The input itself (and anything drawn right under it). */
  children: ReactNode;
}

export function FieldFrame({
  label,
  value,
  onChange,
  hint,
  error,
  type,
  autoFocus,
  autoComplete,
  isReadOnly,
  isDisabled,
  isRequired,
  name,
  className,
  onEnter,
  onKeyDown,
  hideLabel,
  children,
}: FieldFrameProps) {
  const invalid = typeof error === "string" && error !== "";
  return (
    <AriaTextField
      className={`field ${className ?? ""}`}
      value={value}
      onChange={onChange}
      type={type}
      autoFocus={autoFocus}
      autoComplete={autoComplete}
      isReadOnly={isReadOnly}
      isDisabled={isDisabled}
      isRequired={isRequired}
      isInvalid={invalid}
      name={name}
      validationBehavior="aria"
      onKeyDown={(e) => {
        onKeyDown?.(e);
        if (e.key === "Enter" && onEnter) onEnter();
      }}
    >
      <Label className={hideLabel === true ? "visually-hidden" : "field-label"}>{label}</Label>
      {children}
      {hint !== undefined && (
        <Text slot="description" className="field-hint">
          {hint}
        </Text>
      )}
      <FieldError className="field-error">{invalid ? error : null}</FieldError>
    </AriaTextField>
  );
}
