// The serial monitor: the radio line's bytes with their times, the runs of equal codes (start,
// byte, code, count), and the period between bytes as measured from their times. A frame that was
// no byte (a framing error, from a waveform) shows in both panes with its reason and ends a run.
import { commandName, hex, isCommand, seconds } from './commands.js';

// A byte that is no command is flagged, as the tools' summary flags it.
const flag = (byte) => (isCommand(byte) ? '' : '  not a command');

const SHOWN = 400; // lines in each pane
const PERIODS = 100; // bytes the mean period is measured over

export class SerialMonitor {
  constructor(runsPane, bytesPane, statsPane) {
    this.runsPane = runsPane;
    this.bytesPane = bytesPane;
    this.statsPane = statsPane;
    this.clear();
  }

  clear() {
    this.bytes = [];
    this.runs = [];
    this.times = [];
    this.count = 0;
    this.dirty = true;
  }

  take(event) {
    if (event.event === 'tx') this.byte(event);
    else if (event.event === 'framing') this.framingError(event);
  }

  byte(event) {
    this.count += 1;
    this.line(event, commandName(event.byte) + flag(event.byte));
    const run = this.runs[this.runs.length - 1];
    if (run && run.byte === event.byte && !run.error) run.count += 1;
    else this.run({ start: event.t, byte: event.byte, count: 1 });
    this.times.push(event.t);
    if (this.times.length > PERIODS + 1) this.times.shift();
  }

  framingError(event) {
    const error = `framing error: ${event.error}`;
    this.line(event, error);
    this.run({ start: event.t, byte: event.byte, count: 1, error });
  }

  line(event, what) {
    this.bytes.push(`${seconds(event.t).padStart(16)}  ${hex(event.byte)}  ${what}`);
    if (this.bytes.length > SHOWN) this.bytes.shift();
    this.dirty = true;
  }

  run(run) {
    this.runs.push(run);
    if (this.runs.length > SHOWN) this.runs.shift();
  }

  show() {
    if (!this.dirty) return;
    this.dirty = false;
    this.bytesPane.textContent = this.bytes.join('\n');
    this.bytesPane.scrollTop = this.bytesPane.scrollHeight;
    this.runsPane.textContent = this.runs
      .map((run) => `${seconds(run.start).padStart(16)}  ${hex(run.byte)}  ${run.error ?? `${commandName(run.byte).padEnd(13)} ${run.count}${flag(run.byte)}`}`)
      .join('\n');
    this.runsPane.scrollTop = this.runsPane.scrollHeight;
    const spans = this.times.slice(1).map((t, n) => t - this.times[n]);
    const mean = spans.length ? spans.reduce((a, b) => a + b, 0) / spans.length / 1e6 : NaN;
    const last = spans.length ? spans[spans.length - 1] / 1e6 : NaN;
    this.statsPane.textContent = `${this.count} bytes · period ${Number.isNaN(mean) ? '–' : mean.toFixed(3)} ms mean over the last ${spans.length}, last ${Number.isNaN(last) ? '–' : last.toFixed(3)} ms`;
  }
}
