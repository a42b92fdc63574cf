import type { LucideIcon } from "lucide-react";
import type { ReactNode, Ref } from "react";
import { Button as AriaButton, type ButtonProps as AriaButtonProps } from "react-aria-components";
import { WithTooltip } from "./Tooltip";

export type ButtonVariant = "primary" | "secondary" | "quiet" | "danger";

export interface ButtonProps extends Omit<AriaButtonProps, "children" | "className"> {
  variant?: ButtonVariant;
  icon?: LucideIcon;
  /** While true the button shows `busyText` and cannot be pressed. */
  busy?: boolean;
  busyText?: string;
  /** Icon-only buttons still need a name; it also becomes the tooltip. */
  iconOnly?: boolean;
  size?: "md" | "sm";
  wide?: boolean;
  className?: string;
  ref?: Ref<HTMLButtonElement>;
  children?: ReactNode;
}

export function Button({
  variant = "secondary",
  icon: Icon,
  busy = false,
  busyText,
  iconOnly = false,
  size = "md",
  wide = false,
  className,
  isDisabled,
  children,
  ...rest
}: ButtonProps) {
  const classes = [
    "btn",
    `btn-${variant}`,
    `btn-${size}`,
    iconOnly ? "btn-icon" : "",
    wide ? "btn-wide" : "",
    className ?? "",
  ]
    .filter(Boolean)
    .join(" ");
  const label = busy && busyText !== undefined ? busyText : children;
  const name = iconOnly && typeof label === "string" ? label : undefined;
  const button = (
    <AriaButton
      {...rest}
      className={classes}
      isDisabled={isDisabled === true || busy}
      data-busy={busy || undefined}
      aria-label={name ?? rest["aria-label"]}
    >
      {Icon && <Icon size={16} aria-hidden="true" className="btn-glyph" />}
      {iconOnly ? null : <span className="btn-label">{label}</span>}
    </AriaButton>
  );
  const tip = name ?? (iconOnly ? rest["aria-label"] : undefined);
  return tip === undefined ? button : <WithTooltip text={tip}>{button}</WithTooltip>;
}
