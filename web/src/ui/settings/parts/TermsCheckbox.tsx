import { Checkbox } from "../../components";
import { TERMS_URL } from "../../build-settings";
import { TERMS_VERSION } from "../../vault/engine-api";

/** The terms check box; `links` false leaves the text plain (the links stand above it). */
export function TermsCheckbox({
  isSelected,
  onChange,
  links = true,
}: {
  isSelected: boolean;
  onChange: (value: boolean) => void;
  links?: boolean;
}) {
  return (
    <Checkbox isSelected={isSelected} onChange={onChange}>
      I am at least 18 and agree to the{" "}
      {links ? (
        <a
          href={TERMS_URL}
          target="_blank"
          rel="noreferrer"
          onClick={(e) => {
            e.stopPropagation();
          }}
        >
          Obelin Terms of Use
        </a>
      ) : (
        "Obelin Terms of Use"
      )}{" "}
      (version {TERMS_VERSION}).
    </Checkbox>
  );
}
