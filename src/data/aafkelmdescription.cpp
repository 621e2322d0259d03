/*
 * Builds a tree of clips, markers, sequences and subclips from the nested variant maps of a reply.
 * AafKelmDescription::fromVariant drives it: it walks the top-level keys and lets each element
 * read its own map. Clips are read first and owned by the description; segments then look theirs
 * up by source mob id and keep a plain pointer. The description is passed down through sequence
 * and component for that lookup alone. The readers return true in every case, so missing or odd
 * values show up as defaults and not as a failure.
 */
#include "data/aafkelmdescription.h"

#include "util/variantnumber.h"

#include <QDebug>

#include <limits>

namespace {

// Numbers of the reply are 32-bit; anything else reads as 0.
qint32 int32Of(const QVariant &value)
{
    // A value such as 3000000000 becomes 0 here, where a bare cast would wrap it to -1294967296.
    return qint32(Util::variantToBoundedInteger(value, std::numeric_limits<qint32>::min(),
                                                std::numeric_limits<qint32>::max(), 0));
}

// A value that is not a list gives no maps. An element that is not a map still counts, as an empty
// one, so it produces an object with default values and later elements keep their positions.
QList<QVariantMap> maps(const QVariant &value)
{
    QList<QVariantMap> list;
    for (const QVariant &element : value.toList())
        list.append(element.toMap());
    return list;
}

} // namespace

bool AafKelmTrack::fromVariant(const QVariantMap &map)
{
    length = int32Of(map.value(QStringLiteral("length")));
    // The rate comes as a list of numerator and denominator: 30000 and 1001 give 30000/1001. With
    // any other number of elements the rate keeps its value, 0/1 in a new track, and the remaining
    // fields are still read.
    const QStringList rate = map.value(QStringLiteral("editrate")).toStringList();
    if (rate.size() == 2)
        editRate = Rational(rate.at(0).toLongLong(), rate.at(1).toLongLong(), true);
    else
        qWarning() << "Problem serialising AafKelmTrack";
    slotId = int32Of(map.value(QStringLiteral("slotid")));
    locators = map.value(QStringLiteral("locators")).toStringList();
    return true;
}

// Meant for a newly made clip: tracks are appended and metadata is inserted, so values already
// there would remain.
bool AafKelmClip::fromVariant(const QVariantMap &map)
{
    mobId = map.value(QStringLiteral("mobid")).toString();
    sourceMobId = map.value(QStringLiteral("sourcemobid")).toString();
    name = map.value(QStringLiteral("name")).toString();
    for (const QVariantMap &element : maps(map.value(QStringLiteral("tracks")))) {
        AafKelmTrack track;
        track.fromVariant(element);
        tracks.append(track);
    }
    const QVariantMap values = map.value(QStringLiteral("metadata")).toMap();
    // Metadata is flattened to text, while the comments below keep their variant types. A value
    // with no text form, such as a nested map, becomes an empty string.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        metadata.insert(it.key(), it.value().toString());
    comments = map.value(QStringLiteral("comments")).toMap();
    return true;
}

bool AafKelmMarker::fromVariant(const QVariantMap &map)
{
    user = map.value(QStringLiteral("user")).toString();
    name = map.value(QStringLiteral("name")).toString();
    comment = map.value(QStringLiteral("comment")).toString();
    position = int32Of(map.value(QStringLiteral("position")));
    // Without a colour text the marker has an invalid QColor, which isValid() tells from a real
    // one. A text that Qt cannot parse ends the same way.
    color = QColor();
    const QString text = map.value(QStringLiteral("color")).toString();
    if (!text.isEmpty())
        color = QColor(text);
    return true;
}

bool AafKelmClipSegment::fromVariant(const QVariantMap &map, const AafKelmDescription &description)
{
    startTime = int32Of(map.value(QStringLiteral("starttime")));
    length = int32Of(map.value(QStringLiteral("length")));
    // The "clip" entry holds a source mob id, not a clip. An absent key must give null without a
    // search, because an empty id could match a clip whose own source mob id is empty. An id that
    // matches no clip gives null too, so users of the segment have to check the pointer.
    const auto it = map.constFind(QStringLiteral("clip"));
    clip = it == map.constEnd() ? nullptr : description.clipBySourceMobId(it->toString());
    clipRef = map.value(QStringLiteral("clipRef")).toString();
    refCount = int32Of(map.value(QStringLiteral("refcount")));
    name = map.value(QStringLiteral("name")).toString();
    comments = map.value(QStringLiteral("comments")).toMap();
    return true;
}

bool AafKelmSequenceComponent::fromVariant(const QVariantMap &map, const AafKelmDescription &description)
{
    for (const QVariantMap &element : maps(map.value(QStringLiteral("clips")))) {
        AafKelmClipSegment segment;
        segment.fromVariant(element, description);
        clips.append(segment);
    }
    return true;
}

bool AafKelmSequence::fromVariant(const QVariantMap &map, const AafKelmDescription &description)
{
    name = map.value(QStringLiteral("name")).toString();
    for (const QVariantMap &element : maps(map.value(QStringLiteral("sequencecomponents")))) {
        AafKelmSequenceComponent component;
        component.fromVariant(element, description);
        components.append(component);
    }
    return true;
}

AafKelmDescription::AafKelmDescription() = default;
AafKelmDescription::~AafKelmDescription() = default;

bool AafKelmDescription::fromVariant(const QVariantMap &map)
{
    if (map.contains(QStringLiteral("editrate")))
        m_editRate = Media::FrameRate::fromRationalString(map.value(QStringLiteral("editrate")).toString());
    if (map.contains(QStringLiteral("clips"))) {
        for (const QVariantMap &element : maps(map.value(QStringLiteral("clips")))) {
            // Each clip has its own heap block, so pointers to it stay valid when m_clips grows
            // and moves its elements. They end with the description.
            auto clip = std::make_unique<AafKelmClip>();
            clip->fromVariant(element);
            m_clips.push_back(std::move(clip));
        }
    }
    if (map.contains(QStringLiteral("markers"))) {
        const QVariantMap byMob = map.value(QStringLiteral("markers")).toMap();
        // The outer key is the mob id that markers() looks up later; a mob with no markers is
        // stored with an empty list.
        for (auto it = byMob.cbegin(); it != byMob.cend(); ++it) {
            QList<AafKelmMarker> list;
            for (const QVariantMap &element : maps(it.value())) {
                AafKelmMarker marker;
                marker.fromVariant(element);
                list.append(marker);
            }
            m_markers.insert(it.key(), list);
        }
    }
    // This block and the subclips below resolve clip pointers against m_clips. Moved above the
    // clips block, they would find it empty and leave the pointers null.
    if (map.contains(QStringLiteral("sequences"))) {
        const QVariantMap byKey = map.value(QStringLiteral("sequences")).toMap();
        for (auto it = byKey.cbegin(); it != byKey.cend(); ++it) {
            AafKelmSequence sequence;
            sequence.fromVariant(it.value().toMap(), *this);
            m_sequences.insert(it.key(), sequence);
        }
    }
    if (map.contains(QStringLiteral("subclips"))) {
        for (const QVariantMap &element : maps(map.value(QStringLiteral("subclips")))) {
            AafKelmClipSegment segment;
            segment.fromVariant(element, *this);
            m_subclips.append(segment);
        }
    }
    return true;
}

QList<const AafKelmClip *> AafKelmDescription::clips() const
{
    QList<const AafKelmClip *> list;
    for (const auto &clip : m_clips)
        list.append(clip.get());
    return list;
}

// A linear search in reply order, so with duplicate ids the earliest clip wins.
const AafKelmClip *AafKelmDescription::clipBySourceMobId(const QString &sourceMobId) const
{
    for (const auto &clip : m_clips) {
        if (clip->sourceMobId == sourceMobId)
            return clip.get();
    }
    return nullptr;
}
