import { Search, X } from "lucide-react";
import type { KeyboardEvent, Ref } from "react";
import {
  Input,
  SearchField as AriaSearchField,
  Button as AriaButton,
  Label,
} from "react-aria-components";
import { WithTooltip } from "../components";

export interface SearchFieldProps {
  value: string;
  onChange: (value: string) => void;
  onKeyDown?: (e: KeyboardEvent) => void;
  inputRef?: Ref<HTMLInputElement>;
}

/** The list's search: a magnifier, the query and a clear button. */
export function SearchField({ value, onChange, onKeyDown, inputRef }: SearchFieldProps) {
  return (
    <AriaSearchField
      className="search"
      value={value}
      onChange={onChange}
      onKeyDown={onKeyDown}
      aria-label="Search"
    >
      <Label className="visually-hidden">Search</Label>
      <Search size={16} className="search-icon" aria-hidden="true" />
      <Input
        ref={inputRef}
        className="input search-input"
        placeholder="Search"
        spellCheck={false}
      />
      {/* Always in the page and hidden while the field is empty: mounting it cost the first
          keystroke more than the list did. */}
      <WithTooltip text="Clear search">
        <AriaButton className="input-action search-clear" aria-label="Clear search">
          <X size={16} aria-hidden="true" />
        </AriaButton>
      </WithTooltip>
    </AriaSearchField>
  );
}
