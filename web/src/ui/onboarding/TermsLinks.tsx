import { PRIVACY_URL, TERMS_URL } from "../build-settings";

/** "Terms of Use" · "Privacy Policy", opened outside the window. */
export function TermsLinks() {
  return (
    <p className="terms-links">
      <a href={TERMS_URL} target="_blank" rel="noreferrer">
        Terms of Use
      </a>
      <span aria-hidden="true"> · </span>
      <a href={PRIVACY_URL} target="_blank" rel="noreferrer">
        Privacy Policy
      </a>
    </p>
  );
}
