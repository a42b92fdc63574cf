/** Limits and messages of imports. */
export const MAX_IMPORT_BYTES = 26214400;
export const MAX_CSV_CHARS = 26214400;
export const MAX_CSV_DATA_ROWS = 20000;
export const MAX_CSV_COLUMNS = 64;
export const MAX_CSV_VALUE = 65536;
export const MAX_1PUX_ITEMS = 10000;

export const IMPORT_TOO_BIG = "Import files can be up to 25 MB.";
export const NO_WRITABLE_VAULT = "No vault you can import into";

export const CSV_TOO_LARGE = "That file is too large to import (25 MB at most).";
export const CSV_NO_ROWS = "That file has no rows to import";
export const CSV_NO_COLUMNS = "Couldn't find username or password columns";
export const csvTooManyColumns = (row: number) =>
  `Row ${String(row)} has more than ${String(MAX_CSV_COLUMNS)} columns.`;
export const csvValueTooLong = (row: number) => `Row ${String(row)} has a value longer than 64 KB.`;
export const csvTooManyRows = () =>
  `That file has more than ${MAX_CSV_DATA_ROWS.toLocaleString("en-US")} rows. Split it and import each part.`;
export const csvUnclosedQuote = (row: number) =>
  `Row ${String(row)} opens a double quote that never closes.`;

export const BACKUP_NEEDS_PASSWORD = "This backup needs its export password";
export const BACKUP_UNSUPPORTED = "This backup's settings aren't supported";
export const WRONG_EXPORT_PASSWORD = "Wrong export password";
export const BACKUP_DAMAGED = "This backup is damaged";

export const PUX_PRIVATE_VAULT = "Choose a private vault you own for your 1Password import.";
export const PUX_ACCOUNTS = "Invalid 1Password account data.";
export const PUX_VAULTS = "Invalid 1Password vault data.";
export const PUX_ITEMS = "Invalid 1Password item data.";
export const PUX_ITEM = "Invalid 1Password item.";
export const PUX_REFERENCE = "Invalid 1Password item reference.";
export const PUX_TWICE = "This 1Password export lists the same item twice.";
export const PUX_TOO_MANY = "Import up to 10,000 items at a time.";
export const PUX_FILES = "Invalid 1Password document files.";
export const PUX_FILE = "Invalid 1Password document file.";
export const PUX_FILES_TOO_BIG = "Import up to 25 MB of document files at a time.";
export const PUX_DOC_REFERENCE = "Invalid 1Password document reference.";
export const PUX_DOC_MISSING =
  "A 1Password document file is missing or ambiguous. Export again with its files.";
export const PUX_DOC_SIZE = "A 1Password document file doesn't match its declared size.";
export const PUX_ARCHIVE_TOO_BIG = "Use a 1Password export smaller than 25 MB.";
export const PUX_EXPANDED_TOO_BIG = "The expanded 1Password export must be smaller than 25 MB.";
export const PUX_DUPLICATE = "Duplicate file in 1Password export.";
export const PUX_NOT_1PUX = "This is not a 1Password 1PUX export.";
