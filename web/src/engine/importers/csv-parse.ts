import {
  csvTooManyColumns,
  csvTooManyRows,
  csvUnclosedQuote,
  csvValueTooLong,
  CSV_TOO_LARGE,
  MAX_CSV_CHARS,
  MAX_CSV_COLUMNS,
  MAX_CSV_DATA_ROWS,
  MAX_CSV_VALUE,
} from "./texts";

const COMMA = 44;
const QUOTE = 34;
const CR = 13;
const LF = 10;

function plainEnd(text: string, from: number): number {
  let j = from;
  while (j < text.length) {
    const c = text.charCodeAt(j);
    if (c === COMMA || c === QUOTE || c === CR || c === LF) break;
    j++;
  }
  return j;
}

/**
 * Comma-separated rows. Quoted text may start anywhere in a value and runs to the next lone
 * double quote; inside it, "" is one quote and commas and line ends are ordinary. Limits are
 * checked while reading, so an oversized file fails before it fills memory.
 */
export function parseCsv(input: string): string[][] {
  if (input.length > MAX_CSV_CHARS) throw new Error(CSV_TOO_LARGE);
  const text = input.charCodeAt(0) === 0xfeff ? input.slice(1) : input;
  const rows: string[][] = [];
  let row: string[] = [];
  let value = "";
  let started = false;
  const rowNumber = () => rows.length + 1;
  const checkValue = () => {
    if (value.length > MAX_CSV_VALUE) throw new Error(csvValueTooLong(rowNumber()));
  };
  const endValue = () => {
    if (row.length >= MAX_CSV_COLUMNS) throw new Error(csvTooManyColumns(rowNumber()));
    row.push(value);
    value = "";
  };
  const endRow = () => {
    endValue();
    rows.push(row);
    row = [];
    started = false;
    if (rows.length > MAX_CSV_DATA_ROWS + 1) throw new Error(csvTooManyRows());
  };
  let i = 0;
  while (i < text.length) {
    const c = text.charCodeAt(i);
    started = true;
    if (c === QUOTE) {
      let from = i + 1;
      for (;;) {
        const close = text.indexOf('"', from);
        if (close < 0) throw new Error(csvUnclosedQuote(rowNumber()));
        value += text.slice(from, close);
        checkValue();
        if (text.charCodeAt(close + 1) !== QUOTE) {
          i = close + 1;
          break;
        }
        value += '"';
        from = close + 2;
      }
    } else if (c === COMMA) {
      endValue();
      i++;
    } else if (c === CR || c === LF) {
      endRow();
      i += c === CR && text.charCodeAt(i + 1) === LF ? 2 : 1;
    } else {
      const end = plainEnd(text, i);
      value += text.slice(i, end);
      checkValue();
      i = end;
    }
  }
  if (started) endRow();
  return rows;
}
