import type { ReactNode } from "react";
import { SwitchButton, SwitchField } from "react-aria-components";

export interface SwitchProps {
  isSelected: boolean;
  onChange: (value: boolean) => void;
  children: ReactNode;
  isDisabled?: boolean;
}

export function Switch({ isSelected, onChange, children, isDisabled }: SwitchProps) {
  return (
    <SwitchField isSelected={isSelected} onChange={onChange} isDisabled={isDisabled}>
      <SwitchButton className="switch">
        <span className="switch-track" aria-hidden="true">
          <span className="switch-thumb" />
        </span>
        <span className="switch-label">{children}</span>
      </SwitchButton>
    </SwitchField>
  );
}
