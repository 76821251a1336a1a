// web/bundle.mjs, which makes the page's modules one script, against Node.js's own modules: the
// same modules, run as modules and run as the one script, must run in the same order and give
// the same values, the loader after them all; and each form the bundle does not read (or a
// module graph it cannot make one script of) must stop it, naming the module.
//   node bundle_test.mjs SOURCE_DIR
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import vm from 'node:vm';

const root = process.argv[2];
if (!root) {
  console.error('usage: bundle_test.mjs SOURCE_DIR');
  process.exit(2);
}
const bundler = path.join(root, 'web/bundle.mjs');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'quafflin-bundle-'));
let failures = 0;
function Fail(message) {
  console.log('FAIL: ' + message);
  ++failures;
}

function Write(dir, files) {
  fs.mkdirSync(dir, { recursive: true });
  for (const [name, text] of Object.entries(files)) fs.writeFileSync(path.join(dir, name), text);
}

function Bundle(dir) {
  const out = path.join(dir, 'out.js');
  fs.writeFileSync(path.join(dir, 'loader.js'), 'globalThis.ran.push("loader:" + typeof globalThis.seen);\n');
  const run = spawnSync(process.execPath, [bundler, path.join(dir, 'main.js'), path.join(dir, 'loader.js'), out],
                        { encoding: 'utf8' });
  return { status: run.status, stderr: run.stderr, out };
}

// A graph with shared imports, a side-effect import, each export form, a function that reads a
// binding of another module when it is called, and a state object shared by two importers.
const kGraph = {
  'main.js': `import { Twice, kBase } from './b.js';
import './c.js';
import { state, Counter } from './d.js';
globalThis.ran.push('main');
state.count += 1;
globalThis.seen = { twice: Twice(kBase), count: state.count, counter: new Counter().Next(), awaited: null };
`,
  'b.js': `import { state } from './d.js';
import {
  Sum,
} from './e.js';
export const kBase = 20;
export function Twice(n) { return Sum(n, n) + state.count * 0; }
globalThis.ran.push('b');
`,
  'c.js': `import { state } from './d.js';
import { Later } from './e.js';
state.count += 10;
export async function Wait() { return Later(); }
globalThis.ran.push('c');
`,
  'd.js': `export const state = { count: 0 };
export class Counter { constructor() { this.n = state.count; } Next() { return this.n + 1; } }
globalThis.ran.push('d');
`,
  'e.js': `// import { Nothing } from './nowhere.js'; is a comment, not an import.
export function Sum(a, b) { return a + b; }
export const Later = () => 'later';
globalThis.ran.push('e');
`,
};

async function SameAsModules() {
  const dir = path.join(work, 'graph');
  Write(dir, kGraph);
  globalThis.ran = [];
  await import(pathToFileURL(path.join(dir, 'main.js')).href);
  const want = { ran: globalThis.ran.slice(), seen: globalThis.seen };
  const { status, stderr, out } = Bundle(dir);
  if (status !== 0) {
    Fail(`the graph was not made one script: ${stderr}`);
    return;
  }
  const context = vm.createContext({ ran: [] });
  try {
    vm.runInContext(fs.readFileSync(out, 'utf8'), context, { filename: out });
  } catch (e) {
    Fail(`the one script stopped: ${e}`);
    return;
  }
  const got = JSON.parse(JSON.stringify({ ran: context.ran, seen: context.seen }));
  const wanted = { ran: [...want.ran, 'loader:object'], seen: want.seen };
  if (JSON.stringify(got) !== JSON.stringify(wanted)) {
    Fail(`the one script ran ${JSON.stringify(got)}, the modules ${JSON.stringify(wanted)}`);
  } else {
    console.log(`one script as the modules: ${got.ran.join(', ')}`);
  }
  // Nothing of the modules is left in the loader's scope.
  if ('Twice' in context || 'state' in context) Fail('a module\'s name reached the loader\'s scope');
}

// Each case: the files beside a plain main.js, and what the bundle's refusal must name.
const kRefused = [
  ['a default export', { 'main.js': 'export default 1;\n' }, 'main.js'],
  ['a namespace import', { 'main.js': "import * as e from './e.js';\n", 'e.js': 'export const a = 1;\n' }, 'main.js'],
  ['a renamed import', { 'main.js': "import { a as b } from './e.js';\n", 'e.js': 'export const a = 1;\n' }, 'main.js'],
  ['an export list', { 'main.js': 'const a = 1;\nexport { a };\n' }, 'main.js'],
  ['an exported let', { 'main.js': 'export let a = 1;\n' }, 'main.js'],
  ['a dynamic import', { 'main.js': "const e = import('./e.js');\n", 'e.js': '' }, 'main.js'],
  ['import.meta', { 'main.js': 'const here = import.meta.url;\n' }, 'main.js'],
  ['a name not exported', { 'main.js': "import { b } from './e.js';\n", 'e.js': 'export const a = 1;\n' }, 'main.js'],
  ['a module not there', { 'main.js': "import './gone.js';\n" }, 'main.js'],
  ['a cycle', { 'main.js': "import './e.js';\n", 'e.js': "import './f.js';\n", 'f.js': "import './e.js';\n" }, 'e.js'],
];

function Refusals() {
  kRefused.forEach(([what, files, named], i) => {
    const dir = path.join(work, `refused-${i}`);
    Write(dir, files);
    const { status, stderr, out } = Bundle(dir);
    if (status === 0) Fail(`${what}: made into a script`);
    else if (!stderr.includes(named)) Fail(`${what}: the refusal does not name ${named}: ${stderr.trim()}`);
    if (fs.existsSync(out)) Fail(`${what}: a script was written all the same`);
  });
  console.log(`${kRefused.length} forms refused`);
}

await SameAsModules();
Refusals();
fs.rmSync(work, { recursive: true, force: true });
if (failures === 0) console.log('PASS');
process.exit(failures ? 1 : 0);
