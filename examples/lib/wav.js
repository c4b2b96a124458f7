'use strict';
// Small WAV files for the demo and the tests: 16-bit mono PCM.
const fs = require('fs');

// A sine tone of ms milliseconds; answers the file's path.
function writeTone(file, { ms = 1000, rate = 8000, hz = 440, amplitude = 8000 } = {}) {
  const frames = Math.round((rate * ms) / 1000);
  const wav = Buffer.alloc(44 + frames * 2);
  wav.write('RIFF', 0);
  wav.writeUInt32LE(36 + frames * 2, 4);
  wav.write('WAVEfmt ', 8);
  wav.writeUInt32LE(16, 16);
  wav.writeUInt16LE(1, 20); // PCM
  wav.writeUInt16LE(1, 22); // mono
  wav.writeUInt32LE(rate, 24);
  wav.writeUInt32LE(rate * 2, 28);
  wav.writeUInt16LE(2, 32);
  wav.writeUInt16LE(16, 34);
  wav.write('data', 36);
  wav.writeUInt32LE(frames * 2, 40);
  for (let i = 0; i < frames; i++) {
    wav.writeInt16LE(Math.round(amplitude * Math.sin((2 * Math.PI * hz * i) / rate)), 44 + i * 2);
  }
  fs.writeFileSync(file, wav);
  return file;
}

module.exports = { writeTone };
