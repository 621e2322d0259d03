// Linked into every fuzz target. A run must be repeatable to serve as a gate:
// the same seed and number of runs must find the same inputs, and coverage
// that depends on which thread ran which band of a picture would not. So the
// band-parallel pixel code runs every band on the calling thread.
//
// The parsers warn about every bad input they meet, which is all a fuzzer
// feeds them: Qt's messages are dropped before any target runs. Qt still
// aborts after a fatal message (a model tester's finding, say), and a target
// that wants the text of a fatal message installs a handler of its own.
#include "media/bandpool.h"

#include <QtGlobal>

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

const bool pinned = [] {
    Media::BandPool::instance().setMaxThreads(1);
    qInstallMessageHandler(quiet);
    return true;
}();

} // namespace
