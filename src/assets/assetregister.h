#pragma once

#include "assets/asset.h"
#include "assets/assetregister_p.h"
#include "util/updatethreadmanager.h"

#include <atomic>
#include <functional>
#include <memory>

#include <QDeadlineTimer>
#include <QList>
#include <QFileInfo>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QVariant>

namespace Media {
class OpenSpec;
}

namespace Kelm {

class ClipData;
class FileLocationData;
class ImageEssenceData;
class Sequence;

//! The directory of live assets: at most one registered live object per clip,
//! file, image and sequence id, an update thread that writes their marked changes back, and
//! the slots through which values pushed by the servers reach them (always as
//! change source 2). It holds no references; an object leaves when destroyed.
//! Each list has its own mutex and the register never holds two at once (beside
//! a list's mutex only its index's id lock, which is taken last).
class AssetRegister : public QObject
{
    Q_OBJECT

public:
    AssetRegister();
    ~AssetRegister() override;

    static AssetRegister *instance();
    static void setInstance(AssetRegister *reg);

    //! Starts the write-back thread with passes every \a intervalMs and returns
    //! once it accepts items.
    void startUpdates(int intervalMs);
    //! Runs \a job on the write-back thread after the jobs posted before it, so
    //! that a send the user asked for waits for the metadata service there, not
    //! on the calling thread. False, with \a job dropped, when the thread does
    //! not take jobs (not started, or shutting down).
    bool post(std::function<void()> job);
    //! Runs \a job on the write-back thread once the shared retry pause before
    //! retry \a retry has passed (util/retrydelay.h); the thread serves its other
    //! jobs and passes meanwhile. False, with \a job dropped, as for post.
    bool postAfterRetryPause(quint32 retry, std::function<void()> job);
    //! At the end of the run: the registered clips' edits that the service has not
    //! stored get one more send, on a thread of its own, started here so that it
    //! runs beside the caller's other work at the close.
    class LastSend
    {
    public:
        //! Waits until the send has ended or \a deadline has passed; returns the
        //! names of the clips whose edits are still unsent then.
        QStringList finish(QDeadlineTimer deadline) const;

    private:
        friend class AssetRegister;
        ClipPtrList m_clips;
        std::shared_ptr<std::atomic<bool>> m_done;
    };
    LastSend startLastSend();
    //! The registered clips whose edits the service has not stored, in the order
    //! of registration.
    ClipPtrList clipsWithUnsentEdits() const;

    // Registration, by the kinds' constructors and destructors.
    void addImpl(Clip *clip);
    void removeImpl(Clip *clip);
    void addFile(File *file);
    void removeFile(File *file);
    void addImage(Image *image);
    void removeImage(Image *image);
    void addSequence(Sequence *sequence);
    void removeSequence(Sequence *sequence);

    // Lookups: none creates; each result carries a reference for the caller.
    ClipPtr clip(int clipId) const;
    ClipPtr clipForAsset(int assetId) const;
    ClipPtrList clipsForCapture(int captureId) const;
    FilePtr file(int fileId) const;
    FilePtr fileForAsset(int assetId) const;
    ImagePtr image(int imageId) const;
    ImagePtr imageForAsset(int assetId) const;
    QExplicitlySharedDataPointer<Sequence> sequence(int sequenceId) const;
    int clipCount() const;
    //! The ids from 1 of the registered clips.
    QSet<int> clipIds() const;

    // Find or create: \a created tells whether a new object was made. Two callers
    // asking at once for the same id get the same object.
    ClipPtr findOrCreateClip(const ClipData &record, bool &created);
    ClipPtr findOrCreateClip(const Media::OpenSpec &spec, bool &created);
    //! \a primary is the primary file the clip opens, asked whether it is there and
    //! its size when a registered clip names it (see Clip::matchesFile).
    ClipPtr findOrCreateClip(const Media::OpenSpec &spec, const QFileInfo &primary, bool &created);
    ClipPtr findOrCreateClip(int clipId, bool &created);
    FilePtr findOrCreateFile(const FileLocationData &record, bool &created);
    FilePtr findOrCreateFile(int fileId, bool &created);
    ImagePtr findOrCreateImage(const ImageEssenceData &record, bool &created);
    ImagePtr findOrCreateImage(int imageId, bool &created);
    //! The live database sequence of the id.
    QExplicitlySharedDataPointer<Sequence> findOrCreateSequence(int sequenceId, bool &created);

    void invalidateClip(int clipId);
    void regenerateAsset(int assetId);
    void notifyFilesChanged();
    void notifySequenceChanged(int sequenceId);

public slots:
    void updateClipMetaData(int clipMetaId, Kelm::Field field, QVariant value);
    void updateClipCaptureMetaData(int clipCaptureId, Kelm::Field field, QVariant value);
    void updateAssetMetaData(int assetId, Kelm::Field field, QVariant value);
    void updateAssetCustomMetaData(int assetId, QString dbKey, QVariant value);
    void setCapturingFiles(QList<int> fileIDs);

signals:
    void filesChanged();
    void sequenceChanged(int sequence_db_id);

private:
    AssetPtr assetForAsset(int assetId) const;
    ClipPtr adoptClip(ClipPtr made, bool &created, const QFileInfo &primary = QFileInfo());
    template<typename T>
    QExplicitlySharedDataPointer<T> adopt(QExplicitlySharedDataPointer<T> made, AssetIndex<T> &index, QMutex &mutex,
                                         bool &created);
    void applyClipField(const ClipPtr &clip, Field field, const QVariant &value);

    // Lives on the write-back thread and runs the posted jobs; it goes, with the
    // jobs not run yet, when that thread ends. Declared before the thread, which
    // ends (and so uses them) while it is destroyed.
    QMutex m_jobsMutex;
    QObject *m_jobs = nullptr; // guarded by m_jobsMutex
    UpdateThreadManager m_updates;
    std::atomic<bool> m_shutdown{ false };
    // A lookup by id takes only the index's own lock; the kind's lock guards the
    // rest (registration, and the walks that call into the objects).
    mutable QMutex m_clipsMutex; // guards m_clips and m_capturingIds
    AssetIndex<Clip> m_clips{ this };
    QList<int> m_capturingIds;
    mutable QMutex m_imagesMutex;
    AssetIndex<Image> m_images{ this };
    mutable QMutex m_filesMutex;
    AssetIndex<File> m_files{ this };
    mutable QMutex m_sequencesMutex;
    AssetIndex<Sequence> m_sequences{ this };
};

} // namespace Kelm
