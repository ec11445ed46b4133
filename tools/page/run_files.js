// A finished run's file, picked from the person's disk and read in the browser (never by the
// server): an event log (CSV, read whole) or a waveform (VCD, read piece by piece, since it grows
// by megabytes a minute), told apart by how the file begins.
import { parseLog } from './log_file.js';
import { WaveformReader } from './vcd_file.js';

const LOG_HEADER = 'time_ns,';

async function readWaveform(file) {
  const waveform = new WaveformReader();
  const pieces = file.stream().pipeThrough(new TextDecoderStream()).getReader();
  for (let piece = await pieces.read(); !piece.done; piece = await pieces.read()) waveform.take(piece.value);
  return waveform.finish();
}

// The file's kind ('log' or 'waveform') and its events; an Error that says why when it is
// neither or cannot be read.
export async function readRunFile(file) {
  const start = (await file.slice(0, 64).text()).replace(/^\uFEFF/, '');
  if (start.startsWith(LOG_HEADER)) return { kind: 'log', events: parseLog(await file.text()) };
  if (start.trimStart().startsWith('$')) return { kind: 'waveform', events: await readWaveform(file) };
  throw new Error('neither an event log (time_ns,signal,value) nor a waveform (VCD)');
}
