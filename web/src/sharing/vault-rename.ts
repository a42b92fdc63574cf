import type { SharingHost } from "./host";
import { updateManifest } from "./manifest-update";
import { memberContext } from "./member-trust";
import { UNKNOWN_VAULT } from "./texts";

/** A syncing account renames through the manifest write, so a rename can't undo a member change. */
export async function renameSharedVault(
  host: SharingHost,
  vaultId: string,
  name: string,
): Promise<void> {
  if ((await memberContext(host, vaultId)).key === null) throw new Error(UNKNOWN_VAULT);
  await updateManifest(host, vaultId, {
    name: name.trim() === "" ? "Untitled vault" : name.trim(),
  });
}
