import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, describe, expect, it } from "vitest";
import { fromBase64 } from "../crypto/encoding";
import { generateSshKey } from "./ssh-key";

function sshKeygenAvailable(): boolean {
  try {
    execFileSync("ssh-keygen", ["-?"], { stdio: "ignore" });
  } catch (error) {
    return (error as NodeJS.ErrnoException).code !== "ENOENT";
  }
  return true;
}

const hasSshKeygen = sshKeygenAvailable();
if (!hasSshKeygen)
  console.warn(
    "skipping the ssh-keygen checks: ssh-keygen is not installed (package openssh-client)",
  );

describe("generateSshKey", () => {
  const dir = mkdtempSync(join(tmpdir(), "obelin-ssh-"));
  afterAll(() => {
    rmSync(dir, { recursive: true, force: true });
  });

  it("writes the public line, fingerprint and type, the comment on one line", async () => {
    const key = await generateSshKey("  work\nlaptop \r\n");
    expect(key.keyType).toBe("Ed25519");
    expect(key.publicKey).toMatch(
      /^ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAI[A-Za-z0-9+/]{43} work laptop$/,
    );
    expect(key.fingerprint).toMatch(/^SHA256:[A-Za-z0-9+/]{43}$/);
    expect((await generateSshKey("")).publicKey).toMatch(/^ssh-ed25519 \S+$/);
  });

  it("writes an OpenSSH key file in 70-character lines whose private section is padded to 8 bytes", async () => {
    const { privateKey } = await generateSshKey("c");
    const lines = privateKey.split("\n");
    expect(lines[0]).toBe("-----BEGIN OPENSSH PRIVATE KEY-----");
    expect(lines.at(-2)).toBe("-----END OPENSSH PRIVATE KEY-----");
    expect(lines.at(-1)).toBe("");
    const body = lines.slice(1, -2);
    expect(body.slice(0, -1).every((line) => line.length === 70)).toBe(true);
    const binary = fromBase64(body.join(""));
    expect(new TextDecoder().decode(binary.subarray(0, 15))).toBe("openssh-key-v1\0");
    let offset = 15;
    const view = new DataView(binary.buffer);
    const next = () => {
      const length = view.getUint32(offset);
      const value = binary.subarray(offset + 4, offset + 4 + length);
      offset += 4 + length;
      return value;
    };
    const text = (bytes: Uint8Array) => new TextDecoder().decode(bytes);
    expect([text(next()), text(next()), text(next())]).toEqual(["none", "none", ""]);
    expect(view.getUint32(offset)).toBe(1);
    offset += 4;
    const publicBlob = next();
    const section = next();
    expect(offset).toBe(binary.length);
    expect(section.length % 8).toBe(0);
    expect(section.subarray(0, 4)).toEqual(section.subarray(4, 8));
    const inner = new DataView(section.buffer, section.byteOffset, section.length);
    const typeLength = inner.getUint32(8);
    expect(text(section.subarray(12, 12 + typeLength))).toBe("ssh-ed25519");
    const publicKey = publicBlob.subarray(publicBlob.length - 32);
    const secretAt = 12 + typeLength + 4 + 32 + 4;
    expect(section.subarray(secretAt + 32, secretAt + 64)).toEqual(publicKey);
    const padding = section.subarray(secretAt + 64 + 4 + 1);
    expect(Array.from(padding)).toEqual(Array.from({ length: padding.length }, (_, i) => i + 1));
  });

  it.skipIf(!hasSshKeygen).each([
    ["without a comment", ""],
    ["with a comment", "obelin test"],
  ])(
    "is read by ssh-keygen, which prints the same public line and fingerprint (%s)",
    async (_name, comment) => {
      const key = await generateSshKey(comment);
      const file = join(dir, `id_ed25519_${comment.length}`);
      writeFileSync(file, key.privateKey, { mode: 0o600 });
      const publicLine = execFileSync("ssh-keygen", ["-y", "-f", file], { encoding: "utf8" });
      expect(publicLine).toBe(key.publicKey + "\n");
      const listing = execFileSync("ssh-keygen", ["-l", "-E", "sha256", "-f", file], {
        encoding: "utf8",
      });
      expect(listing.split(" ")[1]).toBe(key.fingerprint);
    },
  );
});
