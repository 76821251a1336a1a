// Writes the page's one script: web/page.js and the modules it imports, each in a function of
// its own in the order the browser would run them, followed by emscripten's loader. A first
// visit then asks for one script instead of one for each module and then the loader, and the
// program's module is not kept waiting behind them on the browser's few connections. The
// sources stay modules (the Node.js tests import them as they are); this reads only the plain
// forms they use, and stops the build on any other, rather than guess at it:
//   import { a, b } from './x.js';   import './x.js';
//   export const|function|class|async function Name
//   node web/bundle.mjs ENTRY.js LOADER.js OUT.js
import fs from 'node:fs';
import path from 'node:path';

const [entry, loader, out] = process.argv.slice(2);
if (!entry || !loader || !out) {
  console.error('usage: node bundle.mjs ENTRY.js LOADER.js OUT.js');
  process.exit(2);
}

function Fail(file, what) {
  console.error(`${path.relative(process.cwd(), file)}: ${what}`);
  process.exit(1);
}

const kImport = /^import\s*(?:\{([^}]*)\}\s*from\s*)?'([^']+)';[ \t]*$/gm;
const kExport = /^export\s+(?:const|function|class|async\s+function)\s+([A-Za-z_$][\w$]*)/gm;

// One module: its imports (file, names), its exports and its text without either keyword.
function Read(file) {
  let text = fs.readFileSync(file, 'utf8');
  const imports = [];
  text = text.replace(kImport, (_, names, from) => {
    const named = (names || '').split(',').map((n) => n.trim()).filter(Boolean);
    for (const n of named) {
      if (!/^[A-Za-z_$][\w$]*$/.test(n)) Fail(file, `an import this does not read: ${n}`);
    }
    imports.push({ file: path.resolve(path.dirname(file), from), names: named });
    // Kept as a line of its own, so that the script's lines follow the module's.
    return named.length ? `const { ${named.join(', ')} } = ${Name(imports.at(-1).file)};` : '';
  });
  const exports = [...text.matchAll(kExport)].map((m) => m[1]);
  text = text.replace(/^export\s+(?=const|function|class|async\s+function)/gm, '');
  const left = text.match(/^\s*(import|export)\b.*$/m);
  if (left) Fail(file, `a form this does not read: ${left[0].trim()}`);
  if (/\bimport\s*(\(|\.meta)/.test(text)) Fail(file, 'a dynamic import or import.meta, which a script has not');
  return { file, imports, exports, text };
}

function Name(file) {
  return 'module_' + path.basename(file, '.js').replace(/\W/g, '_');
}

// The modules in the order the browser runs them: each after what it imports, in the order it
// imports them.
const order = [];
const done = new Set();
function Visit(file, from) {
  if (done.has(file)) return;
  if (from.includes(file)) Fail(file, `imports itself through ${from.map((f) => path.basename(f)).join(' -> ')}`);
  if (!fs.existsSync(file)) Fail(from.at(-1) || file, `imports ${file}, which is not there`);
  const module = Read(file);
  for (const i of module.imports) {
    Visit(i.file, [...from, file]);
    const exported = order.find((m) => m.file === i.file).exports;
    for (const n of i.names) {
      if (!exported.includes(n)) Fail(file, `imports ${n}, which ${path.basename(i.file)} does not export`);
    }
  }
  done.add(file);
  order.push(module);
}
Visit(path.resolve(entry), []);

const names = new Set(order.map((m) => Name(m.file)));
if (names.size !== order.length) Fail(entry, 'two modules of the same name in different folders');

let script = '// The page\'s modules (web/*.js), each in its own function, then emscripten\'s loader.\n(() => {\n';
for (const m of order) {
  script += `// ${path.basename(m.file)}\nconst ${Name(m.file)} = (() => {\n'use strict';\n${m.text.replace(/\n*$/, '\n')}` +
            `return { ${m.exports.join(', ')} };\n})();\n`;
}
script += '})();\n' + fs.readFileSync(loader, 'utf8');
fs.mkdirSync(path.dirname(out), { recursive: true });
fs.writeFileSync(out + '.tmp', script);
fs.renameSync(out + '.tmp', out);
