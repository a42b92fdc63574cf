/** The item kinds, their display labels and fields, in the order the editor shows them. */

export type FieldKind = "text" | "concealed" | "multiline" | "concealedMultiline" | "date" | "totp";

export interface FieldSpec {
  key: string;
  kind: FieldKind;
  readOnly?: boolean;
}

export interface ItemKind {
  category: string;
  label: string;
  fields: readonly FieldSpec[];
  /** the editor offers website addresses */
  websites?: boolean;
  /** made only by the passkey feature, never by hand */
  automatic?: boolean;
  /** kept in the details but not shown as fields */
  hiddenFields?: readonly string[];
}

const text = (key: string): FieldSpec => ({ key, kind: "text" });
const concealed = (key: string): FieldSpec => ({ key, kind: "concealed" });
const multiline = (key: string): FieldSpec => ({ key, kind: "multiline" });
const concealedMultiline = (key: string): FieldSpec => ({ key, kind: "concealedMultiline" });
const date = (key: string): FieldSpec => ({ key, kind: "date" });
const readOnly = (key: string): FieldSpec => ({ key, kind: "text", readOnly: true });
const notes = multiline("notes");

function kind(
  category: string,
  label: string,
  fields: FieldSpec[],
  extra: Partial<ItemKind> = {},
): ItemKind {
  return { category, label, fields: [...fields, notes], ...extra };
}

export const ITEM_KINDS: readonly ItemKind[] = [
  kind(
    "login",
    "Login",
    [
      text("username"),
      concealed("password"),
      { key: "totp", kind: "totp" },
      concealedMultiline("recoveryCodes"),
      multiline("automationNotes"),
    ],
    { websites: true },
  ),
  kind("password", "Password", [concealed("password")]),
  kind("note", "Secure note", []),
  kind("card", "Payment card", [
    text("cardholder"),
    concealed("number"),
    text("expiry"),
    concealed("cvv"),
    concealed("pin"),
  ]),
  kind("identity", "Identity", [
    ...["firstName", "lastName", "company", "jobTitle", "email", "phone"].map(text),
    multiline("address"),
    ...["city", "state", "postalCode", "country"].map(text),
    date("birthDate"),
  ]),
  kind("api", "API credential", [
    text("username"),
    concealed("credential"),
    concealedMultiline("secretKey"),
    text("type"),
    text("hostname"),
    date("validFrom"),
    date("expires"),
    multiline("automationNotes"),
  ]),
  kind("bank", "Bank account", [
    text("bankName"),
    text("routing"),
    concealed("account"),
    concealed("pin"),
  ]),
  kind("wifi", "Wi-Fi network", [text("ssid"), concealed("password")]),
  kind("passkey", "Passkey", [readOnly("username"), readOnly("rpId"), readOnly("createdAt")], {
    automatic: true,
    hiddenFields: ["displayName", "credentialId", "userHandle", "privateKey", "publicKey"],
  }),
  kind("software", "Software license", [
    text("version"),
    concealed("licenseKey"),
    text("registeredEmail"),
  ]),
  kind("crypto", "Crypto wallet", [
    concealedMultiline("recoveryPhrase"),
    text("address"),
    concealed("password"),
    text("network"),
  ]),
  kind("passport", "Passport", [
    text("documentType"),
    text("issuingCountry"),
    concealed("number"),
    ...[
      "fullName",
      "sex",
      "nationality",
      "issuingAuthority",
      "birthDate",
      "birthPlace",
      "issuedOn",
      "expiryDate",
    ].map(text),
  ]),
  kind("driverLicense", "Driver license", [
    text("fullName"),
    multiline("address"),
    ...["birthDate", "sex", "height"].map(text),
    concealed("number"),
    ...["licenseClass", "conditions", "state", "country", "expiryDate"].map(text),
  ]),
  kind("ssn", "SSN / national ID", [text("name"), concealed("number")]),
  kind("sshKey", "SSH key", [
    concealedMultiline("privateKey"),
    multiline("publicKey"),
    text("fingerprint"),
    text("keyType"),
    text("comment"),
  ]),
  kind("email", "Email account", [
    ...["username", "server", "port", "security", "smtpServer", "smtpPort"].map(text),
    concealed("password"),
  ]),
  kind("server", "Server", [
    text("url"),
    text("username"),
    concealed("password"),
    text("adminUrl"),
  ]),
  kind("database", "Database", [
    ...["dbType", "server", "port", "database", "username"].map(text),
    concealed("password"),
    text("options"),
  ]),
  kind("membership", "Membership", [
    ...["group", "memberName", "memberId"].map(text),
    concealed("pin"),
    text("phone"),
    date("memberSince"),
    date("expiryDate"),
  ]),
  kind("reward", "Reward program", [
    text("company"),
    text("memberName"),
    text("memberId"),
    concealed("pin"),
  ]),
  kind(
    "medical",
    "Medical record",
    ["date", "location", "professional", "patient", "reason", "medication", "dosage"].map(text),
  ),
  kind(
    "outdoor",
    "Outdoor license",
    ["fullName", "validFrom", "expiryDate", "species", "quota", "state", "country"].map(text),
  ),
  kind("document", "Document", []),
];

const BY_CATEGORY = new Map(ITEM_KINDS.map((entry) => [entry.category, entry]));

/** An unknown category is shown with the login layout. */
export function itemKind(category: string): ItemKind {
  return BY_CATEGORY.get(category) ?? (BY_CATEGORY.get("login") as ItemKind);
}

export function isConcealed(field: FieldSpec): boolean {
  return field.kind === "concealed" || field.kind === "concealedMultiline";
}

export function isMultiline(field: FieldSpec): boolean {
  return field.kind === "multiline" || field.kind === "concealedMultiline";
}
