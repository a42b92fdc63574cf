import { Plus, X } from "lucide-react";
import { Input, Label, TextField as AriaTextField } from "react-aria-components";
import { Button, Checkbox } from "../components";
import type { CustomFieldInput } from "./editor-form";

export interface CustomFieldsEditorProps {
  fields: CustomFieldInput[];
  onChange: (fields: CustomFieldInput[]) => void;
}

/** Label and value per field, whether to hide the value, and adding and removing fields. */
export function CustomFieldsEditor({ fields, onChange }: CustomFieldsEditorProps) {
  const set = (index: number, change: Partial<CustomFieldInput>) => {
    onChange(fields.map((field, i) => (i === index ? { ...field, ...change } : field)));
  };
  return (
    <fieldset className="editor-group">
      <legend className="editor-group-title">Custom fields</legend>
      {fields.map((field, index) => {
        const number = index + 1;
        return (
          <div key={index} className="editor-custom">
            <div className="editor-line">
              <AriaTextField
                className="field"
                value={field.label}
                onChange={(label) => {
                  set(index, { label });
                }}
              >
                <Label className="field-label">{`Label ${number}`}</Label>
                <Input className="input" spellCheck={false} autoComplete="off" />
              </AriaTextField>
              <AriaTextField
                className="field"
                value={field.value}
                onChange={(value) => {
                  set(index, { value });
                }}
                type={field.concealed ? "password" : "text"}
              >
                <Label className="field-label">{`Value ${number}`}</Label>
                <Input
                  className={`input${field.concealed ? " mono" : ""}`}
                  spellCheck={false}
                  autoComplete="off"
                />
              </AriaTextField>
              <Button
                variant="quiet"
                icon={X}
                iconOnly
                className="editor-line-end"
                onPress={() => {
                  onChange(fields.filter((_, i) => i !== index));
                }}
              >
                {`Remove field ${number}`}
              </Button>
            </div>
            <Checkbox
              isSelected={field.concealed}
              onChange={(concealed) => {
                set(index, { concealed });
              }}
            >
              Hide value
            </Checkbox>
          </div>
        );
      })}
      <Button
        variant="quiet"
        icon={Plus}
        size="sm"
        className="editor-add"
        onPress={() => {
          onChange([...fields, { label: "", value: "", concealed: false }]);
        }}
      >
        Add field
      </Button>
    </fieldset>
  );
}
