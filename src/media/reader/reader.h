/*
 * Defines the interface and the shared state of a clip reader. A concrete reader must supply
 * initialize(), while the other virtual operations have default bodies. The reader owns its
 * streams and hands out bare pointers to them, whereas metadata and track descriptions are values
 * returned by copy. Storing the video track is more than bookkeeping, because it also closes
 * setBitDepth().
 */
#pragma once

#include "media/audiopacking.h"
#include "media/openspec.h"
#include "media/timecode.h"
#include "media/trackinfo.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <any>
#include <memory>
#include <optional>

namespace Media {

// Forward declarations are enough for the unique_ptr members, provided that the constructor and
// destructor stay in the source file, where the types are complete.
class FrameStream;
class PictureStream;
class UncompressedAudioStream;

//! The reader of one clip, made only by create(). The caller sets reading
//! options between create and initialize; after a successful initialize the
//! frame stream, picture stream, audio output stream, metadata and track
//! descriptions are valid. A reader is driven by one thread at a time.
class Reader
{
public:
    Reader();
    virtual ~Reader();
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;

    //! Never null: a NullReader, whose initialize fails, when the clip's file
    //! type is missing, ambiguous (the generic MXF type excepted) or has no
    //! container.
    static std::unique_ptr<Reader> create(OpenSpec spec);

    // The default ignores the index and answers false.
    virtual bool refreshIndex(const std::any &index);
    virtual bool initialize() = 0;
    // The default ignores the level and answers 0.
    virtual int setDecodeResolution(int level);
    virtual bool setDraftDecode(bool draft);
    //! Refused (false, value kept) once the video track is known.
    virtual bool setBitDepth(int bits);
    // The default accepts any packing and returns true, but the value shows in rawDecodedPacking()
    // only while raw decoded audio is produced.
    virtual bool setAudioPacking(const AudioPacking &packing);
    virtual bool useAudioFrameStream();

    // Reading options.
    bool allowUnsafeEncodings() const { return m_allowUnsafeEncodings; }
    // The option setters are plain stores. Unlike setBitDepth(), they do not refuse a late call,
    // so keeping them before initialize() is up to the caller.
    void setAllowUnsafeEncodings(bool allow) { m_allowUnsafeEncodings = allow; }
    bool allowUnindexed() const { return m_allowUnindexed; }
    void setAllowUnindexed(bool allow) { m_allowUnindexed = allow; }
    bool approximateGopStart() const { return m_approximateGopStart; }
    void setApproximateGopStart(bool approximate) { m_approximateGopStart = approximate; }
    bool rawVideoEssence() const { return m_rawVideoEssence; }
    void setRawVideoEssence(bool raw) { m_rawVideoEssence = raw; }
    bool userFlag() const { return m_userFlag; }
    void setUserFlag(bool flag) { m_userFlag = flag; }
    bool includeAudio() const { return m_includeAudio; }
    bool rawAudioEssence() const { return m_rawAudioEssence; }
    void setRawAudioEssence(bool raw) { m_rawAudioEssence = raw; }
    bool produceRawDecodedAudio() const { return m_produceRawDecodedAudio; }
    // Also the switch for rawDecodedPacking(): turning it off hides the stored packing without
    // losing it.
    void setProduceRawDecodedAudio(bool produce) { m_produceRawDecodedAudio = produce; }
    bool includeAncillaryData() const { return m_includeAncillaryData; }
    void setIncludeAncillaryData(bool include) { m_includeAncillaryData = include; }
    bool ignoreDolbyEStreams() const { return m_ignoreDolbyEStreams; }
    bool applyStartOffset() const { return m_applyStartOffset; }
    //! Whether the option is present; its value goes through the pointer.
    bool outputChannelCount(qint8 *value = nullptr) const;
    //! The stored packing while produceRawDecodedAudio is on, else the null packing.
    AudioPacking rawDecodedPacking() const;
    // 8 unless setBitDepth() has accepted another value.
    int bitDepth() const { return m_bitDepth; }

    // Streams, owned by the reader.
    FrameStream *frameStream() const { return m_frameStream.get(); }
    // Like the other stream getters, null until a stream is set, and valid only until that stream
    // is replaced or the reader is destroyed.
    PictureStream *pictureStream() const { return m_pictureStream.get(); }
    UncompressedAudioStream *audioOutputStream() const { return m_audioOutputStream.get(); }
    // Takes ownership and destroys the stream held before; passing null just removes it.
    void setFrameStream(std::unique_ptr<FrameStream> stream);
    void setPictureStream(std::unique_ptr<PictureStream> stream);
    void setAudioOutputStream(std::unique_ptr<UncompressedAudioStream> stream);

    // Clip metadata and tracks, filled by initialize.
    QString clipName() const { return m_clipName; }
    // The metadata setters store what they get, without checks or a link between fields.
    void setClipName(const QString &name) { m_clipName = name; }
    QString sourceName() const { return m_sourceName; }
    void setSourceName(const QString &name) { m_sourceName = name; }
    QString comment() const { return m_comment; }
    void setComment(const QString &comment) { m_comment = comment; }
    QString scene() const { return m_scene; }
    void setScene(const QString &scene) { m_scene = scene; }
    QString take() const { return m_take; }
    void setTake(const QString &take) { m_take = take; }
    QString projectName() const { return m_projectName; }
    void setProjectName(const QString &name) { m_projectName = name; }
    QDateTime creationDate() const { return m_creationDate; }
    void setCreationDate(const QDateTime &date) { m_creationDate = date; }
    QDateTime modificationDate() const { return m_modificationDate; }
    void setModificationDate(const QDateTime &date) { m_modificationDate = date; }
    Timecode startTimecode() const { return m_startTimecode; }
    void setStartTimecode(const Timecode &timecode) { m_startTimecode = timecode; }
    QImage image() const { return m_image; }
    void setImage(const QImage &image) { m_image = image; }
    // Returns a copy, so a changed map has to go back through setMetadata() to take effect.
    QVariantMap metadata() const { return m_metadata; }
    void setMetadata(const QVariantMap &metadata) { m_metadata = metadata; }

    // Empty until a track has been set, so test it before reading the value.
    std::optional<VideoTrackInfo> videoTrack() const { return m_videoTrack; }
    // From this call on setBitDepth() refuses, so the depth has to be chosen first. No method
    // empties the track again.
    void setVideoTrack(const VideoTrackInfo &track) { m_videoTrack = track; }
    QList<AudioTrackInfo> audioTracks() const { return m_audioTracks; }
    // Replaces the whole list. To add a track, take the copy from audioTracks(), append to it and
    // set it again.
    void setAudioTracks(const QList<AudioTrackInfo> &tracks) { m_audioTracks = tracks; }
    QList<DataTrackInfo> dataTracks() const { return m_dataTracks; }
    void setDataTracks(const QList<DataTrackInfo> &tracks) { m_dataTracks = tracks; }
    // Empty means that no ratio was set, which is different from holding a default-constructed
    // AspectRatio.
    std::optional<AspectRatio> displayAspectRatio() const { return m_displayAspectRatio; }
    void setDisplayAspectRatio(const AspectRatio &ratio) { m_displayAspectRatio = ratio; }

private:
    bool m_allowUnsafeEncodings = false;
    bool m_allowUnindexed = false;
    bool m_approximateGopStart = false;
    // On by default, as are both audio flags below except the one for raw decoded output; a caller
    // who wants otherwise has to switch it off before initialize().
    bool m_rawVideoEssence = true;
    bool m_userFlag = false;
    bool m_includeAudio = true;
    bool m_rawAudioEssence = true;
    bool m_produceRawDecodedAudio = false;
    bool m_includeAncillaryData = true;
    bool m_ignoreDolbyEStreams = false;
    bool m_applyStartOffset = true;
    // Empty is distinct from a stored 0, which is why outputChannelCount() reports presence apart
    // from the value.
    std::optional<qint8> m_outputChannelCount;

    // Members are destroyed in reverse order of declaration: the audio output stream goes first,
    // then the picture stream, then the frame stream. Moving these lines changes that teardown
    // order.
    std::unique_ptr<FrameStream> m_frameStream;
    std::unique_ptr<PictureStream> m_pictureStream;
    std::unique_ptr<UncompressedAudioStream> m_audioOutputStream;

    QString m_clipName;
    QString m_sourceName;
    QString m_comment;
    QString m_scene;
    QString m_take;
    QString m_projectName;
    QDateTime m_creationDate;
    QDateTime m_modificationDate;
    Timecode m_startTimecode;
    QImage m_image;
    QVariantMap m_metadata;
    // Its presence doubles as the lock that setBitDepth() tests.
    std::optional<VideoTrackInfo> m_videoTrack;
    QList<AudioTrackInfo> m_audioTracks;
    QList<DataTrackInfo> m_dataTracks;
    std::optional<AspectRatio> m_displayAspectRatio;
    // setBitDepth() stores its argument without a range check, so code using the depth cannot
    // assume particular values.
    qint32 m_bitDepth = 8;
    // Holds the requested packing even while production is off; read it through
    // rawDecodedPacking(), which applies the switch.
    AudioPacking m_rawDecodedPacking;
};

} // namespace Media
