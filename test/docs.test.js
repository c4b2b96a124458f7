'use strict';
// docs/API.md and index.d.ts: generated from the table and current, naming every
// method of both order lists and every event Type the sources deliver; the
// declarations compile against a small application and declare every method.
const { test, after } = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const ts = require('typescript');

const {
  render, methodOrder, eventTypes, rowKinds, kindMatches, outputs, codeOf, baseType, codeUses,
} = require('../scripts/gen-api.js');
const table = require('../docs/api-table.js');

const root = path.join(__dirname, '..');
after(() => setTimeout(() => process.exit(0), 100));
const order = methodOrder();
const api = fs.readFileSync(outputs.md, 'utf8');

test('API.md and index.d.ts are what the generator writes, with no problem found', () => {
  const { md, dts, problems } = render(order);
  assert.deepStrictEqual(problems, []);
  assert.ok(md === api, 'docs/API.md is out of date: npm run docs');
  assert.ok(dts === fs.readFileSync(outputs.dts, 'utf8'), 'index.d.ts is out of date: npm run docs');
});

test('API.md describes every method of both order lists and every event Type', () => {
  assert.equal(order.video.length, 126);
  assert.equal(order.room.length, 36);
  for (const [cls, names] of [['pmRTCVideo', order.video], ['pmRTCRoom', order.room]]) {
    for (const n of names) assert.ok(api.includes(`<a id="${cls}-${n.toLowerCase()}"></a>\n#### \`${n}(`), `${cls}.${n}`);
  }
  const types = eventTypes();
  // Frames, a Type of its own and the capital O are among them.
  for (const t of ['onLocalVideoFrame', 'onASRError', 'OnRecordAudioFrame', 'onRangeAudioInfo']) {
    assert.ok(types.has(t), t);
  }
  assert.ok(!types.has('onRecordAudioFrame'));
  for (const t of types) assert.ok(api.includes(`<a id="event-${t.toLowerCase()}"></a>\`${t}\``), t);
  for (const n of Object.keys(require('../index.js'))) {
    assert.ok(api.includes(n.startsWith('pmRTC') ? `\n## ${n}\n` : `| \`${n}(`), n);
  }
});

test('the argument kinds of every method row agree with the documented arguments', () => {
  const documented = {
    pmRTCVideo: Object.assign({}, ...table.videoGroups.map((g) => g.methods)),
    pmRTCRoom: Object.assign({}, ...table.roomGroups.map((g) => g.methods)),
  };
  const kinds = rowKinds();
  // Every room method and most built controls stand on the method shape.
  assert.ok(Object.keys(kinds.pmRTCRoom).length >= 30);
  assert.ok(Object.keys(kinds.pmRTCVideo).length >= 25);
  for (const cls of Object.keys(kinds)) {
    for (const [name, row] of Object.entries(kinds[cls])) {
      // Arguments read without a test may be converted outside the row.
      const all = documented[cls][name].args;
      const tested = all.filter((a) => !/not tested/.test(a[2] || ''));
      const args = (row.length === all.length ? all : tested).map((a) => a[1]);
      assert.equal(row.length, args.length, `${cls}.${name}: ${row} against ${args}`);
      // Kinds of a method's own (lists, destinations) are not compared.
      row.forEach((k, i) => assert.notEqual(kindMatches(k, args[i]), false, `${cls}.${name} argument ${i}: ${k} against ${args[i]}`));
    }
  }
});

test('index.d.ts compiles with an application and declares every method in order', () => {
  const usage = path.join(__dirname, 'types', 'usage.ts');
  const program = ts.createProgram([usage], {
    strict: true,
    noEmit: true,
    target: ts.ScriptTarget.ES2020,
    module: ts.ModuleKind.CommonJS,
    types: [],
  });
  const diagnostics = ts.getPreEmitDiagnostics(program).map((d) => ts.flattenDiagnosticMessageText(d.messageText, '\n'));
  assert.deepStrictEqual(diagnostics, []);

  const file = program.getSourceFile(outputs.dts);
  const declared = {};
  const functions = [];
  ts.forEachChild(file, (node) => {
    if (ts.isClassDeclaration(node)) {
      declared[node.name.text] = node.members.filter(ts.isMethodDeclaration).map((m) => m.name.text);
    } else if (ts.isFunctionDeclaration(node)) {
      functions.push(node.name.text);
    }
  });
  assert.deepStrictEqual(declared.pmRTCVideo, order.video);
  assert.deepStrictEqual(declared.pmRTCRoom, order.room);
  assert.deepStrictEqual(['pmRTCVideo', 'pmRTCRoom', ...functions], Object.keys(require('../index.js')));
  assert.equal(JSON.parse(fs.readFileSync(path.join(root, 'package.json'), 'utf8')).types, 'index.d.ts');
});

test('every code set is declared as a union of its numbers and documented once, and no code is left unnamed', () => {
  const dts = fs.readFileSync(outputs.dts, 'utf8');
  const uses = codeUses();
  for (const [name, set] of Object.entries(table.codes)) {
    const decl = new RegExp(`export type ${name} =\\n((?:  .*\\n)+)`).exec(dts);
    assert.ok(decl, `${name} is not declared`);
    const literals = [...decl[1].matchAll(/^  \| (-?\d+);?$/gm)].map((m) => Number(m[1]));
    const comments = [...decl[1].matchAll(/^  \/\*\* .+ \*\/$/gm)];
    assert.deepStrictEqual(literals, set.values.map((v) => v[0]), name);
    assert.equal(comments.length, set.values.length, `${name}: a comment per value`);
    assert.equal(api.split(`<a id="code-${name.toLowerCase()}"></a>`).length, 2, `${name} documented once`);
    const section = api.split(`<a id="code-${name.toLowerCase()}"></a>`)[1].split('\n<a id=')[0];
    for (const [value, meaning] of set.values) assert.ok(section.includes(`| ${value} | ${meaning} |`), `${name} ${value}`);
    assert.ok(uses[name], `${name} is used`);
  }
  // Numbers named like a state, type, reason, error, code, event, status,
  // result or mode name their set, or are listed as the SDK's own.
  const coded = /(state|type|reason|error|code|event|status|result|mode)$/i;
  const unnamed = [];
  const look = (where, name, type) => {
    if (typeof type !== 'string' || !coded.test(name) || codeOf(type)) return;
    if (['number', 's32', 'u32', 's64', 'u64'].includes(baseType(type)) && !table.uncoded.includes(where)) unnamed.push(where);
  };
  for (const [shape, keys] of Object.entries(table.shapes)) for (const [k, t] of keys) look(`${shape}.${k}`, k, t);
  for (const g of [...table.videoEvents, ...table.roomEvents]) {
    for (const [type, keys] of g.events) for (const [k, t] of keys || []) look(`${type}.${k}`, k, t);
  }
  for (const [cls, groups] of [['pmRTCVideo', table.videoGroups], ['pmRTCRoom', table.roomGroups]]) {
    for (const g of groups) for (const [m, row] of Object.entries(g.methods)) for (const [a, t] of row.args) look(`${cls}.${m}(${a})`, a, t);
  }
  assert.deepStrictEqual(unnamed, []);
  // The module exports nothing for them.
  assert.deepStrictEqual(Object.keys(require('../index.js')), ['pmRTCVideo', 'pmRTCRoom', ...Object.keys(table.freeFunctions)]);
});

// The enumerations of the stand-in's headers: {name: [values]}.
function headerEnums() {
  const dir = path.join(root, 'sdk', 'include', 'PelmoraRTC');
  const enums = {};
  for (const file of fs.readdirSync(dir)) {
    const src = fs.readFileSync(path.join(dir, file), 'utf8').replace(/\/\/.*$/gm, '');
    for (const m of src.matchAll(/enum (\w+) : int32_t \{([^}]*)\}/g)) {
      let next = 0;
      enums[m[1]] = m[2].split(',').map((e) => e.trim()).filter(Boolean).map((e) => {
        const v = /=\s*(-?\d+)$/.exec(e);
        next = v ? Number(v[1]) + 1 : next + 1;
        return next - 1;
      });
    }
  }
  return enums;
}

test('code sets hold the values of the stand-in\'s enumerations, and every error code has a text', () => {
  const enums = headerEnums();
  assert.deepStrictEqual(enums.ConnectionState, [1, 2, 3, 4, 5, 6, 7]);
  for (const [name, set] of Object.entries(table.codes)) {
    for (const e of set.sdk || []) {
      assert.ok(enums[e], `${name}: no enumeration ${e}`);
      assert.deepStrictEqual(set.values.map((v) => v[0]), enums[e], `${name} against ${e}`);
    }
  }
  const { sdk } = require('./helpers');
  for (const [code] of table.codes.ErrorCode.values) {
    assert.notEqual(sdk.getErrorDescription(code), 'Unknown error', `error ${code}`);
  }
});

// The documented refusal as a value: -1, [], {}, "", 0 or false.
function refusalValue(text) {
  const m = /^(-1|\[\]|\{\}|""|0|false)/.exec(text);
  return m ? JSON.parse(m[1]) : undefined;
}

test('without an SDK engine or room every method answers its documented refusal', () => {
  const { sdk } = require('./helpers');
  const video = new sdk.pmRTCVideo();
  const room = new sdk.pmRTCRoom('no-engine', () => {});
  const problems = [];
  for (const [target, groups, skip] of [
    [video, table.videoGroups, ['test1', 'createRTCVideo']],
    [room, table.roomGroups, []],
  ]) {
    for (const [name, row] of groups.flatMap((g) => Object.entries(g.methods))) {
      if (skip.includes(name)) continue;
      const want = refusalValue(row.refusal);
      let got;
      try {
        got = target[name]();
      } catch (err) {
        // Only an argument converted without a test may throw here.
        if (!row.args.some((a) => /not tested/.test(a[2] || ''))) problems.push(`${name} threw ${err.message}`);
        continue;
      }
      if (JSON.stringify(got) !== JSON.stringify(want)) {
        problems.push(`${name} answered ${JSON.stringify(got)}, documented ${row.refusal}`);
      }
    }
  }
  assert.deepStrictEqual(problems, []);
});

// How to make the stand-in report each documented event: [operation, arguments].
const frame = { width: 16, height: 2 };
const firings = {
  onASRSuccess: ['asr.onSuccess', []],
  onMessage: ['asr.onMessage', ['text']],
  onASRError: ['asr.onError', [1, 'bad']],
  OnRecordAudioFrame: ['onRecordAudioFrame', [{}]],
  OnPlaybackAudioFrame: ['onPlaybackAudioFrame', [{}]],
  OnMixedAudioFrame: ['onMixedAudioFrame', [{}]],
  onRemoteUserAudioFrame: ['onRemoteUserAudioFrame', [{ room_id: 'r', user_id: 'u' }, {}]],
  onRecordScreenAudioFrame: ['onRecordScreenAudioFrame', [{}]],
  onLocalVideoFrame: ['onLocalVideoFrame', [frame]],
  onLocalScreenFrame: ['onLocalScreenFrame', [frame]],
  onRemoteVideoFrame: ['onRemoteVideoFrame', ['r', 'u', frame]],
  onRemoteScreenFrame: ['onRemoteScreenFrame', ['r', 'u', frame]],
  onStreamMixingVideoFrame: ['onStreamMixingVideoFrame', ['task', frame]],
  onPublicStreamVideoFrame: ['publicStreamFrame', ['ps1', frame]],
  onLocalAudioPropertiesReport: ['onLocalAudioPropertiesReport', [[{}], 1]],
  onRemoteAudioPropertiesReport: ['onRemoteAudioPropertiesReport', [[{}], 1, 0]],
  onNetworkQuality: ['onNetworkQuality', [{}, [{}], 1]],
  onForwardStreamStateChanged: ['onForwardStreamStateChanged', [[{}], 1]],
  onForwardStreamEvent: ['onForwardStreamEvent', [[{}], 1]],
  onRangeAudioInfo: ['onRangeAudioInfo', [[{}], 1]],
};

// A value against a documented type; the problems found.
function mismatches(value, type, where) {
  if (type.endsWith('[]')) {
    if (!Array.isArray(value)) return [`${where} is not an array`];
    return value.length ? mismatches(value[0], type.slice(0, -2), `${where}[0]`) : [];
  }
  const shape = table.shapes[type];
  if (shape) return keysMismatch(value, shape, where);
  if (type === 'Buffer') return Buffer.isBuffer(value) ? [] : [`${where} is not a Buffer`];
  const js = { str: 'string', bytes: 'string', bool: 'boolean' }[type] || 'number';
  return typeof value === js ? [] : [`${where} is ${typeof value}, not ${js}`];
}
function keysMismatch(obj, keys, where) {
  if (typeof obj !== 'object' || obj === null) return [`${where} is not an object`];
  const got = Object.keys(obj).join(', ');
  const want = keys.map((k) => k[0]).join(', ');
  if (got !== want) return [`${where} has keys ${got}, documented ${want}`];
  return keys.flatMap(([k, t]) => mismatches(obj[k], t, `${where}.${k}`));
}

test('every documented event arrives with the documented keys, in order, of the documented types', async () => {
  const h = require('./helpers');
  const host = h.createEngine();
  assert.equal(host.video.setPublicStreamVideoSink('ps1'), 0);
  const roomEvents = new h.EventQueue();
  const room = new h.sdk.pmRTCRoom('docs', roomEvents.callback);
  assert.equal(room.registerRangeAudioObserver(), 0);
  const problems = [];
  for (const [groups, queue, fire] of [
    [table.videoEvents, host.events, (op, args) => h.driver.fire(op, args)],
    [table.roomEvents, roomEvents, (op, args) => h.driver.raw.fireRoom('docs', op, args, {})],
  ]) {
    for (const [type, keys] of groups.flatMap((g) => g.events)) {
      const [op, args] = firings[type] || [type, []];
      assert.ok(fire(op, args), op);
      const event = await queue.next(type);
      if (keys === null) {
        if ('Object' in event) problems.push(`${type} carries an Object`);
      } else {
        problems.push(...keysMismatch(event.Object, keys, type));
      }
    }
  }
  assert.equal(room.destroy(), 0);
  assert.equal(host.video.destroyRTCVideo(), 0);
  assert.deepStrictEqual(problems, []);
});
