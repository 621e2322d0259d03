#pragma once

#include "assets/clip.h"
#include "data/sequenceentrydata.h"

#include <QImage>

namespace Kelm {

//! One clip range of a sequence: the server record with the live clip it plays.
//! A value: copies compare equal by the key a sequence gives the entry when it
//! stores it. Entries also describe a clip range before any sequence holds them.
class SequenceEntry
{
public:
    SequenceEntry() = default;
    explicit SequenceEntry(int key);
    //! The clip is the live clip of the record's clip id, queued for loading.
    explicit SequenceEntry(const SequenceEntryData &record);
    //! Warns when the times lie outside a valid clip or the range is empty.
    SequenceEntry(const ClipPtr &clip, const Media::Timecode &in, const Media::Timecode &out);
    SequenceEntry(const ClipPtr &clip, const Media::Timecode &in, const Media::Timecode &out, const QString &name,
                  const QImage &thumbnail, const QString &comment);

    //! A new key, unique among the entries of every sequence of the run.
    static int nextKey();
    //! The entry of a row of the logging table, carrying no change marks; a default
    //! entry when the row is missing.
    static SequenceEntry fromLogEntry(int logEntryId, const ClipPtr &clip);

    const SequenceEntryData &record() const { return m_record; }
    SequenceEntryData &record() { return m_record; }
    ClipPtr clip() const { return m_clip; }
    //! Points this copy at another live clip (a drag's choice of the clip that
    //! holds the material); the record and the live sequence stay as they are.
    void setClip(const ClipPtr &clip) { m_clip = clip; }
    int key() const { return m_key; }
    void setKey(int key) { m_key = key; }
    int logEntryId() const { return m_logEntryId; }

    //! In and out in the clip's timecode: the record's, else the clip's own ends.
    Media::Timecode inTimecode() const;
    Media::Timecode outTimecode() const;
    Media::TimecodePeriod period() const;
    QString name() const;
    bool isValid() const;
    bool operator==(const SequenceEntry &other) const { return m_key == other.m_key; }
    bool operator!=(const SequenceEntry &other) const { return !(*this == other); }
    //! Whether the entry is an extended one (skipped by the sequence's checks);
    //! asked of the database once per copy.
    bool isExtended();
    bool isExtendedKnown() const { return m_extendedKnown; }
    //! Takes the answer of isExtended that another copy of this entry read.
    void rememberExtended(bool extended)
    {
        m_extended = extended;
        m_extendedKnown = true;
    }
    bool isModified() const { return m_record.isModified(); }
    QImage loadThumbnail();

    // Mode 1 sends the changed entry at once; any other leaves it for the
    // sequence's next write-back.
    void setInTimecode(const Media::Timecode &in, int mode);
    void setOutTimecode(const Media::Timecode &out, int mode);
    void setName(const QString &name, int mode);
    void setThumbnail(const QImage &image, int mode);

    //! Sends the entry when it is marked; true when there was nothing to send or
    //! the server took it.
    bool update();

    //! The sends handed to the register's thread (mode 1 from the GUI thread)
    //! that the service has not taken yet, each with the values it carries:
    //! those on their way or waiting to be tried again, and those given up
    //! (refused, or the run ending), which the run's end keeps.
    static QList<SequenceEntryData> unsentSends();
    //! Sends the change an earlier run could not store (its marked fields) the
    //! way this run's mode-1 changes go; a field that a send of this run carries
    //! keeps that newer value.
    static void sendEarlier(const SequenceEntryData &record);

private:
    void sendIf(bool changed, int mode);

    SequenceEntryData m_record;
    ClipPtr m_clip;
    int m_key = -1;
    int m_logEntryId = -1;
    bool m_extendedKnown = false;
    bool m_extended = false;
};

} // namespace Kelm
