import { Copy } from "lucide-react";
import { useCopy } from "../feedback/copy";
import { Button, type ButtonVariant } from "./Button";

export interface CopyButtonProps {
  value: string;
  /** Names the value in the notice ("Password copied · clears in 90s"). */
  label: string;
  /** The button's own text; "Copy" unless told. */
  text?: string;
  iconOnly?: boolean;
  variant?: ButtonVariant;
  isDisabled?: boolean;
}

export function CopyButton({
  value,
  label,
  text = "Copy",
  iconOnly = false,
  variant = "secondary",
  isDisabled,
}: CopyButtonProps) {
  const copy = useCopy();
  return (
    <Button
      variant={variant}
      icon={Copy}
      iconOnly={iconOnly}
      isDisabled={isDisabled}
      aria-label={iconOnly ? `Copy ${label}` : undefined}
      onPress={() => {
        void copy(value, label);
      }}
    >
      {iconOnly ? `Copy ${label}` : text}
    </Button>
  );
}
