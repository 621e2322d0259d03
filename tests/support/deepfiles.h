#pragma once

// Hostile inputs that nest one structure inside another far deeper than any
// real file or message does, made at test time: a reader must refuse them with
// a warning, never run out of stack on them.

#include <QByteArray>

namespace TestSupport::DeepFiles {

//! A QuickTime file of one 16-bit stereo 48 kHz sound track ("twos", 48
//! samples in the file) whose sample description carries `depth` "wave"
//! atoms, each the whole payload of the one around it; the innermost holds an
//! "enda" atom saying little-endian.
QByteArray deepWaveMovie(int depth);

} // namespace TestSupport::DeepFiles
