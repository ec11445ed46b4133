// The radio line's command codes by name, as the firmware sends them, and as the tools name them
// (a byte that is none is "unknown").
import { COMMANDS } from './command_codes.js';

export function isCommand(byte) {
  return byte < COMMANDS.length;
}

export function commandName(byte) {
  return COMMANDS[byte] ?? 'unknown';
}

export function hex(byte) {
  return '0x' + byte.toString(16).padStart(2, '0');
}

export function seconds(ns) {
  return (ns / 1e9).toFixed(6) + ' s';
}
