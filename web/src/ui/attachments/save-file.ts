import { cleanName } from "../vault/engine-api";

/**
 * Hands bytes to the browser as a download under a cleaned name. The type is always
 * octet-stream, so the web view saves the file (through the desktop's file chooser) and
 * never shows or runs it.
 */
export function saveFile(bytes: Uint8Array | string, name: string): void {
  // A copy into a plain ArrayBuffer: Blob takes no view over shared memory.
  const part = typeof bytes === "string" ? bytes : new Uint8Array(bytes);
  const blob = new Blob([part], { type: "application/octet-stream" });
  const url = URL.createObjectURL(blob);
  const link = document.createElement("a");
  link.href = url;
  link.download = cleanName(name);
  link.rel = "noopener";
  link.style.display = "none";
  document.body.append(link);
  link.click();
  link.remove();
  // The download has its own reference to the blob once started; the URL only has to outlive the click.
  setTimeout(() => {
    URL.revokeObjectURL(url);
  }, 60000);
}
