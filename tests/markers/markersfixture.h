#pragma once

// A database sequence of two 50-frame entries (timeline frames 0-49 and 50-99)
// over the metadata service stand-in of the logging tests.

#include "assets/sequencefixture.h"
#include "logging/logstore.h"

#include "assets/clip.h"
#include "clients/json/kelmapi.h"
#include "markers/markerwriter.h"
#include "util/settings.h"

#include <QHostAddress>

namespace {

constexpr int sequenceId = 40;

inline void setUpMarkerClient()
{
    Settings::instance()->setValue(Settings::Key("client/allow-basic-over-http"), true, Settings::SessionStore);
    // The client tries failed requests again, as in the product; the writer's own
    // pause between its tries is made short.
    KelmAPI::setCredentials(QStringLiteral("ann"), QStringLiteral("pw"));
    Markers::MarkerWriter::setRetryDelay(5);
}

inline void pointAt(LogStore &store)
{
    KelmAPI::instance()->pointAt(QHostAddress(QHostAddress::LocalHost), store.server.port(), 0);
}

inline Kelm::SequencePtr twoEntrySequence()
{
    const Kelm::ClipPtr clip(new Kelm::Clip(clipOf(7, QStringLiteral("clip"), Util::FileType::mov()), false));
    Kelm::SequencePtr sequence(new Kelm::Sequence(Kelm::Sequence::SEQUENCE_DATABASE, sequenceId));
    for (int i = 0; i < 2; ++i) {
        Kelm::SequenceEntry entry(clip, clipTime(i * 100), clipTime(i * 100 + 49));
        entry.record().setSequenceEntryID(101 + i);
        sequence->insertEntry(entry, -1);
    }
    return sequence;
}

inline QString stored(const Media::Timecode &time)
{
    return time.toString(3);
}

} // namespace
