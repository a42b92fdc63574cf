/** The sign-out question: a synced vault survives on the server, a device-only one does not. */
export function signOutQuestion(synced: boolean): {
  title: string;
  message: string;
  confirm: string;
} {
  return synced
    ? {
        title: "Sign out of this device?",
        message:
          "Remove Obelin from this device? Your vault stays safe on the server; you'll need your Secret Key to sign in again.",
        confirm: "Sign out",
      }
    : {
        title: "Erase this vault?",
        message:
          "Erase Obelin from this device? Your vault is stored only here and isn't synced anywhere, so it can't be recovered.",
        confirm: "Erase and sign out",
      };
}
