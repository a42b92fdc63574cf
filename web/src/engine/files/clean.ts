const NAME_LIMIT = 255;
const MIME_LIMIT = 127;
const FALLBACK_MIME = "application/octet-stream";
const TOKEN = "[a-z0-9!#$&^_.+-]+";
const MIME_FORM = new RegExp(`^${TOKEN}/${TOKEN}$`);

/** A file name safe to show and to offer for saving: no control characters or path separators. */
export function cleanName(name: string): string {
  // eslint-disable-next-line no-control-regex
  const cleaned = name.replace(/[\u0000-\u001f\u007f/\\]/g, "_").trim();
  return (cleaned === "" ? "file" : cleaned).slice(0, NAME_LIMIT);
}

export function cleanMime(mime: string): string {
  const cleaned = mime.trim().toLowerCase();
  return cleaned.length <= MIME_LIMIT && MIME_FORM.test(cleaned) ? cleaned : FALLBACK_MIME;
}
