import { displayHost } from "../handlers/url-match";
import { parseCsv } from "./csv-parse";
import type { ImportedItem } from "./import-types";
import { CSV_NO_COLUMNS, CSV_NO_ROWS } from "./texts";

/** Header names each tool writes for the columns a login needs (compared trimmed and lower-cased). */
const COLUMNS = {
  title: ["name", "title"],
  address: ["url", "login_uri", "website", "login url"],
  username: ["username", "login_username", "user", "email"],
  password: ["password", "login_password"],
  notes: ["note", "notes", "extra", "comments"],
  totp: ["totp", "otpauth", "login_totp", "one-time password"],
} as const;

type Column = keyof typeof COLUMNS;

function columnsOf(header: readonly string[]): Partial<Record<Column, number>> {
  const names = header.map((cell) => cell.trim().toLowerCase());
  const out: Partial<Record<Column, number>> = {};
  for (const column of Object.keys(COLUMNS) as Column[]) {
    const at = names.findIndex((name) => (COLUMNS[column] as readonly string[]).includes(name));
    if (at >= 0) out[column] = at;
  }
  return out;
}

/** Logins from a comma-separated export of a browser or another password manager. */
export function csvItems(text: string): ImportedItem[] {
  const rows = parseCsv(text);
  const header = rows[0];
  if (header === undefined || rows.length < 2) throw new Error(CSV_NO_ROWS);
  const columns = columnsOf(header);
  if (columns.username === undefined && columns.password === undefined)
    throw new Error(CSV_NO_COLUMNS);
  const items: ImportedItem[] = [];
  for (const row of rows.slice(1)) {
    if (row.every((cell) => cell.trim() === "")) continue;
    const cell = (column: Column) => {
      const at = columns[column];
      return at === undefined ? "" : (row[at] ?? "").trim();
    };
    const address = cell("address");
    const title =
      cell("title") || (address === "" ? null : displayHost(address)) || "Imported login";
    items.push({
      overview: { category: "login", title, ...(address === "" ? {} : { urls: [address] }) },
      details: {
        fields: {
          username: cell("username"),
          password: cell("password"),
          notes: cell("notes"),
          totp: cell("totp"),
        },
      },
    });
  }
  return items;
}
