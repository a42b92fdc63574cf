import { type Bytes, concatBytes, wipe } from "../crypto/bytes";
import { toBase64, utf8 } from "../crypto/encoding";
import { generateEd25519, randomBytes, sha256 } from "../crypto/primitives";

export interface SshKey {
  privateKey: string;
  publicKey: string;
  fingerprint: string;
  keyType: "Ed25519";
}

const KEY_TYPE = "ssh-ed25519";
const BEGIN = "-----BEGIN OPENSSH PRIVATE KEY-----";
const END = "-----END OPENSSH PRIVATE KEY-----";

/** An SSH wire string: 4-byte big-endian length, then the bytes. */
function sshString(value: Uint8Array | string): Bytes {
  const bytes = typeof value === "string" ? utf8(value) : value;
  const length = new Uint8Array(4);
  new DataView(length.buffer).setUint32(0, bytes.length);
  return concatBytes(length, bytes);
}

function uint32(value: number): Bytes {
  const out = new Uint8Array(4);
  new DataView(out.buffer).setUint32(0, value);
  return out;
}

function privateSection(publicKey: Bytes, seed: Bytes, comment: string): Bytes {
  const check = randomBytes(4);
  const secret = concatBytes(seed, publicKey);
  const body = concatBytes(
    check,
    check,
    sshString(KEY_TYPE),
    sshString(publicKey),
    sshString(secret),
    sshString(comment),
  );
  wipe(secret);
  const padding = Uint8Array.from({ length: (8 - (body.length % 8)) % 8 }, (_, i) => i + 1);
  const section = concatBytes(body, padding);
  wipe(body);
  return section;
}

/** A new Ed25519 key as an unencrypted OpenSSH private key file and its public line. */
export async function generateSshKey(comment: string): Promise<SshKey> {
  const cleanComment = comment.replace(/\r\n|\r|\n/g, " ").trim();
  const { seed, publicKey } = await generateEd25519();
  const blob = concatBytes(sshString(KEY_TYPE), sshString(publicKey));
  const section = privateSection(publicKey, seed, cleanComment);
  wipe(seed);
  const binary = concatBytes(
    utf8("openssh-key-v1"),
    Uint8Array.of(0),
    sshString("none"),
    sshString("none"),
    sshString(""),
    uint32(1),
    sshString(blob),
    sshString(section),
  );
  wipe(section);
  const lines = toBase64(binary).match(/.{1,70}/g) ?? [];
  wipe(binary);
  const fingerprint = "SHA256:" + toBase64(await sha256(blob)).replace(/=+$/, "");
  return {
    privateKey: [BEGIN, ...lines, END].map((line) => line + "\n").join(""),
    publicKey: `${KEY_TYPE} ${toBase64(blob)}` + (cleanComment === "" ? "" : ` ${cleanComment}`),
    fingerprint,
    keyType: "Ed25519",
  };
}
