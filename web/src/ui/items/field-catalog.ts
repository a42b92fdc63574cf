/**
 * How each field of a category is labelled and entered. The engine knows the keys and
 * whether a value is concealed or multi-line; the screens add labels, input kinds,
 * fixed-width type and placeholders.
 */
import { itemKind, ITEM_KINDS, type FieldSpec } from "./item-actions";

export type InputKind =
  "text" | "multiline" | "email" | "tel" | "date" | "totp" | "concealed" | "concealedMultiline";

export interface UiField {
  key: string;
  label: string;
  kind: InputKind;
  mono: boolean;
  readOnly: boolean;
  placeholder?: string;
}

const LABELS: Record<string, string> = {
  username: "Username",
  password: "Password",
  totp: "One-time code",
  recoveryCodes: "Recovery codes",
  automationNotes: "Automation notes",
  notes: "Notes",
  cardholder: "Cardholder name",
  expiry: "Expiry date",
  cvv: "Security code",
  pin: "PIN",
  firstName: "First name",
  lastName: "Last name",
  company: "Company",
  jobTitle: "Job title",
  email: "Email",
  phone: "Phone",
  address: "Address",
  city: "City",
  state: "State",
  postalCode: "Postal code",
  country: "Country",
  birthDate: "Date of birth",
  credential: "Credential",
  secretKey: "Secret key",
  type: "Type",
  hostname: "Host name",
  validFrom: "Valid from",
  expires: "Expires",
  bankName: "Bank name",
  routing: "Routing number",
  account: "Account number",
  ssid: "Network name",
  rpId: "Website",
  createdAt: "Created",
  version: "Version",
  licenseKey: "License key",
  registeredEmail: "Registered email",
  recoveryPhrase: "Recovery phrase",
  network: "Network",
  documentType: "Document type",
  issuingCountry: "Issuing country",
  number: "Number",
  fullName: "Full name",
  sex: "Sex",
  nationality: "Nationality",
  issuingAuthority: "Issuing authority",
  birthPlace: "Place of birth",
  issuedOn: "Issued on",
  expiryDate: "Expiry date",
  height: "Height",
  licenseClass: "License class",
  conditions: "Conditions",
  name: "Name",
  privateKey: "Private key",
  publicKey: "Public key",
  fingerprint: "Fingerprint",
  keyType: "Key type",
  comment: "Comment",
  server: "Server",
  port: "Port",
  security: "Security",
  smtpServer: "Outgoing server",
  smtpPort: "Outgoing port",
  url: "Address",
  adminUrl: "Admin address",
  dbType: "Database type",
  database: "Database",
  options: "Options",
  group: "Group",
  memberName: "Member name",
  memberId: "Member ID",
  memberSince: "Member since",
  date: "Date",
  location: "Location",
  professional: "Healthcare professional",
  patient: "Patient",
  reason: "Reason",
  medication: "Medication",
  dosage: "Dosage",
  species: "Species",
  quota: "Quota",
};

// Where one key means different things in different categories.
const CATEGORY_LABELS: Record<string, Record<string, string>> = {
  card: { number: "Card number" },
  passport: { number: "Passport number" },
  driverLicense: { number: "License number" },
  ssn: { number: "ID number" },
  crypto: { address: "Wallet address" },
  email: { server: "Incoming server", port: "Incoming port" },
};

const EMAIL_KEYS = new Set(["email", "registeredEmail"]);
const TEL_KEYS = new Set(["phone"]);
const MONO_KEYS = new Set([
  "totp",
  "privateKey",
  "publicKey",
  "fingerprint",
  "credential",
  "secretKey",
  "licenseKey",
  "recoveryCodes",
]);
const PLACEHOLDERS: Record<string, string> = {
  totp: "Setup key or otpauth:// link",
  expiry: "MM/YY",
};

/** "firstName" → "First name", for a key no table knows. */
function spokenKey(key: string): string {
  const words = key.replace(/([a-z0-9])([A-Z])/g, "$1 $2").toLowerCase();
  return words.charAt(0).toUpperCase() + words.slice(1);
}

export function fieldLabel(category: string, key: string): string {
  return CATEGORY_LABELS[category]?.[key] ?? LABELS[key] ?? spokenKey(key);
}

function inputKind(spec: FieldSpec): InputKind {
  if (spec.kind === "text" && EMAIL_KEYS.has(spec.key)) return "email";
  if (spec.kind === "text" && TEL_KEYS.has(spec.key)) return "tel";
  return spec.kind;
}

/** The category's fields in the order the view and the editor show them; unknown categories use the login layout. */
export function categoryFields(category: string): UiField[] {
  return itemKind(category).fields.map((spec) => {
    const placeholder = PLACEHOLDERS[spec.key];
    return {
      key: spec.key,
      label: fieldLabel(category, spec.key),
      kind: inputKind(spec),
      mono: MONO_KEYS.has(spec.key),
      readOnly: spec.readOnly === true,
      ...(placeholder === undefined ? {} : { placeholder }),
    };
  });
}

export function isConcealedKind(kind: InputKind): boolean {
  return kind === "concealed" || kind === "concealedMultiline";
}

export function isMultilineKind(kind: InputKind): boolean {
  return kind === "multiline" || kind === "concealedMultiline";
}

/** The category's display label; unknown categories borrow the login's. */
export function categoryLabel(category: string): string {
  return itemKind(category).label;
}

/** Websites are offered for the categories that have addresses. */
export function hasWebsites(category: string): boolean {
  return itemKind(category).websites === true;
}

/** The "Type" choices of a new item: every category a person makes by hand. */
export function creatableCategories(): { category: string; label: string }[] {
  return ITEM_KINDS.filter((kind) => kind.automatic !== true).map(({ category, label }) => ({
    category,
    label,
  }));
}
