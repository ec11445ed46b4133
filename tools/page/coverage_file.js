// A finished run's coverage, an lcov tracefile as board-emu --coverage (or lcov) writes it, read in
// the browser: each source file's lines with the times they ran, and its functions.
function splitOnce(text, separator) {
  const at = text.indexOf(separator);
  return at < 0 ? [text, ''] : [text.slice(0, at), text.slice(at + 1)];
}

// [{ path, lines: Map(line → runs), functions: [{ name, line, runs }] }]; an Error when the text
// holds no record.
export function parseLcov(text) {
  const files = [];
  let file = null;
  for (const row of text.split(/\r?\n/)) {
    const [key, value] = splitOnce(row, ':');
    if (key === 'SF') {
      file = { path: value, lines: new Map(), functions: [] };
      files.push(file);
    } else if (key === 'end_of_record') {
      file = null;
    } else if (file && key === 'DA') {
      const [line, runs] = value.split(',').map(Number);
      file.lines.set(line, Math.max(runs, file.lines.get(line) ?? 0));
    } else if (file && key === 'FN') {
      const [line, name] = splitOnce(value, ',');
      file.functions.push({ name, line: Number(line), runs: 0 });
    } else if (file && key === 'FNDA') {
      const [runs, name] = splitOnce(value, ',');
      const found = file.functions.find((f) => f.name === name);
      if (found) found.runs = Number(runs);
    }
  }
  if (files.length === 0) throw new Error('not a coverage tracefile: no SF: record');
  return files;
}
