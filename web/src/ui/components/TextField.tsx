import type { Ref } from "react";
import { Input } from "react-aria-components";
import { FieldFrame, type FieldCommonProps } from "./FieldFrame";

export interface TextFieldProps extends FieldCommonProps {
  type?: "text" | "email" | "url" | "search" | "password";
  isRequired?: boolean;
  mono?: boolean;
  name?: string;
  inputRef?: Ref<HTMLInputElement>;
  className?: string;
}

export function TextField({ type = "text", mono, inputRef, placeholder, ...rest }: TextFieldProps) {
  return (
    <FieldFrame {...rest} type={type}>
      <Input
        ref={inputRef}
        className={`input${mono === true ? " mono" : ""}`}
        placeholder={placeholder}
        spellCheck={false}
      />
    </FieldFrame>
  );
}
