// What a run's events say, kept as the plots' series (times in seconds): the rates and the
// mapping state from `variables`, the bytes from `tx`, PA8 from `pa8`, the rest band from `band`,
// and how many frames of the radio line were no byte (`framing`, from a waveform).
const KEPT = 200000; // points per series, the newest

function push(series, values) {
  values.forEach((value, n) => series[n].push(value));
  if (series[0].length > KEPT) {
    for (const column of series) column.splice(0, column.length - KEPT);
  }
}

export class RunData {
  constructor() {
    this.clear();
  }

  clear() {
    this.rates = [[], [], [], []]; // t, gx, gy, gz
    this.mov = [[], [], []]; // t, movFB, movLR
    this.bytes = [[], []]; // t, byte
    this.pa8 = [[], []]; // t, level
    this.band = null;
    this.byteCount = 0;
    this.framingErrors = 0;
    this.end = 0; // the latest time seen, s
    this.version = 0; // counts the changes
  }

  // Takes one event; true when it changed a series.
  take(event) {
    const t = event.t / 1e9;
    switch (event.event) {
      case 'variables':
        push(this.rates, [t, event.gx, event.gy, event.gz]);
        push(this.mov, [t, event.movFB, event.movLR]);
        break;
      case 'tx':
        push(this.bytes, [t, event.byte]);
        this.byteCount += 1;
        break;
      case 'framing':
        this.framingErrors += 1;
        break;
      case 'pa8':
        push(this.pa8, [t, event.level]);
        break;
      case 'band':
        this.band = event;
        break;
      case 'time':
      case 'end':
        break;
      default:
        return false;
    }
    this.end = Math.max(this.end, t);
    this.version += 1;
    return true;
  }
}
