/** Labels of catalogue fields as a reader of a shared copy sees them. */
const SPECIAL: Record<string, string> = {
  totp: "One-time code",
  cvv: "CVV",
  ssid: "SSID",
  url: "URL",
  adminUrl: "Admin URL",
  pin: "PIN",
  rpId: "Website",
  dbType: "Type",
  smtpServer: "SMTP server",
  smtpPort: "SMTP port",
  fullName: "Name",
  address: "Street",
  birthDate: "Birthday",
  expiry: "Expiry date",
  number: "Number",
};

/** "recoveryPhrase" reads "Recovery phrase". */
export function fieldLabel(key: string): string {
  const special = SPECIAL[key];
  if (special !== undefined) return special;
  const words = key.replace(/([a-z0-9])([A-Z])/g, "$1 $2").toLowerCase();
  return words.charAt(0).toUpperCase() + words.slice(1);
}
