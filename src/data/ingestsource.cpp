/*
 * Gives an ingest input its comparison, streaming and debug text, and finds the available source
 * that matches a wanted one. Comparison and both stream operators cover the same members and leave
 * the properties out, so a new streamed member has to be added to all three. Lookup tries the id
 * first and falls back to name and index; the list form runs it for the wanted sources one by one
 * and drops those without a valid match. The metatypes are registered during static
 * initialisation.
 */
#include "data/ingestsource.h"

#include "data/datastreamlist.h"
#include "media/metatype.h"

#include <algorithm>

namespace Ingest {

Source::Source(const QUuid &id, const QString &name, const QString &description, qint32 index)
    : m_id(id), m_index(index), m_name(name), m_description(description)
{
}

bool Source::hasControl(int kind) const
{
    switch (kind) {
    case VtrControl:
        return m_vtrControl;
    case RouterControl:
        return m_routerControl;
    default:
        return false;
    }
}

QBitArray Source::audioChannels() const
{
    QBitArray bits(32);
    const quint32 mask = m_audioFormat.channelMask();
    // The unsigned 1u keeps the shift defined up to bit 31. A mask of 5 sets bits 0 and 2.
    for (int i = 0; i < 32; ++i)
        bits.setBit(i, mask & (1u << i));
    return bits;
}

QString Source::displayName() const
{
    if (!m_label.isEmpty())
        return m_label;
    if (!m_description.isEmpty())
        return m_description;
    if (m_name.isEmpty())
        return QString();
    // Name "SDI" with index 2 gives "SDI 2".
    return QStringLiteral("%1 %2").arg(m_name).arg(m_index);
}

bool Source::operator==(const Source &o) const
{
    // The display rectangle is compared in addition to the format's own equality, so two sources
    // that differ there alone are unequal.
    return m_serverId == o.m_serverId && m_name == o.m_name && m_id == o.m_id && m_description == o.m_description
        && m_index == o.m_index && m_label == o.m_label && m_format == o.m_format
        && m_format.displayRect() == o.m_format.displayRect() && m_audioFormat == o.m_audioFormat
        && m_audioSource == o.m_audioSource && m_timecodeSource == o.m_timecodeSource
        && m_dataChannels == o.m_dataChannels && m_vtrControl == o.m_vtrControl
        && m_frameSyncMode == o.m_frameSyncMode && m_rs422Port == o.m_rs422Port
        && m_routerControl == o.m_routerControl && m_routerOutput == o.m_routerOutput;
}

QDataStream &operator<<(QDataStream &stream, const Source &s)
{
    // The reader takes the fields in this same order; moving one here without moving it there
    // shifts the values that follow.
    return stream << s.m_serverId << s.m_name << s.m_id << s.m_description << s.m_index << s.m_label << s.m_format
                  << s.m_audioFormat << s.m_audioSource << s.m_timecodeSource << s.m_dataChannels << s.m_vtrControl
                  << s.m_frameSyncMode << s.m_rs422Port << s.m_routerControl << s.m_routerOutput;
}

QDataStream &operator>>(QDataStream &stream, Source &s)
{
    return stream >> s.m_serverId >> s.m_name >> s.m_id >> s.m_description >> s.m_index >> s.m_label >> s.m_format
        >> s.m_audioFormat >> s.m_audioSource >> s.m_timecodeSource >> s.m_dataChannels >> s.m_vtrControl
        >> s.m_frameSyncMode >> s.m_rs422Port >> s.m_routerControl >> s.m_routerOutput;
}

QDataStream &operator>>(QDataStream &stream, QList<Source> &sources)
{
    // Two uuids, four texts, the shortest frame format, an empty channel mask
    // and the numbers and flags take more than 100 bytes.
    constexpr int kMinimumSource = 100;
    return Kelm::DataStream::readList(stream, sources, kMinimumSource, "Ingest::Source list");
}

QDebug operator<<(QDebug debug, const Source &s)
{
    QDebugStateSaver saver(debug);
    const QBitArray channels = s.audioChannels();
    debug << "Source:" << '\n'
          << " " << s.name() << s.description() << "on" << s.index() << "(" << s.label() << ")" << '\n'
          << "  VtrControl:" << s.vtrControl() << '\n'
          << "  Format:" << s.format() << '\n'
          << "  Audio:" << s.audioSource() << "Channels:" << channels.count(true) << '\n'
          << "  Timecode:" << s.timecodeSource() << '\n'
          << "  FrameSync:" << s.frameSyncMode() << '\n'
          << "  Rs422Port:" << s.rs422Port() << "  RouterControl:" << s.routerControl() << '\n'
          << "  RouterOutput:" << s.routerOutput();
    return debug;
}

Source matchingSource(const QList<Source> &available, const Source &wanted, bool matchServer)
{
    qDebug() << "matchingSource for" << wanted;
    Source result;
    for (const Source &source : available) {
        if (source.id() == wanted.id()) {
            result = source;
            break;
        }
    }
    // An id hit counts if it is a valid source. A null wanted id that met an available null id,
    // for example, still goes on to the search by name and index.
    if (!result.isValid()) {
        for (const Source &source : available) {
            if (source.name() == wanted.name() && source.index() == wanted.index()
                && (!matchServer || source.serverId() == wanted.serverId())) {
                // This hit is not tested for validity, so a source with a null id can be returned;
                // matchingSources() filters such results out.
                result = source;
                break;
            }
        }
    }
    qDebug() << "matched:" << result;
    return result;
}

QList<Source> matchingSources(const QList<Source> &available, const QList<Source> &wanted)
{
    QList<Source> result;
    for (const Source &source : wanted) {
        // The server is left out of the match, so a wanted source can be replaced by one with the
        // same name and index on another server. Repeated wanted sources give repeated results.
        const Source match = matchingSource(available, source, false);
        if (match.isValid())
            result.append(match);
    }
    return result;
}

void sortSources(QList<Source> &sources)
{
    // The stable sort keeps sources with equal name and index in their relative order. The index
    // is compared as a number, so "A" 2 comes before "A" 10.
    std::stable_sort(sources.begin(), sources.end(), [](const Source &a, const Source &b) {
        if (a.name() != b.name())
            return a.name() < b.name();
        return a.index() < b.index();
    });
}

void registerSourceMetaTypes()
{
    registerEnumMetaTypes();
    Media::registerStreamableType<Source>("Ingest::Source");
    Media::registerStreamableType<QList<Source>>("QList<Ingest::Source>");
}

namespace {
const int kRegistered = (registerSourceMetaTypes(), 0);
} // namespace

} // namespace Ingest
