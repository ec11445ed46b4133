// The page's reading of a finished run's waveform (tools/page/vcd_file.js and uart_frames.js), in
// Node without a browser: the radio line's bytes decoded from the TX wire's edges at 9600 8N1 in
// any time scale, the frames that are no byte told as framing errors with their reason, PA8 and
// the firmware's variables, a file read in pieces cut anywhere, and every file it cannot read
// refused with the reason. The waveforms are written here edge by edge, so that each row shows
// the line it is about.
//
//   node --test vcd_file_test.mjs
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { parseWaveform, WaveformReader } from '../../tools/page/vcd_file.js';

const NS_PER_BIT = 1e9 / 9600;
const HEADER = (scale) => [`$timescale ${scale} $end`, '$scope module board $end',
  '$var wire 1 ! USART2_TX $end', '$var wire 1 " PA8 $end', '$upscope $end',
  '$scope module firmware $end', '$var real 64 % gz $end', '$var real 64 & movFB $end', '$upscope $end',
  '$enddefinitions $end', '#0', '$dumpvars', '1!', 'z"', 'r0 %', 'r0 &', '$end'];

// A VCD of `changes` ([tick, text] pairs such as [100, '0!'], those of a tick in the order
// given) after the header, ending at `end`.
function vcd(changes, { scale = '100ns', end = null } = {}) {
  const lines = HEADER(scale);
  let last = 0;
  for (const [tick, text] of [...changes].sort((a, b) => a[0] - b[0])) {
    if (tick !== last) lines.push(`#${tick}`);
    last = tick;
    lines.push(text);
  }
  if (end !== null) lines.push(`#${end}`);
  return lines.join('\n') + '\n';
}

// The TX edges of a frame of `byte` whose start bit falls at `ns`, in ticks of `tickNs`: the
// start bit, the data LSB first, then `stop` (1, or 0 for a framing error).
function frame(ns, byte, tickNs, stop = 1) {
  const levels = [0, ...Array.from({ length: 8 }, (_, n) => (byte >> n) & 1), stop];
  const edges = levels.map((level, n) => [Math.round((ns + n * NS_PER_BIT) / tickNs), `${level}!`]);
  if (stop === 0) edges.push([Math.round((ns + 10 * NS_PER_BIT) / tickNs), '1!']);
  return edges;
}

const kinds = (events, ...wanted) => events.filter((event) => wanted.includes(event.event));

describe('the radio line decoded from a waveform', () => {
  const START = 1e6; // ns
  const rows = [
    { name: 'EveryBitOfEachByte', scale: '100ns', tickNs: 100, bytes: [0x00, 0xff, 0x55, 0xa5, 0x01, 0x80] },
    { name: 'TimeScaleWrittenApart', scale: '100 ns', tickNs: 100, bytes: [0x03, 0x04] },
    { name: 'TimeScaleOfAMicrosecond', scale: '1us', tickNs: 1000, bytes: [0x02, 0x7f] },
    { name: 'TimeScaleOfAPicosecond', scale: '1 ps', tickNs: 1e-3, bytes: [0x01, 0xfe] },
  ];
  for (const row of rows) {
    test(row.name, () => {
      // Back to back: each start bit right after the stop bit before it.
      const starts = row.bytes.map((_, n) => START + n * 10 * NS_PER_BIT);
      const changes = row.bytes.flatMap((byte, n) => frame(starts[n], byte, row.tickNs));
      const end = Math.round((START + 20 * NS_PER_BIT * (row.bytes.length + 1)) / row.tickNs);
      const events = parseWaveform(vcd(changes, { scale: row.scale, end }));
      const bytes = kinds(events, 'tx', 'framing');
      assert.deepEqual(bytes.map((event) => event.byte), row.bytes);
      bytes.forEach((event, n) => assert.ok(Math.abs(event.t - starts[n]) <= row.tickNs / 2, `byte ${n} at ${event.t} ns`));
      assert.deepEqual(kinds(events, 'end'), [{ event: 'end', t: end * row.tickNs }]);
    });
  }
});

describe('a frame that is no byte', () => {
  const rows = [
    { name: 'StopBitLow', changes: frame(1e6, 0x41, 100, 0), want: [{ event: 'framing', t: 1e6, byte: 0x41, error: 'the stop bit is low' }] },
    { name: 'CutByTheEndOfTheFile', changes: frame(1e6, 0x41, 100).slice(0, 5), end: 10_000 + 5 * 1042,
      want: [{ event: 'framing', t: 1e6, byte: 0x01, error: 'cut off by the end of the file' }] },
    { name: 'LineUndrivenWithinAFrame', changes: [[10_000, '0!'], [11_042, '1!'], [12_084, 'z!'], [30_000, '1!']],
      want: [{ event: 'framing', t: 1e6, byte: 0x01, error: 'the line is not driven' }] },
    { name: 'AGlitchShorterThanHalfABitStartsNone', changes: [[10_000, '0!'], [10_400, '1!']], want: [] },
    { name: 'AFallFromAnUndrivenLineStartsNone', changes: [[5000, 'z!'], [10_000, '0!'], [30_000, '1!']], want: [] },
  ];
  for (const row of rows) {
    test(row.name, () => {
      const events = parseWaveform(vcd(row.changes, { end: row.end ?? 40_000 }));
      assert.deepEqual(kinds(events, 'tx', 'framing'), row.want);
    });
  }

  test('the next frame after a framing error is read', () => {
    const changes = [...frame(1e6, 0x10, 100, 0), ...frame(1e6 + 12 * NS_PER_BIT, 0x04, 100)];
    const events = parseWaveform(vcd(changes, { end: 60_000 }));
    assert.deepEqual(kinds(events, 'tx', 'framing').map((event) => [event.event, event.byte]), [['framing', 0x10], ['tx', 0x04]]);
  });
});

describe('what else the waveform shows', () => {
  test('PA8 at each edge after it is first driven', () => {
    const events = parseWaveform(vcd([[2533, '1"'], [50_522_511, '0"']], { end: 60_000_000 }));
    assert.deepEqual(kinds(events, 'pa8'), [{ event: 'pa8', t: 253_300, level: 1 }, { event: 'pa8', t: 5_052_251_100, level: 0 }]);
  });

  test('the variables at each start bit, as they stand once its time has passed', () => {
    const changes = [[5000, 'r12.5 %'], ...frame(1e6, 0x01, 100), [10_000, 'r-40 &'], [20_000, 'r7 %']];
    const events = parseWaveform(vcd(changes, { end: 40_000 }));
    assert.deepEqual(kinds(events, 'variables'), [{ event: 'variables', t: 1e6, gz: 12.5, movFB: -40 }]);
  });

  test('comments among the changes are skipped', () => {
    const changes = [[9000, '$comment the line goes quiet $end'], ...frame(1e6, 0x02, 100)];
    assert.deepEqual(kinds(parseWaveform(vcd(changes, { end: 40_000 })), 'tx').map((event) => event.byte), [0x02]);
  });
});

test('a waveform read in pieces cut anywhere gives the same events as the whole', () => {
  const text = vcd([[2533, '1"'], [3000, 'r1.5 %'], ...frame(1e6, 0x03, 100), ...frame(2e6, 0x04, 100, 0)], { end: 40_000 });
  const whole = parseWaveform(text);
  for (const size of [1, 2, 3, 7, 64]) {
    const reader = new WaveformReader();
    for (let at = 0; at < text.length; at += size) reader.take(text.slice(at, at + size));
    assert.deepEqual(reader.finish(), whole, `pieces of ${size}`);
  }
});

describe('a file that cannot be read says why', () => {
  const body = ['#0', '1!', '#10', '0!'];
  const header = (...lines) => [...lines, '$enddefinitions $end'];
  const TX = '$var wire 1 ! USART2_TX $end';
  const SCALE = '$timescale 100ns $end';
  const rows = [
    { name: 'AnEventLog', lines: ['time_ns,signal,value', '0,pa8,1'], why: "not a waveform (VCD): 'time_ns,signal,value' where a $ keyword belongs" },
    { name: 'HeaderNeverEnds', lines: [SCALE, TX], why: 'not a whole waveform (VCD): its header does not end ($enddefinitions)' },
    { name: 'Empty', lines: [], why: 'not a whole waveform (VCD): its header does not end ($enddefinitions)' },
    { name: 'NoTimeScale', lines: header(TX), why: 'the waveform has no $timescale' },
    { name: 'TimeScaleOfThree', lines: header('$timescale 3 ns $end', TX), why: "the time scale is not 1, 10 or 100 s, ms, us, ns, ps or fs: '3ns'" },
    { name: 'NoTxWire', lines: header(SCALE, '$var wire 1 " PA8 $end'), why: 'the waveform has no USART2_TX wire: not a trace of this board' },
    { name: 'UnknownKeyword', lines: [SCALE, '$frobnicate $end'], why: "not a waveform (VCD): unknown keyword '$frobnicate'" },
    { name: 'VarCut', lines: header(SCALE, '$var wire 1 ! $end'), why: "a $var without kind, width, identifier and name: 'wire 1 !'" },
    { name: 'TimeGoesBack', lines: [...header(SCALE, TX), ...body, '#5'], why: 'the time goes back, from #10 to #5' },
    { name: 'NotATime', lines: [...header(SCALE, TX), '#12a'], why: "not a time: '#12a'" },
    { name: 'UndeclaredIdentifier', lines: [...header(SCALE, TX), ...body, '1?'], why: "a value for an identifier never declared: '?'" },
    { name: 'NotAValueChange', lines: [...header(SCALE, TX), ...body, 'hello'], why: "not a value change: 'hello'" },
  ];
  for (const row of rows) {
    test(row.name, () => assert.throws(() => parseWaveform(row.lines.join('\n')), { message: row.why }));
  }
});
