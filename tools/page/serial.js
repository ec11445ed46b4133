// The serial monitor: the radio line's bytes with their times, the runs of equal codes (start,
// byte, code, count), and the period between bytes as measured from their times.
import { commandName, hex, seconds } from './commands.js';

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
    if (event.event !== 'tx') return;
    this.count += 1;
    this.bytes.push(`${seconds(event.t).padStart(16)}  ${hex(event.byte)}  ${commandName(event.byte)}`);
    if (this.bytes.length > SHOWN) this.bytes.shift();
    const run = this.runs[this.runs.length - 1];
    if (run && run.byte === event.byte) run.count += 1;
    else {
      this.runs.push({ start: event.t, byte: event.byte, count: 1 });
      if (this.runs.length > SHOWN) this.runs.shift();
    }
    this.times.push(event.t);
    if (this.times.length > PERIODS + 1) this.times.shift();
    this.dirty = true;
  }

  show() {
    if (!this.dirty) return;
    this.dirty = false;
    this.bytesPane.textContent = this.bytes.join('\n');
    this.bytesPane.scrollTop = this.bytesPane.scrollHeight;
    this.runsPane.textContent = this.runs
      .map((run) => `${seconds(run.start).padStart(16)}  ${hex(run.byte)}  ${commandName(run.byte).padEnd(13)} ${run.count}`)
      .join('\n');
    this.runsPane.scrollTop = this.runsPane.scrollHeight;
    const spans = this.times.slice(1).map((t, n) => t - this.times[n]);
    const mean = spans.length ? spans.reduce((a, b) => a + b, 0) / spans.length / 1e6 : NaN;
    const last = spans.length ? spans[spans.length - 1] / 1e6 : NaN;
    this.statsPane.textContent = `${this.count} bytes · period ${Number.isNaN(mean) ? '–' : mean.toFixed(3)} ms mean over the last ${spans.length}, last ${Number.isNaN(last) ? '–' : last.toFixed(3)} ms`;
  }
}
