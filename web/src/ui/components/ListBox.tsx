import type { ReactNode } from "react";
import {
  ListBox as AriaListBox,
  ListBoxItem,
  type Key,
  type Selection,
} from "react-aria-components";

export interface ListBoxOption {
  id: string;
  label: string;
  /** Plain text for type-ahead and screen readers when `content` is richer than `label`. */
  content?: ReactNode;
}

export interface ListBoxProps {
  label: string;
  options: readonly ListBoxOption[];
  selected: string | null;
  onSelect: (id: string) => void;
  onAction?: (id: string) => void;
  className?: string;
  renderEmptyState?: () => ReactNode;
}

/** A single-select list with arrow keys and type-ahead. */
export function ListBox({
  label,
  options,
  selected,
  onSelect,
  onAction,
  className,
  renderEmptyState,
}: ListBoxProps) {
  return (
    <AriaListBox
      aria-label={label}
      className={`listbox ${className ?? ""}`}
      items={options}
      selectionMode="single"
      disallowEmptySelection={false}
      selectedKeys={selected === null ? [] : [selected]}
      onSelectionChange={(keys: Selection) => {
        if (keys === "all") return;
        const first = [...keys][0];
        if (first !== undefined) onSelect(String(first));
      }}
      onAction={
        onAction
          ? (key: Key) => {
              onAction(String(key));
            }
          : undefined
      }
      renderEmptyState={renderEmptyState}
    >
      {(o) => (
        <ListBoxItem id={o.id} textValue={o.label} className="listbox-item">
          {o.content ?? o.label}
        </ListBoxItem>
      )}
    </AriaListBox>
  );
}
