import "../styles/tokens.css";
import "./components.css";

export { Button, type ButtonProps, type ButtonVariant } from "./Button";
export { Checkbox, type CheckboxProps } from "./Checkbox";
export { CopyButton, type CopyButtonProps } from "./CopyButton";
export { ConfirmDialog, Dialog, type ConfirmDialogProps, type DialogProps } from "./Dialog";
export { ListBox, type ListBoxOption, type ListBoxProps } from "./ListBox";
export { Menu, type MenuAction, type MenuProps } from "./Menu";
export { OneTimeCode, type OneTimeCodeProps } from "./OneTimeCode";
export { PasswordField, StrengthMeter, type PasswordFieldProps } from "./PasswordField";
export { RadioGroup, type RadioGroupProps, type RadioOption } from "./RadioGroup";
export { HIDDEN_BULLETS, SecretText, type SecretTextProps } from "./SecretText";
export { Switch, type SwitchProps } from "./Switch";
export { TextField, type TextFieldProps } from "./TextField";
export { EmptyState, type EmptyStateProps } from "./EmptyState";
export { Skeleton } from "./Skeleton";
export { ProductMark } from "./ProductMark";
export { Select, type SelectOption, type SelectProps } from "./Select";
