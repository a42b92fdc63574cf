/** User-facing texts shared by several engine operations. */
export const LOCKED = "Obelin is locked";
export const NO_ACCOUNT = "No account on this device";
export const WRONG_PASSWORD = "Wrong master password";
export const VERIFY_TO_SYNC = "Verify it's you to keep syncing";
export const PASSWORD_CHANGED_ELSEWHERE = "password changed elsewhere";
export const WAIT_FOR_SETUP = "Wait until sync setup finishes, then try again";
export const NO_SESSION = "The server didn't start a session";
export const UNEXPECTED_ANSWER = "The server sent an unexpected answer";
