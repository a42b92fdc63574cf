import { MoreHorizontal, type LucideIcon } from "lucide-react";
import {
  Button as AriaButton,
  Menu as AriaMenu,
  MenuItem,
  MenuTrigger,
  Popover,
  type Key,
} from "react-aria-components";
import { WithTooltip } from "./Tooltip";

export interface MenuAction {
  id: string;
  label: string;
  icon?: LucideIcon;
  danger?: boolean;
  isDisabled?: boolean;
}

export interface MenuProps {
  /** The trigger's name; it is icon-only and shows this as its tooltip. */
  label: string;
  actions: readonly MenuAction[];
  onAction: (id: string) => void;
  icon?: LucideIcon;
}

export function Menu({ label, actions, onAction, icon: Icon = MoreHorizontal }: MenuProps) {
  return (
    <MenuTrigger>
      <WithTooltip text={label}>
        <AriaButton className="btn btn-quiet btn-md btn-icon" aria-label={label}>
          <Icon size={16} aria-hidden="true" />
        </AriaButton>
      </WithTooltip>
      <Popover className="popover" placement="bottom end">
        <AriaMenu
          className="menu"
          items={actions}
          disabledKeys={actions.filter((a) => a.isDisabled === true).map((a) => a.id)}
          onAction={(key: Key) => {
            onAction(String(key));
          }}
        >
          {(a) => (
            <MenuItem
              id={a.id}
              className="menu-item"
              data-danger={a.danger === true || undefined}
              textValue={a.label}
            >
              {a.icon && <a.icon size={16} aria-hidden="true" />}
              <span>{a.label}</span>
            </MenuItem>
          )}
        </AriaMenu>
      </Popover>
    </MenuTrigger>
  );
}
