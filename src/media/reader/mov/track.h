#pragma once

#include "media/fourcc.h"
#include "media/reader/byterange.h"
#include "media/reader/mov/atomtype.h"
#include "util/binaryreader.h"

#include <QByteArray>

#include <memory>
#include <optional>

namespace Mov {

class EditList;
class EsDescriptor;
class MediaHeader;
class SampleTable;

//! One "trak": a stream of video, sound, timecode or captions. It reads the
//! track and media headers, the handler and the media information, takes
//! the sample tables, reads the sample description of its kind and works out
//! its timing from the sample durations and the edit list. Its main service
//! maps a frame number, counted from the start of the edited track, to a
//! sample and to the byte range of that sample in the file.
//!
//! A track whose tables hold no samples yet (the movie header of a
//! fragmented file) keeps its timing open until the fragments have been
//! merged; finishFragments() then settles it.
class Track
{
public:
    virtual ~Track();
    Track(const Track &) = delete;
    Track &operator=(const Track &) = delete;

    //! The track of a "trak" payload, or null when it cannot be used.
    //! fileBytes, the size of the file its samples lie in (0: unknown),
    //! bounds the sample counts that no table entry carries. A track whose
    //! damage says the whole file is hostile (atoms nested past any real
    //! file's) sets *fileRefused as well.
    static std::unique_ptr<Track> create(Binary::Reader &reader, quint32 movieTimeScale, quint64 movieDuration,
                                         int trackIndex, qint64 fileBytes = 0, bool *fileRefused = nullptr);

    virtual quint32 mediaTimeScale() const;
    virtual bool isVideo() const { return false; }
    virtual bool isAudio() const { return false; }
    virtual bool isTimecode() const { return false; }
    virtual bool isCaption() const { return false; }
    //! Not all sample durations are equal.
    virtual bool hasVariableDurations() const;
    virtual double defaultSampleDuration() const;
    virtual double duration() const;
    virtual bool acceptsVariableDurations() const { return false; }
    //! Whether an edit list still sets the start when the durations vary.
    virtual bool keepsEditOfVariableDurations() const { return false; }
    //! Reads the first sample description's data (after its 16-byte header).
    virtual bool readSampleDescription(Binary::Reader &reader);
    //! The sample description was refused for a fault that refuses the whole
    //! file, not this track alone.
    bool refusesFile() const { return m_refusesFile; }
    //! Settles the timing once the fragments are merged; false when the
    //! track must be dropped.
    virtual bool finishFragments();

    //! The frames of the edited track.
    qint64 frameCount() const;
    //! The whole frames stored before the edit's start (a cut that kept the
    //! pictures its first frames are decoded from): frames -n to -1, which
    //! are read and decoded, never shown.
    qint64 framesBeforeStart() const;
    //! True for -framesBeforeStart <= frame <= frameCount; else false with
    //! a warning.
    bool findEditedSample(qint64 frame) const;
    Media::ByteRange rangeOfFrame(qint64 frame) const;
    //! The frame's sample and the samples after it in its chunk, at most
    //! `wanted`; `obtained` tells how many.
    Media::ByteRange rangeOfFrames(qint64 frame, qint64 wanted, qint64 &obtained) const;
    std::optional<qint64> sampleOfFrame(qint64 frame) const;
    AtomType sampleDescriptionFormat() const;
    Media::FourCC sampleDescriptionFourCC() const;
    double frameDuration() const { return m_sampleDuration; }
    std::optional<quint8> esObjectType() const;
    const EsDescriptor *esDescriptor() const { return m_esDescriptor.get(); }
    void setEsDescriptor(Binary::Reader &reader);

    // The merge of movie fragments: a run of samples, then each of its samples.
    void addChunk(quint32 count, qint64 position);
    void addSample(quint32 size, quint32 duration, std::optional<bool> sync, std::optional<qint32> compositionOffset);
    //! The decode time of the next fragment's first sample ("tfdt"): a gap
    //! before it stretches the last sample, an overlap is left alone.
    void startFragmentAt(quint64 time);

    const SampleTable &sampleTable() const { return *m_sampleTable; }
    const MediaHeader *mediaHeader() const { return m_mediaHeader.get(); }
    const EditList *editList() const { return m_editList.get(); }
    int trackIndex() const { return m_trackIndex; }
    //! The track ID of the track header; 0 when it had none.
    quint32 trackId() const { return m_trackId; }
    //! The 36 bytes of the track header's matrix.
    const QByteArray &matrix() const { return m_matrix; }
    quint32 movieTimeScale() const { return m_movieTimeScale; }
    quint64 movieDuration() const { return m_movieDuration; }
    qint64 startOffset() const { return m_startOffset; }
    //! The empty edits before the first edit of media, in media time units:
    //! the track starts that long after the movie.
    qint64 delay() const { return m_delay; }
    double editedDuration() const { return m_editedDuration; }

protected:
    Track();

    SampleTable &table() { return *m_sampleTable; }
    bool hasSamples() const;
    void refuseFile() { m_refusesFile = true; }

private:
    static std::unique_ptr<Track> readMedia(Binary::Reader &reader, qint64 fileBytes, bool *fileRefused);
    static std::unique_ptr<Track> readMediaInformation(Binary::Reader &reader, const AtomType &subtype,
                                                       qint64 fileBytes, bool *fileRefused);
    bool readTrackHeader(Binary::Reader &reader);
    //! Works out sample duration, start offset and edited duration.
    void initTimings();
    bool applyEditList();
    //! Counts the samples of uneven durations shown before and in the edit
    //! (to the last sample with toEnd); false when it shows none.
    bool countVariableEdit(bool toEnd);
    bool timingsUsable(bool warn) const;
    std::optional<qint64> mediaTimeOfFrame(qint64 frame) const;

    std::unique_ptr<SampleTable> m_sampleTable;
    std::unique_ptr<EsDescriptor> m_esDescriptor;
    quint32 m_movieTimeScale = 0;
    quint64 m_movieDuration = 0;
    std::unique_ptr<MediaHeader> m_mediaHeader;
    QByteArray m_matrix;
    qint32 m_trackIndex = -1;
    quint32 m_trackId = 0;
    std::unique_ptr<EditList> m_editList;
    bool m_refusesFile = false;
    qint64 m_startOffset = 0;
    qint64 m_delay = 0;
    double m_editedDuration = 0;
    double m_sampleDuration = 0;
    struct VariableEdit
    {
        qint64 before = 0;
        qint64 shown = 0;
    };
    std::optional<VariableEdit> m_variableEdit;
    // The timing waits for fragments: the tables held no samples when read.
    bool m_timingOpen = false;
    bool m_fragmentsAdded = false;
};

} // namespace Mov
