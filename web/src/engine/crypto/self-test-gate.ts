import { runCryptoSelfTests, type SelfTestReport } from "./self-test";

export const SELF_TEST_FAILED =
  "Obelin can't unlock because this system's encryption failed its self-check. Restart Obelin; if this keeps happening, update your system.";

/** Runs the self-test once and keeps the verdict for the life of the page. */
export class SelfTestGate {
  private verdict: Promise<SelfTestReport> | undefined;

  constructor(private readonly run: () => Promise<SelfTestReport>) {}

  /** Starts the run without waiting, at engine start. */
  start(): void {
    void this.report();
  }

  report(): Promise<SelfTestReport> {
    this.verdict ??= this.run().catch(() => ({ ok: false, failures: ["self-test"] }));
    return this.verdict;
  }

  /** Unlocking calls this first: it throws while the cryptography cannot be trusted. */
  async assertPassed(): Promise<void> {
    const report = await this.report();
    if (!report.ok) throw new Error(SELF_TEST_FAILED);
  }
}

export const cryptoSelfTest = new SelfTestGate(() => runCryptoSelfTests());

/** The check every unlock path awaits before deriving or opening keys. */
export function ensureCryptoSelfTest(): Promise<void> {
  return cryptoSelfTest.assertPassed();
}
