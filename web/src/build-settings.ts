/**
 * Build settings the page needs, fixed when the bundle is built (vite.config.ts takes them
 * from cmake/BuildSettings.cmake or the build's environment). An empty value turns the
 * feature off.
 */
declare const __OBELIN_BREACH_RANGE_ORIGIN__: string;
declare const __OBELIN_BREACH_CATALOGUE_ORIGIN__: string;

const originOrNull = (value: string) => (value === "" ? null : value.replace(/\/+$/, ""));

export const breachServices = {
  rangeOrigin: originOrNull(__OBELIN_BREACH_RANGE_ORIGIN__),
  catalogueOrigin: originOrNull(__OBELIN_BREACH_CATALOGUE_ORIGIN__),
};
