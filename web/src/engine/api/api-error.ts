/** An error the server answered with, or one the client raises in its place (such as 495). */
export class ApiError extends Error {
  readonly status: number;
  readonly body: Record<string, unknown>;

  constructor(status: number, message: string, body: Record<string, unknown> = {}) {
    super(message);
    this.name = "ApiError";
    this.status = status;
    this.body = body;
  }
}

/** Status the client raises for settings or answers it refuses to trust. */
export const UNSAFE_SERVER_STATUS = 495;
