import { ImportExportPanel } from "../../import-export/ImportExportPanel";

/** "Import & export": backups out, backups and other managers' exports in, and the Trash. */
export function ImportExportSection({ focus }: { focus: boolean }) {
  return <ImportExportPanel focus={focus} />;
}
