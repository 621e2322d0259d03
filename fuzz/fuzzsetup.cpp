// Linked into every fuzz target. A run must be repeatable to serve as a gate:
// the same seed and number of runs must find the same inputs, and coverage
// that depends on which thread ran which band of a picture would not. So the
// band-parallel pixel code runs every band on the calling thread.
//
// The parsers warn about every bad input they meet, which is all a fuzzer
// feeds them: Qt's messages are dropped before any target runs, but for a
// fatal one (a model tester's finding, say), whose text goes to the report.
#include "media/bandpool.h"

#include <QtGlobal>

#include <cstdio>

namespace {

void quiet(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg)
        std::fprintf(stderr, "fatal: %s\n", qPrintable(message));
}

const bool pinned = [] {
    Media::BandPool::instance().setMaxThreads(1);
    qInstallMessageHandler(quiet);
    return true;
}();

} // namespace
