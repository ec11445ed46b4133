// A finished run's event log (CSV: time_ns,signal,value), read in the browser from the file the
// person picks, as the events the live stream would have shown: pa8 and tx rows; the others
// (reset, halt) are named but not plotted.
export function parseLog(text) {
  const lines = text.split(/\r?\n/);
  if (lines[0].replace(/^\uFEFF/, '') !== 'time_ns,signal,value') {
    throw new Error('not an event log: the first line is not time_ns,signal,value');
  }
  const events = [];
  for (const line of lines.slice(1)) {
    if (line === '') continue;
    const first = line.indexOf(',');
    const second = line.indexOf(',', first + 1);
    const t = Number(line.slice(0, first));
    const signal = line.slice(first + 1, second);
    const value = line.slice(second + 1);
    if (signal === 'pa8') events.push({ event: 'pa8', t, level: Number(value) });
    else if (signal === 'tx') events.push({ event: 'tx', t, byte: Number(value) });
    else events.push({ event: signal, t, text: value });
  }
  return events;
}
