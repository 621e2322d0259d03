#pragma once

#include "media/framerate.h"
#include "util/rational.h"

#include <QColor>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <vector>

class AafKelmDescription;

//! One slot of a clip's mob.
struct AafKelmTrack
{
    bool fromVariant(const QVariantMap &map);

    qint32 length = 0;
    Rational editRate{ 0, 1 };
    QStringList locators;
    qint32 slotId = 0;
};

//! A file mob of the AAF file with the source mob it belongs to.
struct AafKelmClip
{
    bool fromVariant(const QVariantMap &map);

    QString mobId;
    QMap<QString, QString> metadata;
    QString sourceMobId;
    QList<AafKelmTrack> tracks;
    QString name;
    QVariantMap comments;
};

//! A marker of a clip or a sequence, at a position in edit units.
struct AafKelmMarker
{
    bool fromVariant(const QVariantMap &map);

    QString user;
    QString name;
    QString comment;
    qint64 position = 0;
    QColor color;
};

//! A stretch of a clip. `clip` points into the description's clips (not owned).
struct AafKelmClipSegment
{
    bool fromVariant(const QVariantMap &map, const AafKelmDescription &description);

    qint64 startTime = 0;
    qint64 length = 0;
    const AafKelmClip *clip = nullptr;
    QString clipRef;
    qint32 refCount = 0;
    QString name;
    QVariantMap comments;
};

struct AafKelmSequenceComponent
{
    bool fromVariant(const QVariantMap &map, const AafKelmDescription &description);

    QList<AafKelmClipSegment> clips;
};

struct AafKelmSequence
{
    bool fromVariant(const QVariantMap &map, const AafKelmDescription &description);

    QList<AafKelmSequenceComponent> components;
    QString name;
};

//! What the metadata server's AAF parser says an AAF file holds: clips, markers by
//! mob id, sequences by key, subclips and the edit rate. Read once, then only read;
//! the segments' clip pointers refer to the clips this object owns, so it is not
//! copied.
class AafKelmDescription
{
public:
    AafKelmDescription();
    ~AafKelmDescription();
    AafKelmDescription(const AafKelmDescription &) = delete;
    AafKelmDescription &operator=(const AafKelmDescription &) = delete;

    //! Reads the reply; the clips come before what refers to them. Always true.
    bool fromVariant(const QVariantMap &map);

    //! The clips in the server's order; they stay owned by the description.
    QList<const AafKelmClip *> clips() const;
    //! The first clip whose source mob id equals \a sourceMobId, or null.
    const AafKelmClip *clipBySourceMobId(const QString &sourceMobId) const;
    Media::FrameRate editRate() const { return m_editRate; }
    //! The markers stored under a mob id (a clip's source mob, or a sequence key).
    QList<AafKelmMarker> markers(const QString &mobId) const { return m_markers.value(mobId); }
    QMap<QString, AafKelmSequence> sequences() const { return m_sequences; }
    QList<AafKelmClipSegment> subclips() const { return m_subclips; }

private:
    QMap<QString, QList<AafKelmMarker>> m_markers;
    std::vector<std::unique_ptr<AafKelmClip>> m_clips;
    QMap<QString, AafKelmSequence> m_sequences;
    QList<AafKelmClipSegment> m_subclips;
    Media::FrameRate m_editRate;
};
