// The radio line's command codes, by byte, as the firmware sends them.
const COMMANDS = ['MOV_NEUTRAL', 'MOV_FB_PLUS', 'MOV_LR_MINUS', 'MOV_LR_PLUS', 'MOV_FB_MINUS'];

export function commandName(byte) {
  return COMMANDS[byte] ?? 'not a command';
}

export function hex(byte) {
  return '0x' + byte.toString(16).padStart(2, '0');
}

export function seconds(ns) {
  return (ns / 1e9).toFixed(6) + ' s';
}
