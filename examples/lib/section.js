'use strict';
// A demo section is a module exporting `async run(sdk, context)`; run from the
// command line, it runs on its own and ends the process (events keep it alive).
module.exports = function section(mod, run) {
  mod.exports = { run };
  if (require.main !== mod) return;
  run(require('../..')).then(
    () => process.exit(0),
    (err) => {
      console.error(err);
      process.exit(1);
    },
  );
};
