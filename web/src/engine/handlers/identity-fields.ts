import type { DecryptedItem } from "../records/types";
import { fieldText } from "./lookup";

export const IDENTITY_KEYS = [
  "fullName",
  "firstName",
  "lastName",
  "email",
  "phone",
  "address",
  "city",
  "state",
  "postalCode",
  "country",
  "company",
  "jobTitle",
  "birthDate",
] as const;

/** The trimmed value; `fullName` joins first and last name, leaving out empty parts. */
export function identityFieldValue(item: DecryptedItem, key: string): string {
  if (key === "fullName") {
    return [fieldText(item, "firstName").trim(), fieldText(item, "lastName").trim()]
      .filter((part) => part !== "")
      .join(" ");
  }
  return fieldText(item, key).trim();
}
