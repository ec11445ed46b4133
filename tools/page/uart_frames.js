// The radio line's bytes from the edges of its TX wire, as a receiver at 9600 8N1 takes them: a
// fall while idle starts a frame, each bit is sampled in its middle (the start bit, eight data
// bits LSB first, the stop bit), and a frame whose start bit is gone by its middle is a glitch.
// A stop bit that is not high, a bit that is neither high nor low (an undriven line) and a frame
// that the end of the file cuts off are framing errors, told with their reason.
const DATA_BITS = 8;
const STOP_BIT = DATA_BITS + 1;

export class UartFrames {
  // `bitPeriod` in the file's time units; `take` is told each frame as
  // { start, byte } or { start, byte, error }.
  constructor(bitPeriod, take) {
    this.bitPeriod = bitPeriod;
    this.take = take;
    this.level = null; // 0, 1 or null (not driven, unknown)
    this.frame = null; // { start, bits: [] } while a frame is being sampled
  }

  // The line goes to `level` (0, 1 or null) at `time`; times never go back.
  change(time, level) {
    this.sampleBefore(time);
    if (this.frame === null && this.level === 1 && level === 0) this.frame = { start: time, bits: [] };
    this.level = level;
  }

  // The file ends at `time`: a frame still open is cut off.
  finish(time) {
    this.sampleBefore(time);
    if (this.frame) this.close('cut off by the end of the file');
  }

  // Where the frame's next bit is sampled: the middle of bit n (0 is the start bit).
  nextSample() {
    return this.frame.start + (this.frame.bits.length + 0.5) * this.bitPeriod;
  }

  // Takes every sample the open frame has before `time`, at the level in force.
  sampleBefore(time) {
    while (this.frame && this.nextSample() < time) this.sample();
  }

  sample() {
    const bits = this.frame.bits;
    bits.push(this.level);
    if (bits.length === 1 && this.level !== 0) {
      this.frame = null; // a glitch, not a start bit
    } else if (this.level !== 0 && this.level !== 1) {
      this.close('the line is not driven');
    } else if (bits.length === STOP_BIT + 1) {
      this.close(this.level === 1 ? null : 'the stop bit is low');
    }
  }

  // Hands the frame on, with the data bits it has, and waits for the next start.
  close(error) {
    const data = this.frame.bits.slice(1, STOP_BIT);
    const byte = data.reduce((sum, bit, n) => sum + (bit === 1 ? 1 << n : 0), 0);
    this.take(error ? { start: this.frame.start, byte, error } : { start: this.frame.start, byte });
    this.frame = null;
  }
}
