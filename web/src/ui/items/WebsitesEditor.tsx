import { Plus, X } from "lucide-react";
import { Input, Label, TextField as AriaTextField } from "react-aria-components";
import { Button } from "../components";

export interface WebsitesEditorProps {
  websites: string[];
  onChange: (websites: string[]) => void;
}

/** One input per address; removing is offered once there is more than one. */
export function WebsitesEditor({ websites, onChange }: WebsitesEditorProps) {
  const set = (index: number, value: string) => {
    onChange(websites.map((entry, i) => (i === index ? value : entry)));
  };
  return (
    <fieldset className="editor-group">
      <legend className="editor-group-title">Websites</legend>
      {websites.map((address, index) => (
        <div key={index} className="editor-line">
          <AriaTextField
            className="field"
            value={address}
            onChange={(value) => {
              set(index, value);
            }}
            type="url"
          >
            <Label className="visually-hidden">{`Website ${index + 1}`}</Label>
            <Input
              className="input"
              placeholder="https://example.com"
              spellCheck={false}
              autoComplete="off"
            />
          </AriaTextField>
          {websites.length > 1 && (
            <Button
              variant="quiet"
              icon={X}
              iconOnly
              onPress={() => {
                onChange(websites.filter((_, i) => i !== index));
              }}
            >
              {`Remove website ${index + 1}`}
            </Button>
          )}
        </div>
      ))}
      <Button
        variant="quiet"
        icon={Plus}
        size="sm"
        className="editor-add"
        onPress={() => {
          onChange([...websites, ""]);
        }}
      >
        Add website
      </Button>
    </fieldset>
  );
}
