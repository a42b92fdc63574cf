import type { ReactNode } from "react";
import {
  Label,
  RadioButton,
  RadioField,
  RadioGroup as AriaRadioGroup,
  Text,
} from "react-aria-components";

export interface RadioOption<V extends string> {
  value: V;
  label: ReactNode;
  hint?: ReactNode;
}

export interface RadioGroupProps<V extends string> {
  label: string;
  value: V;
  onChange: (value: V) => void;
  options: readonly RadioOption<V>[];
  isDisabled?: boolean;
  orientation?: "vertical" | "horizontal";
}

/** Options drawn as cards: a title and a hint each. */
export function RadioGroup<V extends string>({
  label,
  value,
  onChange,
  options,
  isDisabled,
  orientation = "vertical",
}: RadioGroupProps<V>) {
  return (
    <AriaRadioGroup
      className="radio-cards"
      data-orientation={orientation}
      value={value}
      onChange={(v) => {
        onChange(v as V);
      }}
      isDisabled={isDisabled}
      orientation={orientation}
    >
      <Label className="field-label">{label}</Label>
      <div className="radio-cards-list">
        {options.map((o) => (
          <RadioField key={o.value} value={o.value}>
            <RadioButton className="radio-card">
              <span className="radio-dot" aria-hidden="true" />
              <span className="radio-card-text">
                <span className="radio-card-title">{o.label}</span>
                {o.hint !== undefined && (
                  <Text slot="description" className="radio-card-hint">
                    {o.hint}
                  </Text>
                )}
              </span>
            </RadioButton>
          </RadioField>
        ))}
      </div>
    </AriaRadioGroup>
  );
}
