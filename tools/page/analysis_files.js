// A finished run's coverage and profile, picked from the person's disk with the sources the
// coverage names and read in the browser (never by the server), each told apart by how it
// begins: an lcov tracefile, a speedscope file, collapsed stacks; a source by its name.
import { parseLcov } from './coverage_file.js';
import { parseCollapsed, parseSpeedscope } from './profile_file.js';

const SOURCE = /\.(c|cc|cpp|h|hpp|s|S)$/;

// { coverage, profile, sources: Map(name → text) }; an Error names the file it could not read.
export async function readAnalysisFiles(files) {
  const found = { coverage: null, profile: null, sources: new Map() };
  for (const file of files) {
    const text = await file.text();
    const start = text.replace(/^\uFEFF/, '').trimStart();
    try {
      if (SOURCE.test(file.name)) found.sources.set(file.name, text);
      else if (start.startsWith('TN:') || start.startsWith('SF:')) found.coverage = parseLcov(text);
      else if (start.startsWith('{')) found.profile = parseSpeedscope(text);
      else found.profile = parseCollapsed(text);
    } catch (error) {
      throw new Error(`${file.name}: ${error.message}`);
    }
  }
  return found;
}
