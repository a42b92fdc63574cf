/** The Recovery Kit text offered for download after a recovery code is made. */
export const RECOVERY_KIT_FILE = "Obelin Recovery Kit.txt";

const LOCAL_SERVER = "none yet (stored on this device only)";
const NO_SECRET_KEY = "(see your earlier Recovery Kit, or Settings on a signed-in device)";
const TITLE = "OBELIN RECOVERY KIT";

const line = (label: string, value: string) => label.padEnd(16, " ") + value;

export function recoveryKitText(kit: {
  email: string;
  serverUrl: string | null;
  secretKey: string | null;
  recoveryCode: string;
}): string {
  return [
    TITLE,
    "=".repeat(TITLE.length),
    "",
    line("Email:", kit.email),
    line("Server:", kit.serverUrl ?? LOCAL_SERVER),
    line("Secret Key:", kit.secretKey ?? NO_SECRET_KEY),
    line("Recovery code:", kit.recoveryCode),
    "",
    "Master password: ______________________________",
    "",
    "Signing in on a new device needs your email, Secret Key and master password.",
    "",
    "If you forget your master password, the recovery code resets it: choose",
    '"Forgot master password?" on the lock or sign-in screen. Each code works once;',
    "you get a new one after using it, and making a new code cancels the old one.",
    "",
    "Treat the recovery code like a key to your whole vault: anyone who has it and",
    "knows your email can take over your account. Print this page or write it down",
    "and keep it somewhere safe and offline. Don't store it in Obelin itself, in",
    "email, or in a cloud folder. Obelin can't recover it for you.",
    "",
  ].join("\n");
}
