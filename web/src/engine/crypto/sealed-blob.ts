import { type Bytes, concatBytes, wipe } from "./bytes";
import { utf8 } from "./encoding";
import { openEnvelope, sealEnvelope } from "./envelope";
import { labels } from "./labels";
import { generateP256KeyPair, hkdfSha256, p256SharedSecret } from "./primitives";
import { publicKeyFromPrivate } from "./public-key";

const VERSION = 0x02;
const MIN_KEY_LENGTH = 26;

async function blobKey(
  ownPrivate: Bytes,
  peerPublic: Bytes,
  ephemeral: Bytes,
  recipient: Bytes,
): Promise<Bytes> {
  const shared = await p256SharedSecret(ownPrivate, peerPublic);
  try {
    return await hkdfSha256(
      shared,
      new Uint8Array(0),
      concatBytes(utf8(labels.sealedBlob), ephemeral, recipient),
      32,
    );
  } finally {
    wipe(shared);
  }
}

/** ECIES to a P-256 public key: 0x02, length of the ephemeral key, the ephemeral SPKI, an envelope. */
export async function sealToPublicKey(
  recipient: Bytes,
  plaintext: Bytes,
  label = "",
): Promise<Bytes> {
  const ephemeral = await generateP256KeyPair();
  const key = await blobKey(ephemeral.privateKey, recipient, ephemeral.publicKey, recipient);
  wipe(ephemeral.privateKey);
  try {
    const envelope = await sealEnvelope(
      key,
      plaintext,
      concatBytes(ephemeral.publicKey, recipient, utf8(label)),
    );
    const length = Uint8Array.of(
      ephemeral.publicKey.length >> 8,
      ephemeral.publicKey.length & 0xff,
    );
    return concatBytes(Uint8Array.of(VERSION), length, ephemeral.publicKey, envelope);
  } finally {
    wipe(key);
  }
}

export async function openSealedBlob(ownPrivate: Bytes, blob: Bytes, label = ""): Promise<Bytes> {
  if (blob.length < 3 || blob[0] !== VERSION) throw new Error("unknown sealed-blob version");
  const keyLength = ((blob[1] ?? 0) << 8) | (blob[2] ?? 0);
  if (keyLength < MIN_KEY_LENGTH || 3 + keyLength > blob.length)
    throw new Error("malformed sealed blob");
  const ephemeral = blob.slice(3, 3 + keyLength);
  const recipient = await publicKeyFromPrivate(ownPrivate);
  const key = await blobKey(ownPrivate, ephemeral, ephemeral, recipient);
  try {
    return await openEnvelope(
      key,
      blob.slice(3 + keyLength),
      concatBytes(ephemeral, recipient, utf8(label)),
    );
  } finally {
    wipe(key);
  }
}
