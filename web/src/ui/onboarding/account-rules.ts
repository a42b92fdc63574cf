import { acceptableMasterPassword, passwordStrength } from "../vault/engine-api";

export const WEAK_PASSWORD = "Pick something harder to guess — it protects everything.";
export const PASSWORDS_DIFFER = "Passwords don't match";

/** Non-space characters, "@", non-space characters, a dot and non-space characters. */
export function emailShaped(email: string): boolean {
  return /^\S+@\S+\.\S+$/.test(email);
}

export function passwordError(password: string): string | null {
  return password !== "" && passwordStrength(password).score < 2 ? WEAK_PASSWORD : null;
}

export function confirmError(password: string, confirm: string): string | null {
  return confirm !== "" && confirm !== password ? PASSWORDS_DIFFER : null;
}

export type Storage = "device" | "sync";

export interface CreateForm {
  email: string;
  password: string;
  confirm: string;
  storage: Storage;
  server: string;
  understood: boolean;
  terms: boolean;
}

export function canCreate(form: CreateForm): boolean {
  return (
    emailShaped(form.email) &&
    acceptableMasterPassword(form.password) &&
    form.confirm === form.password &&
    form.understood &&
    form.terms &&
    (form.storage === "device" || form.server.trim() !== "")
  );
}

export interface SignInForm {
  email: string;
  secretKey: string;
  password: string;
}

export function canSignIn(form: SignInForm): boolean {
  return form.email !== "" && form.secretKey !== "" && form.password !== "";
}

/** The system from the user agent, then " · " and where the content runs. */
export function deviceName(userAgent: string, where: "web" | "extension" = "web"): string {
  const systems: [RegExp, string][] = [
    [/iPhone|iPad/, "iOS"],
    [/Android/, "Android"],
    [/Mac/, "Mac"],
    [/Windows/, "Windows"],
    [/Linux/, "Linux"],
  ];
  const system = systems.find(([pattern]) => pattern.test(userAgent))?.[1] ?? "Device";
  return `${system} · ${where}`;
}

export const RECOVERY_KIT_FILE = "Obelin Recovery Kit.txt";

/** The Recovery Kit's text: what a person needs, besides the password, to sign in elsewhere. */
export function recoveryKitText(
  email: string,
  serverUrl: string | null,
  secretKey: string,
): string {
  const title = "OBELIN RECOVERY KIT";
  const line = (name: string, value: string) => name.padEnd(13, " ") + value;
  return [
    title,
    "=".repeat(title.length),
    "",
    line("Email:", email),
    line("Server:", serverUrl ?? "none yet (stored on this device only)"),
    line("Secret Key:", secretKey),
    "",
    "Master password: ______________________________",
    "",
    "You need BOTH your Secret Key and your master password to sign in on a new device.",
    "Obelin can't recover either one. Print this or store it somewhere safe and offline.",
    "",
  ].join("\n");
}
