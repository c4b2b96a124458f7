'use strict';
// Writes docs/API.md and index.d.ts from docs/api-table.js, with method names
// and order from the module's method order lists (the driver's methodOrder())
// and event Types checked against the module's sources.
//
//   node scripts/gen-api.js           write both files
//   node scripts/gen-api.js --check   fail when either is out of date
const fs = require('fs');
const path = require('path');

const root = path.join(__dirname, '..');
const table = require('../docs/api-table.js');

// The method order lists of both classes, as the module defines them.
function methodOrder() {
  const buildDir = path.resolve(root, process.env.PMRTC_BUILD_DIR || 'build', 'Release');
  return require(path.join(buildDir, 'pmrtc_driver.node')).methodOrder();
}

function sourceFiles(dir) {
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((e) => {
    const p = path.join(dir, e.name);
    if (e.isDirectory()) return sourceFiles(p);
    return /\.(cpp|h)$/.test(e.name) ? [p] : [];
  });
}

// Every event Type the module can deliver: the texts given as a Type (whole
// string literals "onX" / "OnX"), and the names of listener operations that
// hand their own __func__ to an event builder (anything but the post and the
// log lines).
function eventTypes(projDir = path.join(root, 'proj')) {
  const types = new Set();
  for (const file of sourceFiles(projDir)) {
    const src = fs.readFileSync(file, 'utf8');
    for (const m of src.matchAll(/"([oO]n[A-Z][A-Za-z]*)"/g)) types.add(m[1]);
    const defs = [...src.matchAll(/^\S.*\b\w+::(on[A-Z]\w*)\(/gm)];
    defs.forEach((d, i) => {
      const body = src.slice(d.index, i + 1 < defs.length ? defs[i + 1].index : src.length);
      const calls = [...body.matchAll(/(\w+)\s*\((?:[^()]|\([^()]*\))*?\b__func__\b/g)].map((m) => m[1]);
      const builds = calls.some((c) => !/^(postEvent|OM_LOG\w*|Printf|METHOD_\w*)$/.test(c));
      if (builds || /\bROOM_EVENT\(/.test(body)) types.add(d[1]);
    });
  }
  return types;
}

// The argument kinds of every method built on the method shape, from its row:
// {pmRTCVideo: {name: [kind, ...]}, pmRTCRoom: {...}}.
function rowKinds(projDir = path.join(root, 'proj')) {
  const out = { pmRTCVideo: {}, pmRTCRoom: {} };
  const split = (list) => {
    const kinds = [];
    let depth = 0;
    let cur = '';
    for (const ch of list) {
      if (ch === ',' && depth === 0) {
        kinds.push(cur.trim());
        cur = '';
        continue;
      }
      if (ch === '<') depth++;
      if (ch === '>') depth--;
      cur += ch;
    }
    if (cur.trim()) kinds.push(cur.trim());
    return kinds.map((k) => k.replace(/^methodarg::/, ''));
  };
  for (const file of sourceFiles(projDir)) {
    const src = fs.readFileSync(file, 'utf8');
    const heads = [
      ...[...src.matchAll(/^ENGINE_METHOD\((\w+)\)\s*\{/gm)].map((m) => ['pmRTCVideo', m]),
      ...[...src.matchAll(/^ROOM_METHOD\((\w+)\)\s*\{/gm)].map((m) => ['pmRTCRoom', m]),
      ...[...src.matchAll(/^Napi::Value TavroRTCVideo::(\w+)\(const Napi::CallbackInfo& info\)\s*\{/gm)].map((m) => ['pmRTCVideo', m]),
      ...[...src.matchAll(/^Napi::Value TavroRTCRoom::(\w+)\(const Napi::CallbackInfo& info\)\s*\{/gm)].map((m) => ['pmRTCRoom', m]),
    ];
    for (const [cls, m] of heads) {
      // The body up to its closing brace.
      let depth = 1;
      let end = m.index + m[0].length;
      while (end < src.length && depth > 0) {
        if (src[end] === '{') depth++;
        if (src[end] === '}') depth--;
        end++;
      }
      const body = src.slice(m.index + m[0].length, end);
      const shape = /\b(?:control|controlOn|shaped|shapedOn)<((?:[^<>]|<[^<>]*>)*)>\(/.exec(body);
      if (shape) out[cls][m[1]] = split(shape[1]);
    }
  }
  return out;
}

// What a row's kind says of the documented type: a test on its argument, or
// null for a kind of the method's own.
function kindMatches(kind, type) {
  type = baseType(type);
  const untested = /^Untested<(.*)>$/.exec(kind);
  if (untested) return kindMatches(untested[1], type);
  if (kind === 'Text') return type === 'string';
  if (['Int32', 'Uint32', 'Int64', 'Number', 'Float'].includes(kind)) return type === 'number';
  if (kind === 'Bool') return type === 'boolean';
  if (kind === 'Bytes') return type === 'TypedArray';
  if (kind === 'Array') return type.endsWith('[]');
  if (kind === 'Object' || /^Record<.*>$/.test(kind)) return Boolean(table.shapes[type]);
  return null;
}

// Payload conversions: the TypeScript type and the words of the reference.
const payloadKinds = {
  s32: ['number', 'signed number'],
  u32: ['number', 'unsigned number'],
  s64: ['number', '64-bit signed number'],
  u64: ['number', '64-bit unsigned number'],
  f32: ['number', 'float'],
  f64: ['number', 'double'],
  num: ['number', 'number'],
  str: ['string', 'string'],
  bytes: ['string', 'string of every byte'],
  bool: ['boolean', 'boolean'],
  Buffer: ['Uint8Array', 'Buffer'],
};
const argKinds = {
  string: 'string',
  number: 'number',
  boolean: 'boolean',
  TypedArray: 'TypedArray',
  unknown: 'unknown',
};

const isFunctionType = (t) => t.includes('=>');

// A number of a code set is written KIND:SET (u32:ConnectionState, number:MediaStreamType).
const codeOf = (t) => (isFunctionType(t) ? null : t.split(':')[1] || null);
const baseType = (t) => (isFunctionType(t) ? t : t.split(':')[0]);
const codeLink = (name) => `[${name}](#code-${name.toLowerCase()})`;

function tsType(type, problems) {
  if (isFunctionType(type)) return type;
  const code = codeOf(type);
  if (code) {
    if (!table.codes[code]) problems.push(`unknown code set ${code}`);
    return code;
  }
  if (type.endsWith('[]')) return `${tsType(type.slice(0, -2), problems)}[]`;
  if (payloadKinds[type]) return payloadKinds[type][0];
  if (argKinds[type]) return argKinds[type];
  if (table.shapes[type]) return type;
  problems.push(`unknown type ${type}`);
  return 'unknown';
}

// An argument's or answer's type as the reference writes it.
function mdArgType(type) {
  if (isFunctionType(type)) return 'function';
  if (codeOf(type)) return `${mdArgType(baseType(type))}, ${codeLink(codeOf(type))}`;
  if (type.endsWith('[]')) return `array of ${mdArgType(type.slice(0, -2))}`;
  if (table.shapes[type]) return `[${type}](#shape-${type.toLowerCase()})`;
  if (payloadKinds[type]) return payloadKinds[type][1];
  return type === 'TypedArray' ? 'typed array' : type;
}

const keyName = (k) => (/^[A-Za-z_]\w*$/.test(k) ? k : JSON.stringify(k));
const mdKey = (k) => '`' + k.replace(/\u00a0/g, '') + '`' + (k.includes('\u00a0') ? ' followed by U+00A0 (a no-break space)' : '');
// A key marked optional (its fourth element) may be left out.
const isOptional = (key) => key[3] === 'optional';
// A declared key, with a comment showing a no-break space in its name.
function tsKey(key, problems, indent) {
  const [k, type] = key;
  const out = [];
  if (k.includes('\u00a0')) {
    out.push(`${indent}/** The key is "${k.replace(/\u00a0/g, '')}" followed by U+00A0 (a no-break space): ['${k.replace(/\u00a0/g, '\\u00a0')}']. */`);
  }
  out.push(`${indent}${keyName(k)}${isOptional(key) ? '?' : ''}: ${tsType(type, problems)};`);
  return out;
}

// A payload key as the reference writes it, shapes expanded in place.
function mdPayloadKey([key, type, note]) {
  return `${mdKey(key)}: ${mdPayloadType(type)}${note ? ` (${note})` : ''}`;
}
function mdPayloadType(type) {
  if (codeOf(type)) return `${mdPayloadType(baseType(type))}, ${codeLink(codeOf(type))}`;
  if (type.endsWith('[]')) return `array of ${mdPayloadType(type.slice(0, -2))}`;
  const shape = table.shapes[type];
  if (shape) return `{${shape.map(mdPayloadKey).join(', ')}}`;
  return payloadKinds[type] ? payloadKinds[type][1] : type;
}

// An argument with the keys of an object (or of the objects of an array) below it.
function mdArgLines(arg, indent) {
  const [name, type] = arg;
  const note = [isOptional(arg) ? 'optional' : '', arg[2] || ''].filter(Boolean).join('; ');
  const element = type.endsWith('[]') ? type.slice(0, -2) : type;
  const shape = table.shapes[element];
  const word = shape ? (element === type ? 'object' : 'array of objects') : mdArgType(type);
  const lines = [`${indent}- \`${name}\`: ${word}${note ? ` (${note})` : ''}${shape ? ', keys read in this order:' : ''}`];
  if (shape) for (const key of shape) lines.push(...mdArgLines(key, `${indent}  `));
  return lines;
}

const signature = (name, args) => `${name}(${args.map((a) => a[0]).join(', ')})`;

function tsParams(args, problems) {
  return args.map(([name, type]) => `${name}: ${tsType(type, problems)}`).join(', ');
}

// The groups of a class with their methods in the class's order.
function orderedGroups(groups, order, cls, problems) {
  const position = new Map(order.map((n, i) => [n, i]));
  const owner = new Map();
  for (const g of groups) {
    for (const name of Object.keys(g.methods)) {
      if (!position.has(name)) problems.push(`${cls}.${name} is documented but not in the method order`);
      owner.set(name, g);
    }
  }
  for (const name of order) {
    if (!owner.has(name)) problems.push(`${cls}.${name} has no row in docs/api-table.js`);
  }
  return groups
    .map((g) => ({
      ...g,
      names: Object.keys(g.methods)
        .filter((n) => position.has(n))
        .sort((a, b) => position.get(a) - position.get(b)),
    }))
    .filter((g) => g.names.length > 0)
    .sort((a, b) => position.get(a.names[0]) - position.get(b.names[0]));
}

const slug = (s) => s.toLowerCase().replace(/[^a-z0-9]+/g, '-').replace(/^-|-$/g, '');

function checkEvents(names, known, where, problems) {
  for (const e of names || []) {
    const type = e.split(' ')[0];
    if (!known.has(type)) problems.push(`${where} leads to unknown event ${type}`);
  }
}

function mdMethod(cls, name, row, known, problems) {
  const lines = [`<a id="${cls}-${name.toLowerCase()}"></a>`, `#### \`${signature(name, row.args)}\``, ''];
  if (row.args.length === 0) {
    lines.push('- Arguments: none.');
  } else {
    lines.push('- Arguments:');
    for (const a of row.args) lines.push(...mdArgLines(a, '  '));
  }
  const answerShapes = (row.returns.match(/\w+/g) || []).filter((w) => table.shapes[w]);
  const keys = answerShapes.map((w) => `: ${table.shapes[w].map((k) => mdKey(k[0])).join(', ')} ([${w}](#shape-${w.toLowerCase()}))`);
  lines.push(`- Answer: ${row.answer}${keys.join('')}.`);
  if (row.refusal !== 'none') lines.push(`- Refused: ${row.refusal}.`);
  checkEvents(row.events, known, `${cls}.${name}`, problems);
  const absent = table.notFromStandIn[`${cls}.${name}`] || [];
  for (const t of absent) {
    if (!(row.events || []).some((e) => e.split(' ')[0] === t)) problems.push(`${cls}.${name} does not lead to ${t}, which is marked as not produced`);
  }
  if (row.events && row.events.length) {
    const link = (e) => e.replace(/^(\w+)/, (t) => `[\`${t}\`](#event-${t.toLowerCase()})`);
    const mark = (e) => (absent.includes(e.split(' ')[0]) ? ' (not produced by this build\'s stand-in)' : '');
    lines.push(`- Leads to: ${row.events.map((e) => link(e) + mark(e)).join(', ')}.`);
  }
  if (row.note) lines.push(`- ${row.note}`);
  lines.push('');
  return lines;
}

function mdClass(cls, ctor, groups, order, known, problems) {
  const out = [`## ${cls}`, '', ...ctor, '', '### Methods in the class\'s order', '', '| # | Method | Concern |', '|---|---|---|'];
  const owner = new Map(groups.flatMap((g) => g.names.map((n) => [n, g])));
  order.forEach((n, i) => {
    const g = owner.get(n);
    const concern = g ? `[${g.title}](#${cls}-${slug(g.title)})` : 'not documented';
    out.push(`| ${i + 1} | [\`${n}\`](#${cls}-${n.toLowerCase()}) | ${concern} |`);
  });
  out.push('');
  for (const g of groups) {
    out.push(`<a id="${cls}-${slug(g.title)}"></a>`, `### ${g.title}`, '');
    if (g.about) out.push(g.about, '');
    for (const n of g.names) out.push(...mdMethod(cls, n, g.methods[n], known, problems));
  }
  return out;
}

function mdEvents(title, groups) {
  const out = [`### ${title}`, ''];
  for (const g of groups) {
    out.push(`#### ${g.title}`, '', g.about, '', '| `Type` | `Object` keys, in order |', '|---|---|');
    let first = null;
    for (const [type, keys, note] of g.events) {
      // Events sharing one payload list it once.
      const same = first && first[1] === keys;
      if (!same) first = [type, keys];
      const payload = keys === null ? 'none: the event has no `Object` key' : keys.length === 0 ? '{} (an empty object)' : same ? `as \`${first[0]}\`` : keys.map(mdPayloadKey).join(', ');
      out.push(`| <a id="event-${type.toLowerCase()}"></a>\`${type}\` | ${payload}${note ? `. ${note[0].toUpperCase()}${note.slice(1)}` : ''} |`);
    }
    out.push('');
  }
  return out;
}

function mdShapes() {
  const out = ['## Object shapes', '', 'Objects that methods read (keys in the order they are read) or answer, and the parts of event payloads (keys in the order they are set).', ''];
  for (const [name, keys] of Object.entries(table.shapes)) {
    out.push(`<a id="shape-${name.toLowerCase()}"></a>`, `### ${name}`, '', '| Key | Type | |', '|---|---|---|');
    for (const k of keys) {
      const [key, type, note] = k;
      const notes = [isOptional(k) ? 'optional' : '', note || ''].filter(Boolean).join('; ');
      out.push(`| ${mdKey(key)} | ${mdArgType(type)} | ${notes} |`);
    }
    out.push('');
  }
  return out;
}

// Where each code set is used: 'Shape.key', 'onEvent.key', 'pmRTCRoom.method(arg)'.
function codeUses() {
  const uses = {};
  const note = (type, where) => {
    const code = typeof type === 'string' ? codeOf(type) : null;
    if (code) (uses[code] = uses[code] || []).push(where);
  };
  for (const [name, keys] of Object.entries(table.shapes)) for (const [k, t] of keys) note(t, `${name}.${k}`);
  for (const g of [...table.videoEvents, ...table.roomEvents]) {
    for (const [type, keys] of g.events) for (const [k, t] of keys || []) note(t, `${type}.${k}`);
  }
  for (const [cls, groups] of [['pmRTCVideo', table.videoGroups], ['pmRTCRoom', table.roomGroups]]) {
    for (const g of groups) {
      for (const [m, row] of Object.entries(g.methods)) for (const [a, t] of row.args) note(t, `${cls}.${m}(${a})`);
    }
  }
  for (const [code, where] of Object.entries(table.codeAlso || {})) (uses[code] = uses[code] || []).push(...where);
  return uses;
}

function mdCodes(problems) {
  const uses = codeUses();
  const out = [
    '## Numeric codes',
    '',
    'Every set of numbers that an argument takes or an event carries, with the meaning of each value. index.d.ts declares each set as a union of these numbers under the same name. The SDK may report values outside a set; they arrive unchanged.',
    '',
    `These numbers are the SDK's own and pass through unchanged; this build defines no values for them: ${table.uncoded.map((w) => `\`${w}\``).join(', ')}.`,
    '',
  ];
  for (const [name, set] of Object.entries(table.codes)) {
    if (!uses[name]) problems.push(`code set ${name} is used nowhere`);
    const where = (uses[name] || []).map((w) => `\`${w}\``).join(', ');
    out.push(`<a id="code-${name.toLowerCase()}"></a>`, `### ${name}`, '', `${set.about} Used by ${where}.`, '', '| Value | Meaning |', '|---|---|');
    for (const [value, meaning] of set.values) out.push(`| ${value} | ${meaning} |`);
    out.push('');
  }
  return out;
}

const intro = `# pelmora_meeting_sdk API reference

<!-- Generated by scripts/gen-api.js from docs/api-table.js and the module's method order lists: edit those, then run \`npm run docs\`. -->

\`require('pelmora_meeting_sdk')\` gives \`pmRTCVideo\` (the engine), \`pmRTCRoom\` (a room) and four free functions. TypeScript declarations of all of them are in index.d.ts. What the simulated engine of this build does after each call is in the README's table of the stand-in.

## How every method behaves

- Methods run on the main thread and return at once; what the SDK does later arrives as events.
- A method first tests its SDK object (the engine for \`pmRTCVideo\`, the SDK room for \`pmRTCRoom\`; some also a sub-interface such as the audio mixing manager), then its arguments in order, each for presence and JavaScript type: a number never passes for a boolean, a numeric string never for a number; an object is any object or function, not null; a typed array is any typed array or Buffer, not a plain array, ArrayBuffer or DataView. A refused call calls nothing in the SDK and answers its refusal answer (-1 unless the method says otherwise).
- Numbers are converted as Int32 (fractions cut toward zero, values wrapped modulo 2^32, NaN 0), Uint32 (the same, unsigned: -1 is 4294967295) or float (rounded to single precision), as each argument says.
- Keys of object arguments are read without tests, in the order the shapes give. A key that is missing or cannot be converted counts as 0, false or "" and leaves a JavaScript exception pending; while it is pending every later key of the same call reads the same way. The method still calls the SDK with what it read, and then throws that exception instead of answering: **a failed key read throws after the SDK has been called**. The exception is an \`Error\` whose message (such as "A number was expected") names neither the key nor the method.
- Arrays read from JavaScript (encoder profiles, window ids, effect nodes, feedback options, forwarding destinations, layout regions) are refused above 10000 elements with the method's refusal answer.
- Answers are numbers unless a method says otherwise: 0, or the SDK's own int result where a method says so. Room sends answer the 64-bit message id as a number (except \`sendUserMessage\`, which answers 0); \`login\` and the four sends outside rooms answer the low 32 bits of the SDK's result as a signed number. Queries answer strings, numbers, booleans, arrays or objects, with an empty value when refused.
- Every method and event writes lines to the engine's log file, and lines of every level are written (error to verbose: nothing in the module lowers the level). Tokens, the encryption key, the speech recognition secrets and forwarding destinations never appear in it.

## Events

Engine events reach the callback given to \`createRTCVideo\`, room events the callback given to the room's constructor, as one argument: \`{Type, Object}\`, \`Type\` the event's name and \`Object\` the payload with the keys listed below, in that order. \`onLogout\` and \`onASRSuccess\` carry no \`Object\`; every room event carries one.

- Events are delivered on the main thread, one at a time between JavaScript calls, in the order the SDK reported them; the queue has no limit, so a slow callback makes frames pile up.
- A callback's result is ignored. An exception it throws is an uncaught exception: Node ends the process unless an \`uncaughtException\` handler is set; with one, later events still arrive.
- Events keep the process alive: once an engine has been created (or a room with a callback), the process does not end by itself. End it with \`process.exit()\` when the work is done.
- Numbers: signed and unsigned are 32-bit values (an unsigned value with the top bit set arrives as 2^31 or more); 64-bit values arrive as the nearest double; a null text from the SDK arrives as "". Binary messages (in rooms and outside them) and SEI messages keep every byte: their bytes are read as UTF-8 text of their full length, so a zero byte arrives as U+0000 rather than ending the string, and a byte sequence that is not UTF-8 arrives as U+FFFD.
- States, types, reasons and error codes are numbers of the sets listed under [Numeric codes](#numeric-codes).
- Events reported while \`destroyRTCVideo\` runs, or queued before a room's \`destroy\`, are still delivered after it has returned.
- Garbage collection of a \`pmRTCVideo\`, a \`pmRTCRoom\` or deleting a public-stream sink prints "TavroRTCVideo destructure", "TavroRTCRoom destructure" or "TavroRTCVideoSink destructure" on standard output.
`;

function render(order) {
  const problems = [];
  const eventGroups = [...table.videoEvents, ...table.roomEvents];
  const known = new Set(eventGroups.flatMap((g) => g.events.map((e) => e[0])));
  const video = orderedGroups(table.videoGroups, order.video, 'pmRTCVideo', problems);
  const room = orderedGroups(table.roomGroups, order.room, 'pmRTCRoom', problems);

  const md = [intro];
  md.push('## Free functions', '', '| Function | Answer | Refused |', '|---|---|---|');
  for (const [name, row] of Object.entries(table.freeFunctions)) {
    const args = row.args.map(([a, t, n]) => `\`${a}\`: ${mdArgType(t)}${n ? ` (${n})` : ''}`).join(', ');
    md.push(`| \`${signature(name, row.args)}\`${args ? ` ${args}` : ''} | ${row.answer} | ${row.refusal} |`);
  }
  md.push('');
  md.push(
    ...mdClass('pmRTCVideo', [
      '`new pmRTCVideo()` makes the process-wide engine object (the last one made is the one rooms use); it creates no SDK engine yet. Without `new` it throws a TypeError.',
    ], video, order.video, known, problems),
  );
  md.push(
    ...mdClass('pmRTCRoom', [
      '`new pmRTCRoom(roomId: string, callback: (event: RoomEvent) => void)` asks the engine for an SDK room and delivers the room\'s events to `callback`. With a bad argument, or before `createRTCVideo`, the object is still made but has no SDK room: every method then refuses (-1, `getRoomId` ""). Without `new` it throws a TypeError.',
    ], room, order.room, known, problems),
  );
  md.push('## Event Types', '');
  md.push(...mdEvents('Engine events (the createRTCVideo callback)', table.videoEvents));
  md.push(...mdEvents('Room events (the room\'s callback)', table.roomEvents));
  md.push(...mdShapes());
  md.push(...mdCodes(problems));

  const gathered = eventTypes();
  for (const t of gathered) if (!known.has(t)) problems.push(`event ${t} of the sources has no row in docs/api-table.js`);
  for (const t of known) if (!gathered.has(t)) problems.push(`event ${t} is documented but the sources do not deliver it`);

  // Declarations.
  const ts = [
    '// Generated by scripts/gen-api.js from docs/api-table.js; edit that, then run `npm run docs`.',
    '// Types of the pelmora_meeting_sdk module; docs/API.md describes every method and event.',
    '',
    'export type TypedArray =',
    '  | Int8Array | Uint8Array | Uint8ClampedArray | Int16Array | Uint16Array | Int32Array',
    '  | Uint32Array | Float32Array | Float64Array | BigInt64Array | BigUint64Array;',
    '',
  ];
  for (const [name, set] of Object.entries(table.codes)) {
    ts.push(`/** ${set.about} */`, `export type ${name} =`);
    for (const [value, meaning] of set.values) ts.push(`  /** ${meaning} */`, `  | ${value}`);
    ts[ts.length - 1] += ';';
    ts.push('');
  }
  for (const [name, [text, about]] of Object.entries(table.aliases)) {
    ts.push(`/** ${about} */`, `export type ${name} = ${text};`, '');
  }
  for (const [name, keys] of Object.entries(table.shapes)) {
    ts.push(`export interface ${name} {`);
    for (const key of keys) ts.push(...tsKey(key, problems, '  '));
    ts.push('}', '');
  }
  const union = (name, groups) => {
    ts.push(`export type ${name} =`);
    for (const g of groups) {
      for (const [type, keys] of g.events) {
        const payload = keys && keys.length ? `{ ${keys.map(([k, t]) => `${keyName(k)}: ${tsType(t, problems)}`).join('; ')} }` : 'Record<string, never>';
        ts.push(`  | { Type: '${type}'${keys === null ? '' : `; Object: ${payload}`} }`);
      }
    }
    ts[ts.length - 1] += ';';
    ts.push('');
  };
  union('VideoEvent', table.videoEvents);
  union('RoomEvent', table.roomEvents);
  ts.push("export type VideoEventType = VideoEvent['Type'];", "export type RoomEventType = RoomEvent['Type'];", '');
  // Declared in the class's order.
  const methods = (groups, names) => {
    const rows = new Map(groups.flatMap((g) => g.names.map((n) => [n, g.methods[n]])));
    for (const n of names.filter((m) => rows.has(m))) {
      ts.push(`  ${n}(${tsParams(rows.get(n).args, problems)}): ${rows.get(n).returns};`);
    }
  };
  ts.push('export declare class pmRTCVideo {', '  constructor();');
  methods(video, order.video);
  ts.push('}', '');
  ts.push('export declare class pmRTCRoom {', '  constructor(roomId: string, callback: (event: RoomEvent) => void);');
  methods(room, order.room);
  ts.push('}', '');
  for (const [name, row] of Object.entries(table.freeFunctions)) {
    ts.push(`export declare function ${name}(${tsParams(row.args, problems)}): ${row.returns};`);
  }
  return { md: md.join('\n').replace(/\n{3,}/g, '\n\n'), dts: ts.join('\n') + '\n', problems };
}

const outputs = { md: path.join(root, 'docs', 'API.md'), dts: path.join(root, 'index.d.ts') };

if (require.main === module) {
  const { md, dts, problems } = render(methodOrder());
  if (problems.length) {
    console.error(problems.join('\n'));
    process.exit(1);
  }
  if (process.argv.includes('--check')) {
    const stale = Object.entries({ md, dts }).filter(([k, text]) => fs.readFileSync(outputs[k], 'utf8') !== text);
    if (stale.length) {
      console.error(`out of date: ${stale.map(([k]) => path.relative(root, outputs[k])).join(', ')}; run npm run docs`);
      process.exit(1);
    }
  } else {
    fs.writeFileSync(outputs.md, md);
    fs.writeFileSync(outputs.dts, dts);
  }
}

module.exports = { render, methodOrder, eventTypes, rowKinds, kindMatches, outputs, codeOf, baseType, codeUses };
