/** The recovery and travel operations as the screens call them through the call layer. */
import {
  sharingServices,
  type Engine,
  type NewRecoveryCode,
  type Recovered,
  type RecoverInput,
  type RecoveryStatus,
} from "../vault/engine-api";

/**
 * Device unlock keeps a sealed copy of the old password material, so every recovery drops it;
 * the unlock service forgets the native key when it next finds no record.
 */
function dropDeviceUnlock(engine: Engine): Promise<void> {
  return engine.local.remove("deviceUnlock");
}

const services = (engine: Engine) => sharingServices(engine, () => dropDeviceUnlock(engine));

export const recoveryStatus = (engine: Engine): Promise<RecoveryStatus> =>
  services(engine).recoveryStatus();

export const setupRecovery = (engine: Engine, password: string): Promise<NewRecoveryCode> =>
  services(engine).setupRecovery(password);

export const recoverAccount = (engine: Engine, input: RecoverInput): Promise<Recovered> =>
  services(engine).recoverAccount(input);

export const travelStatus = (engine: Engine) => services(engine).travelStatus();

export const setTravelMode = (engine: Engine, on: boolean, password?: string) =>
  services(engine).setTravelMode(on, password);

export const setVaultTravelSafe = (engine: Engine, vaultId: string, safe: boolean) =>
  services(engine).setVaultTravelSafe(vaultId, safe);
