// A finished run's waveform (VCD, as motion-sim and board-emu write it), read in the browser from
// the file the person picks, piece by piece, as the events an event log would have given: pa8 at
// each edge of PA8, tx for each byte decoded from the edges of USART2_TX at 9600 baud (the bit
// period in the file's own time units, from its $timescale), framing for each frame that is no
// byte, variables (the firmware's rates and mapping state as the file holds them at each byte's
// start bit) and end at the file's last time. Times are in nanoseconds. A file this cannot read
// throws an Error that says why.
import { UartFrames } from './uart_frames.js';

const BAUD = 9600;
const NS = { s: 1e9, ms: 1e6, us: 1e3, ns: 1, ps: 1e-3, fs: 1e-6 };
const VARIABLES = ['gx', 'gy', 'gz', 'newzval', 'newyval', 'movFB', 'movLR', 'BV'];
// The header's commands skipped whole.
const SKIPPED = new Set(['$version', '$date', '$comment', '$scope', '$upscope']);
// Keywords of the value changes that hold no value themselves.
const DUMPS = new Set(['$dumpvars', '$dumpall', '$dumpon', '$dumpoff', '$end']);

const quoted = (text) => `'${text.length > 40 ? text.slice(0, 40) + '…' : text}'`;

// Nanoseconds per unit of `$timescale 100ns $end` (the words between the keywords).
function timescale(words) {
  const text = words.join('');
  const found = text.match(/^(1|10|100)(s|ms|us|ns|ps|fs)$/);
  if (!found) throw new Error(`the time scale is not 1, 10 or 100 s, ms, us, ns, ps or fs: ${quoted(text)}`);
  return Number(found[1]) * NS[found[2]];
}

// A value change's value as a number: a level (`0`, `1`, `b1`) or a real (`r1.5`); null for an
// unknown or undriven one (x, z).
function number(text) {
  const kind = text[0].toLowerCase();
  if (kind === 'r') return Number(text.slice(1));
  const bits = kind === 'b' ? text.slice(1) : text;
  return /^[01]+$/.test(bits) ? parseInt(bits, 2) : null;
}

export class WaveformReader {
  constructor() {
    this.events = [];
    this.partial = ''; // a word cut by the end of a piece
    this.command = null; // the header command being read: { name, words }
    this.inBody = false;
    this.comment = false; // inside a $comment of the value changes
    this.pendingValue = null; // a vector's or real's value, waiting for its identifier
    this.ids = new Map(); // identifier -> the names declared with it
    this.scaleNs = null;
    this.uart = null; // the radio line's receiver, from the end of the header on
    this.hasVariables = false; // whether the file declares any of the firmware's variables
    this.time = 0;
    this.values = {}; // the firmware's variables as they stand
    this.snapshot = null; // the time of a start bit whose variables are still to be taken
  }

  // Takes the next piece of the file's text.
  take(text) {
    const words = (this.partial + text).split(/\s+/);
    this.partial = words.pop();
    for (const word of words) if (word !== '') this.word(word);
  }

  // The file has ended: its events, in the order found (each kind in time order).
  finish() {
    if (this.partial !== '') this.word(this.partial);
    this.partial = '';
    if (!this.inBody) throw new Error('not a whole waveform (VCD): its header does not end ($enddefinitions)');
    this.uart.finish(this.time);
    this.takeSnapshot();
    this.events.push({ event: 'end', t: this.time * this.scaleNs });
    return this.events;
  }

  word(word) {
    if (this.inBody) this.bodyWord(word);
    else this.headerWord(word);
  }

  headerWord(word) {
    if (this.command) {
      if (word === '$end') this.endCommand();
      else this.command.words.push(word);
    } else if (word.startsWith('$')) {
      this.command = { name: word, words: [] };
    } else {
      throw new Error(`not a waveform (VCD): ${quoted(word)} where a $ keyword belongs`);
    }
  }

  endCommand() {
    const { name, words } = this.command;
    this.command = null;
    if (name === '$timescale') this.scaleNs = timescale(words);
    else if (name === '$var') this.declare(words);
    else if (name === '$enddefinitions') this.startBody();
    else if (!SKIPPED.has(name)) throw new Error(`not a waveform (VCD): unknown keyword ${quoted(name)}`);
  }

  // `$var wire 1 ! USART2_TX $end`: the kind, the width, the identifier, the name.
  declare(words) {
    if (words.length < 4) throw new Error(`a $var without kind, width, identifier and name: ${quoted(words.join(' '))}`);
    const [, , id, name] = words;
    this.ids.set(id, [...(this.ids.get(id) ?? []), name]);
  }

  startBody() {
    if (this.scaleNs === null) throw new Error('the waveform has no $timescale');
    const names = [...this.ids.values()].flat();
    if (!names.includes('USART2_TX')) throw new Error('the waveform has no USART2_TX wire: not a trace of this board');
    this.hasVariables = VARIABLES.some((name) => names.includes(name));
    this.uart = new UartFrames(1e9 / BAUD / this.scaleNs, (frame) => this.frame(frame));
    this.inBody = true;
  }

  bodyWord(word) {
    if (this.comment) {
      this.comment = word !== '$end';
    } else if (this.pendingValue !== null) {
      this.change(word, this.pendingValue);
      this.pendingValue = null;
    } else if (word.startsWith('#')) {
      this.advance(word);
    } else if (word === '$comment') {
      this.comment = true;
    } else if (DUMPS.has(word)) {
      // the values that follow are changes like any other
    } else if (/^[01xXzZ]/.test(word)) {
      this.change(word.slice(1), word[0]);
    } else if (/^[bBrR]/.test(word)) {
      this.pendingValue = word;
    } else {
      throw new Error(`not a value change: ${quoted(word)}`);
    }
  }

  // `#123`: the changes that follow happen at that time.
  advance(word) {
    if (!/^#\d+$/.test(word)) throw new Error(`not a time: ${quoted(word)}`);
    const time = Number(word.slice(1));
    if (time < this.time) throw new Error(`the time goes back, from #${this.time} to ${word}`);
    if (time !== this.time) this.takeSnapshot();
    this.time = time;
  }

  // `value` (a level, b<bits> or r<number>) for the signals of identifier `id`.
  change(id, value) {
    const names = this.ids.get(id);
    if (!names) throw new Error(`a value for an identifier never declared: ${quoted(id)}`);
    const now = number(value);
    for (const name of names) {
      if (name === 'USART2_TX') this.tx(now);
      else if (name === 'PA8') this.pa8(now);
      else if (VARIABLES.includes(name)) this.values[name] = now;
    }
  }

  tx(level) {
    const before = this.uart.frame;
    this.uart.change(this.time, level);
    // The variables at a start bit are those the file holds once its time has moved on.
    if (this.uart.frame !== null && this.uart.frame !== before) this.snapshot = this.time;
  }

  pa8(level) {
    if (level !== null) this.events.push({ event: 'pa8', t: this.time * this.scaleNs, level });
  }

  frame({ start, byte, error }) {
    const t = start * this.scaleNs;
    this.events.push(error ? { event: 'framing', t, byte, error } : { event: 'tx', t, byte });
  }

  takeSnapshot() {
    if (this.snapshot === null || !this.hasVariables) return;
    this.events.push({ event: 'variables', t: this.snapshot * this.scaleNs, ...this.values });
    this.snapshot = null;
  }
}

// The events of a whole waveform's text.
export function parseWaveform(text) {
  const reader = new WaveformReader();
  reader.take(text);
  return reader.finish();
}
