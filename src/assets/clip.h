#pragma once

#include "assets/asset.h"
#include "data/clipdata.h"
#include "media/openspec.h"
#include "media/timecode.h"
#include "media/timecodeperiod.h"
#include "util/filetype.h"

#include <QFileInfo>

namespace Kelm {

class AssetRegister;
class ClipPrivate;

//! The live object behind one clip: a clip of the asset database known by its id,
//! or a clip of local media files known by its open parameters. Its record and child list
//! sit behind the clip's own mutex; readers get copies. A parent clip's mutex is
//! always taken before its children's.
class Clip : public Asset
{
    Q_OBJECT

public:
    //! Load modes of get(): Synchronous loads on the calling thread.
    enum Mode { Queued = 0, Synchronous = 1 };
    //! Option bits of displayName().
    enum NameOption : unsigned { FallBackToFileName = 1, WithExtension = 2 };

    Clip(const ClipData &record, bool registered);
    Clip(const Media::OpenSpec &spec, bool registered);
    Clip(int clipId, bool registered);
    ~Clip() override;

    static ClipPtr get(int clipId, int mode);
    static ClipPtr fromData(const ClipData &record);
    static ClipPtr createClip(const Media::OpenSpec &spec);
    //! \a primary, the primary file the clip opens, is asked whether it is there and
    //! its size (see matchesFile): on the window's thread, hand over one read elsewhere.
    static ClipPtr createClip(const Media::OpenSpec &spec, const QFileInfo &primary);
    static ClipPtr createClip(const QFileInfo &file);
    static void refreshClip(int clipId);
    //! refreshClip() for each of the clips, with one log line for them all: a
    //! message may name a great many clips, most of which this client never holds.
    static void refreshClips(const QList<int> &clipIds);
    static ClipPtrList clipsOfCaptureChain(int captureId, int mode);

    // Record access: copies taken under the clip mutex.
    int id() const;
    ClipData clipData() const;
    ClipMetaData metaData() const;
    CaptureData captureData() const;
    int metadataId() const;
    int captureId() const;
    int assetId() const;
    int parentClipID() const;
    int virtualParentClipID() const;
    bool hasVideo() const;
    bool hasAudio() const;
    bool hasData() const;
    VideoEssenceData videoEssenceData() const;
    QList<AudioEssenceData> audioEssences() const;
    int audioEssenceCount() const;
    int dataEssenceCount() const;
    int audioBitDepth() const;
    int audioSampleRate() const;
    Media::Timecode startTimecode() const;
    Media::Timecode endTimecode() const;
    Media::TimecodePeriod period() const;
    Media::Timecode metadataTimecodeIn() const;
    Media::Timecode metadataTimecodeOut() const;
    Media::TimecodePeriod inOutPeriod() const;
    ClipPtrList childClips() const;
    ClipPtrList chainClips(int mode) const;
    qint64 offsetInCapture() const;
    bool isOnlineFor(const Media::TimecodePeriod &period) const;
    //! The status flags, with the online bit (1) when the clip or a child clip
    //! holding \a period is online: a parent kept offline still plays that
    //! period through its online children.
    int statusFlagsFor(const Media::TimecodePeriod &period) const;
    ClipPtrList clipsOnlineFor(const Media::TimecodePeriod &period) const;
    FileLocationData mainFileLocation() const;
    QString mediaFileName() const;
    QString localVideoFilePath() const;
    //! The file localVideoFilePath() answers with when it exists, taken from
    //! \a record without asking the disk, which may hang (a pulled card).
    static QString videoFilePathOf(const ClipData &record);
    QList<FileLocationData> fileLocations() const;
    QList<FileLocationData> videoFileLocations() const;
    qint64 totalFilesize() const;
    //! What matchesFile asks of the file at \a path (whether it is there, its
    //! size), read now into the QFileInfo's cache: read it where the disk may wait
    //! and hand it to matchesFile or createClip on the window's thread.
    static QFileInfo readForMatch(const QString &path);
    //! Whether \a file is this clip's video file, by its path and the size recorded.
    //! Only a file of that path is asked whether it is there and its size, and a
    //! QFileInfo read beforehand (QFileInfo::stat, off the window's thread) answers
    //! both without the disk, which may hang (a pulled card, a silent share).
    bool matchesFile(const QFileInfo &file) const;
    int proxyId() const;
    QString proxyPath() const;
    QString localProxyFile() const;
    void setLocalProxyFile(const QString &path);
    bool isCapturing() const;
    bool hasOpenSpec() const;
    //! The local file a clip of a card or folder was made from; empty for others.
    QString openSpecFile() const;
    //! What the reader refused or left out of the clip's files at the last
    //! pass, in the user's words: for a clip that is not valid, why; for a
    //! valid one, what it plays without. Empty when the files were read whole.
    QString readProblem() const;

    QString displayName(unsigned options) const;
    QString name() const override;
    QString debugString() const override;
    QString fileExtension() const;
    QString videoCodecName() const;
    Util::FileType fileType() const;
    int wrapperType() const;
    static bool isOp1aClip(ClipPtr clip);
    static bool isOpAtomClip(ClipPtr clip);
    //! An OP-Atom clip whose main file lies in a P2 card's CONTENTS/VIDEO folder.
    static bool isP2CardClip(ClipPtr clip);
    int statusFlags() const override;

    void setName(const QString &name, int source);
    void setScene(const QString &scene, int source);
    void setTake(const QString &take, int source);
    void setTimecodeIn(const Media::Timecode &timecode, int source);
    void setTimecodeOut(const Media::Timecode &timecode, int source);
    void setProject(const QString &project, int source);
    void setTape(const QString &tape, int source);
    //! The end of a growing clip: shown, never sent.
    void setTimecodeEnd(const Media::Timecode &timecode);
    void setCapturing(bool capturing);

    GenerateResult generate() override;
    void requestGenerate(bool toHead) override;
    bool isValid() const override;
    void invalidate() override;
    AssetData *assetData() override;
    const AssetData *assetData() const override;
    //! Sends the marked parts of the record; true when every part with marks went out.
    bool update() override;

    //! Takes a new record (loading its child clips); emits nothing.
    bool setData(const ClipData &record);
    //! setData, then announces the new state.
    void assignData(const ClipData &record);
    //! Loads the record from the metadata service on the calling thread; false,
    //! with the record, id and unsent edits kept, when the service did not give it.
    bool reloadFromServer();
    //! With source 1: sends the marked parts; true when something was sent and
    //! every call succeeded.
    bool sendChanges(int source);
    //! Whether edits that the write-back would send are not stored yet (marked,
    //! or on their way to the service).
    bool hasUnsentEdits() const;
    //! The record with every edit the service has not stored marked: those still
    //! marked and those on their way (which a failure would mark again).
    ClipData unsentEdits() const;
    //! Takes the edits an earlier run could not store (the marked parts of
    //! \a earlier), marked, so that the write-back sends them; a field this run
    //! has marked keeps its newer value. A part this clip has not loaded yet is
    //! taken whole, so the edits keep their record's ids until the clip loads.
    //! False when \a earlier names another clip or a part of another record.
    bool takeEarlierEdits(const ClipData &earlier);

    static FileData quickFileRecord(const QFileInfo &file);
    static FileData hashedFileRecord(const QFileInfo &file);

protected:
    QMutex *recordLock() const override;

private:
    friend class AssetRegister;
    friend class ClipPrivate;

    template<typename Read>
    auto withRecord(Read read) const;
    template<typename Value, typename Get, typename Set>
    void setValue(const Value &value, int source, Get get, Set set, int recordField, bool capturePart, Field field);

    void loadData();
    void generateFromLocalFiles();
    bool buildFromMediaInfo(const FileData &primary);
    void setReadProblem(const QString &problem);
    bool isRegistered() const { return m_registered; }
    void setRegistered(bool registered) { m_registered = registered; }

    bool m_registered = false;
    ClipPrivate *d;
};

} // namespace Kelm

Q_DECLARE_METATYPE(Kelm::ClipPtr)
