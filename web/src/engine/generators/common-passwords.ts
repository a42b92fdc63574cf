/** The most used passwords of the widely published lists; any of these scores 0. */
export const COMMON_PASSWORDS: ReadonlySet<string> = new Set([
  // digit runs counting up from 1, repeated and descending runs
  "123456", "1234567", "12345678", "123456789", "1234567890", "111111", "000000", "654321",
  // keyboard walks
  "qwerty", "qwertyuiop", "asdfgh", "asdfghjkl", "zxcvbnm", "1qaz2wsx", "qazwsx", "1q2w3e4r",
  // "password" and its usual disguises
  "password", "password1", "password123", "passw0rd", "p@ssw0rd", "p@ssword",
  // first names, sports, animals and words
  "michael", "jessica", "jennifer", "ashley", "daniel", "charlie", "jordan",
  "football", "baseball", "soccer", "hockey",
  "dragon", "monkey", "tiger",
  "shadow", "sunshine", "princess", "letmein", "welcome", "iloveyou",
]);
