/** A section of the settings screen, still to be filled in. */
export function ImportExportSection({ focus }: { focus: boolean }) {
  return focus ? null : null;
}
