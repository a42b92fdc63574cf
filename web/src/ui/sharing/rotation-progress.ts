/** What the screen says while a vault's key is rotated. */
export interface RotationStep {
  phase: "sealing" | "uploading" | "saving";
  done: number;
  total: number;
}

export function rotationStepText(step: RotationStep): string {
  switch (step.phase) {
    case "sealing":
      return `Re-encrypting items: ${String(step.done)} of ${String(step.total)}`;
    case "uploading":
      return "Uploading the new key…";
    case "saving":
      return "Saving…";
  }
}

/** Sealing is most of the work; uploading and saving fill the rest of the bar. */
export function rotationShare(step: RotationStep): number {
  if (step.phase === "saving") return 1;
  if (step.phase === "uploading") return 0.9;
  return step.total === 0 ? 0 : (0.9 * step.done) / step.total;
}

/** Removal that ended with the member out but the key unrotated: a later rotation finishes it. */
export const removedButUnrotated = (message: string) =>
  message.startsWith("They were removed, but ");
