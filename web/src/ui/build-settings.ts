/// <reference types="vite/client" />
// Build settings the screens show; the desktop build passes its own (cmake/BuildSettings.cmake).

interface BuildEnv {
  VITE_OBELIN_SERVER_ORIGIN?: string;
  VITE_OBELIN_WEBSITE_ORIGIN?: string;
  VITE_OBELIN_OPERATOR_CONTACT?: string;
}

const env = import.meta.env as BuildEnv;

/** The hosted sync server, pre-filled in the server fields. */
export const DEFAULT_SERVER_URL = env.VITE_OBELIN_SERVER_ORIGIN ?? "http://127.0.0.1:8787";

const WEBSITE = env.VITE_OBELIN_WEBSITE_ORIGIN ?? "https://obelin.app";
export const TERMS_URL = `${WEBSITE}/terms`;
export const PRIVACY_URL = `${WEBSITE}/privacy`;

/** The legal line naming who runs the sync service and how to reach them. */
export const OPERATOR_CONTACT =
  env.VITE_OBELIN_OPERATOR_CONTACT ??
  "Obelin's sync service is run by Obelin. Contact: privacy@obelin.app";
