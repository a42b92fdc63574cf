import { acceptableMasterPassword } from "../vault/engine-api";
import { emailShaped } from "../onboarding/account-rules";

export interface ResetForm {
  email: string;
  server: string;
  code: string;
  password: string;
  confirm: string;
}

/** When "Reset master password" may be pressed; the lock screen and device-only vaults need no server. */
export function canReset(form: ResetForm, needsServer: boolean): boolean {
  return (
    emailShaped(form.email) &&
    form.code.trim() !== "" &&
    acceptableMasterPassword(form.password) &&
    form.confirm === form.password &&
    (!needsServer || form.server.trim() !== "")
  );
}
