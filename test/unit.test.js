'use strict';
// Runs the C++ unit tests (logger, PNG text, default folder) of the chosen build.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('child_process');
const fs = require('fs');
const { buildDir } = require('./helpers');

const binary = `${buildDir}/pm_unit_tests`;

test('C++ unit tests pass', { skip: !fs.existsSync(binary) && `no ${binary}: build first` }, () => {
  const run = spawnSync(binary, [], { encoding: 'utf8', timeout: 120000 });
  assert.equal(run.error, undefined, String(run.error));
  assert.ok(
    run.status === 0,
    `pm_unit_tests exited with ${run.status ?? run.signal}\n${run.stdout}\n${run.stderr}`,
  );
});
