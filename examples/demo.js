'use strict';
// Demo: creates the engine against the stand-in SDK, shows what it reports,
// and destroys it again.
const fs = require('fs');
const os = require('os');
const path = require('path');
const sdk = require('..');

// Sections: every other file here, each `async run(sdk, context)`, by name.
const sections = fs
  .readdirSync(__dirname)
  .filter((name) => name.endsWith('.js') && name !== 'demo.js')
  .sort()
  .map((name) => path.join(__dirname, name));

function newestLog(dir) {
  const files = fs.readdirSync(dir).filter((f) => f.endsWith('-node.log')).sort();
  return files.length ? path.join(dir, files[files.length - 1]) : null;
}

async function main() {
  const logDir = path.join(os.tmpdir(), 'pelmora-demo', String(process.pid));
  fs.mkdirSync(logDir, { recursive: true });

  console.log(`SDK version: ${sdk.getSDKVersion()}`);
  console.log(`process id:  ${sdk.getCurrentProcessId()}`);

  const video = new sdk.pmRTCVideo();
  const seen = [];
  const ret = video.createRTCVideo('demo-app', logDir, (event) => seen.push(event), '{}');
  console.log(`createRTCVideo: ${ret}`);
  console.log(`log file:    ${newestLog(logDir)}`);

  await new Promise((resolve) => setTimeout(resolve, 200));
  for (const event of seen) console.log(`event: ${JSON.stringify(event)}`);
  console.log(`destroyRTCVideo: ${video.destroyRTCVideo()}`);

  for (const file of sections) await require(file).run(sdk, { logDir });

  // Thread-safe functions live until the process ends: leave explicitly.
  process.exit(0);
}

main().catch((err) => {
  console.error(err);
  process.exit(1);
});
