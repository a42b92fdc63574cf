/** A browser-style CSV export of `rows` logins, with quoted values, for the import benchmarks. */
export function csvRows(rows: number): string {
  const lines = ["name,url,username,password,note"];
  for (let i = 0; i < rows; i++)
    lines.push(
      `Site ${String(i)},https://site${String(i)}.example.com/login,user${String(i)}@example.com,"pw,${String(i)}""x",note ${String(i)}`,
    );
  return lines.join("\n");
}
