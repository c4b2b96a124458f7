'use strict';
// The module's exports: pmRTCVideo, pmRTCRoom and four free functions.
const path = require('path');

const buildDir = process.env.PMRTC_BUILD_DIR || 'build';
module.exports = require(path.join(__dirname, buildDir, 'Release', 'pelmora_meeting_sdk.node'));
