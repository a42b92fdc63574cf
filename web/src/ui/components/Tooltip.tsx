import type { ReactElement } from "react";
import { Tooltip as AriaTooltip, TooltipTrigger } from "react-aria-components";

export interface WithTooltipProps {
  /** The same words as the control's accessible name, so sight and speech agree. */
  text: string;
  /** One react-aria pressable (Button, ToggleButton): it lends the tooltip its hover and focus. */
  children: ReactElement;
}

/** A short label shown on hover and keyboard focus, for controls that show only an icon. */
export function WithTooltip({ text, children }: WithTooltipProps) {
  return (
    <TooltipTrigger delay={500} closeDelay={0}>
      {children}
      <AriaTooltip className="tooltip" offset={6}>
        {text}
      </AriaTooltip>
    </TooltipTrigger>
  );
}
