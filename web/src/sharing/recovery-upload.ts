import { SRP_GROUP_NAME } from "../engine/crypto/srp-group";
import type { Profile } from "../engine/store/records";
import type { RecoveryHost } from "./host";

/**
 * Turning sync on for a local-only account: its recovery record goes to the server, and once the
 * server address is stored the device keeps only the record's date, as long as the record is still
 * the one uploaded. Answers the change to make to the profile at that moment.
 */
export async function uploadLocalRecovery(
  host: Pick<RecoveryHost, "http" | "requireProfile">,
  serverUrl: string,
  token: string,
): Promise<(profile: Profile) => Profile> {
  const keep = (profile: Profile) => profile;
  const record = (await host.requireProfile()).recovery;
  const { salt, verifier, encBlob } = record ?? {};
  if (typeof salt !== "string" || typeof verifier !== "string" || typeof encBlob !== "string")
    return keep;
  const answer = await host.http({
    serverUrl,
    path: "/v1/account/recovery",
    method: "PUT",
    body: { srp: { group: SRP_GROUP_NAME, salt, verifier }, encBlob },
    token,
  });
  const createdAt = typeof answer.createdAt === "string" ? answer.createdAt : record?.createdAt;
  return (profile) =>
    profile.recovery?.encBlob === encBlob
      ? { ...profile, recovery: createdAt === undefined ? {} : { createdAt } }
      : profile;
}
