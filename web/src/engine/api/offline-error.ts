/** No HTTP answer arrived: a network failure or the time limit. Callers keep changes and retry later. */
export class OfflineError extends Error {
  constructor() {
    super("Can't reach the Obelin server");
    this.name = "OfflineError";
  }
}
