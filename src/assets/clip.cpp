/*
 * Keeps one media clip as a live record that is filled from the server by id, handed in ready
 * made, or built from a local file through the media information provider. Accessors read the
 * record under its mutex; setters change it there, signal the views and leave the write to
 * AssetWriteBack. Loading goes through generate() or a synchronous get(), one at a time per clip
 * under loadMutex, and the atomic flags local, fullPass and refreshDue say which steps are still
 * due. Server records enter through setData(), which also fetches the child clips and carries file
 * information and unsent edits over from the old record.
 */
#include "assets/clip.h"

#include "assets/assetdatagenerator.h"
#include "assets/assetregister.h"
#include "assets/assetwriteback.h"
#include "assets/mediainformationprovider.h"
#include "clients/json/kelmapi.h"
#include "data/hash.h"
#include "database/sqlcapture.h"
#include "database/sqlclip.h"
#include "database/sqlfile.h"
#include "util/imageutils.h"
#include "util/jsonclient.h"
#include "util/usernotices.h"
#include "util/wrappertype.h"

#include <QDebug>
#include <QMutex>
#include <QSet>

#include <mutex>
#include <optional>

namespace Kelm {

//! The clip's own state: flags of the generation, the cached values and the record
//! with its child clips behind the mutex.
class ClipPrivate
{
public:
    // What isValid() reports. A failed load clears it while the record keeps its id and edits, so
    // a clip that is not loaded can still hold something to send.
    std::atomic<bool> loaded{ false };
    // The quick pass over the local files is still due. buildFromMediaInfo() uses it up, whether
    // or not the pass finds anything.
    std::atomic<bool> local{ false };
    // The pass that adds the files' digests is still due. It is cleared for files on slow devices
    // and when the file is gone.
    std::atomic<bool> fullPass{ false };
    // The server's record is to be fetched. It waits until neither local nor fullPass is set.
    std::atomic<bool> refreshDue{ false };
    std::atomic<bool> capturing{ false };
    // The answer of statusFlags(), or -1 when it has to be worked out anew.
    std::atomic<int> cachedStatusFlags{ -1 };
    //! Whether the log says already that the clip's changes have nowhere to go.
    std::atomic<bool> unaddressedTold{ false };
    // Read without a lock, which holds only as long as nothing writes it after construction. It is
    // empty for clips made from a record or an id.
    std::optional<Media::OpenSpec> openSpec; // set in the constructor only
    QMutex loadMutex; // one load of the clip at a time (generator or synchronous)
    //! The quick answer of a pass whose full pass is still due, with the size
    //! and time of the file it describes (guarded by loadMutex).
    std::optional<Media::ClipInfo> quickAnswer;
    qint64 quickAnswerSize = -1;
    QDateTime quickAnswerModified;
    mutable QMutex mutex; // guards everything below
    // Given out as a copy, so that the children can be asked without this clip's mutex being held.
    ClipPtrList childClips;
    // The lower-case suffix, worked out when first asked for. Code that replaces the record must
    // clear it.
    QString extension;
    QString localProxyFile;
    //! What the last pass's reader refused or left out of the files.
    QString readProblem;
    // The marks in its asset, metadata and capture parts tell which fields still have to be sent.
    ClipData record;
    // The copies being sent while the mutex is free. A reload, unsentEdits() and hasUnsentEdits()
    // must take them into account, as the live fields are unmarked for that time.
    AssetWriteBack::InFlight<AssetData> assetInFlight;
    AssetWriteBack::InFlight<ClipMetaData> metadataInFlight;
    AssetWriteBack::InFlight<CaptureData> captureInFlight;
};

namespace {
// Clips whose record this thread is taking in, so that a child list that names
// the clip itself or one of its parents is not followed round for ever.
thread_local QSet<int> recordsInProgress;

// The text after the last dot, in lower case: "A001.take.MXF" gives "mxf". A name without a dot,
// or one that ends in a dot, gives an empty string.
QString fileExtensionOf(const QString &name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 ? name.mid(dot + 1).toLower() : QString();
}
} // namespace

// The record is complete, so the clip starts valid with no pass pending. setData() fetches the
// listed children synchronously, so this constructor can wait for the server.
Clip::Clip(const ClipData &record, bool registered) : d(new ClipPrivate)
{
    d->record.setClipID(record.clipID());
    noteId(record.clipID());
    setData(record);
    d->loaded.store(true);
    setGeneratePending(false);
    if (registered) {
        // Registered last, when the record is in place and the clip reads as loaded, because from
        // here on other threads can find it.
        if (AssetRegister *reg = AssetRegister::instance()) {
            m_registered = true;
            reg->addImpl(this);
        }
    }
}

// Opens no media: it only notes which passes are due. When the primary is not an existing local
// file the clip stays without a spec, unregistered and with nothing due, which hasOpenSpec()
// tells.
Clip::Clip(const Media::OpenSpec &spec, bool registered) : d(new ClipPrivate)
{
    const QFileInfo primary(spec.primary().toLocalFile());
    if (!spec.primary().isLocalFile() || !primary.exists())
        return;
    d->openSpec = spec;
    d->local.store(true);
    d->fullPass.store(true);
    if (registered) {
        if (AssetRegister *reg = AssetRegister::instance()) {
            m_registered = true;
            reg->addImpl(this);
        }
    }
}

// Knows nothing but its id. The first pass fetches the record, and until then isValid() is false
// and the other fields hold their defaults.
Clip::Clip(int clipId, bool registered) : d(new ClipPrivate)
{
    d->record.setClipID(clipId);
    noteId(clipId);
    d->refreshDue.store(true);
    if (registered) {
        if (AssetRegister *reg = AssetRegister::instance()) {
            m_registered = true;
            reg->addImpl(this);
        }
    }
}

Clip::~Clip()
{
    // Cuts the signal connections first, so that no receiver hears from a clip that is being taken
    // apart.
    disconnect();
    // From the register that holds it, which need not be the current one.
    if (AssetRegister *reg = heldBy())
        reg->removeImpl(this);
    delete d;
    d = nullptr;
}

template<typename Read>
auto Clip::withRecord(Read read) const
{
    // The result is returned by value, so nothing handed out refers into the guarded record. The
    // mutex is not recursive: a callback that calls another locking method of this clip would wait
    // for itself for ever.
    QMutexLocker lock(&d->mutex);
    return read(d->record);
}

// A clip that the register held already and that is valid comes back at once. Otherwise the mode
// decides: Synchronous loads on the calling thread, anything else queues the clip and returns it
// possibly not loaded yet, so the caller has to check isValid() or wait for the signal.
ClipPtr Clip::get(int clipId, int mode)
{
    AssetRegister *reg = AssetRegister::instance();
    if (!reg)
        return {};
    bool created = false;
    ClipPtr clip = reg->findOrCreateClip(clipId, created);
    if (!clip)
        return clip;
    AssetDataGenerator *generator = AssetDataGenerator::instance();
    if (!created && clip->isValid())
        return clip;
    if (mode != Synchronous) {
        if (generator)
            generator->submitAsset(AssetPtr(clip.data()), false);
        return clip;
    }
    // Taken off the queue because this thread does the load now. A pass that is running already is
    // covered by loadMutex below.
    if (generator)
        generator->removePending(AssetPtr(clip.data()));
    {
        // A thread that holds the load lock of another clip (loading its children)
        // never waits for this one's: two threads loading clips that list each
        // other as children would each hold one lock and wait for the other's for
        // ever. A load under way elsewhere makes the clip valid on its own.
        std::unique_lock<QMutex> load(clip->d->loadMutex, std::defer_lock);
        // A non-empty set means that this thread is inside setData() of another clip, fetching
        // children. If clips 5 and 8 list each other and two threads load one each, both find the
        // other's lock taken, return that clip as it is and go on.
        if (recordsInProgress.isEmpty())
            load.lock();
        else if (!load.try_lock())
            return clip;
        // Asked again under the lock, since another thread may have finished the load while this
        // one waited.
        if (!clip->isValid()) {
            const bool loaded = clip->reloadFromServer();
            clip->d->loaded.store(loaded);
            clip->d->refreshDue.store(false);
            clip->setGeneratePending(false);
        }
    }
    // After loadMutex is released, so that a slot run directly can load or generate this clip. The
    // signal comes after a failed load too; receivers have to ask isValid().
    clip->bumpRevision();
    emit clip->valueChanged(ValidityField);
    return clip;
}

ClipPtr Clip::fromData(const ClipData &record)
{
    AssetRegister *reg = AssetRegister::instance();
    if (!reg)
        return {};
    bool created = false;
    return reg->findOrCreateClip(record, created);
}

ClipPtr Clip::createClip(const Media::OpenSpec &spec)
{
    return createClip(spec, QFileInfo(spec.primary().toLocalFile()));
}

ClipPtr Clip::createClip(const Media::OpenSpec &spec, const QFileInfo &primary)
{
    AssetRegister *reg = AssetRegister::instance();
    if (!reg)
        return {};
    bool created = false;
    ClipPtr clip = reg->findOrCreateClip(spec, primary, created);
    // A clip that existed before keeps its state and its passes. Only one created by this call is
    // set up and queued.
    if (!clip || !created)
        return clip;
    if (!spec.fastDevice()) {
        // Without the full pass no digest is made, so the clip is not looked up in the database by
        // its file. Cleared before the submit, so that the first pass sees it already.
        clip->d->fullPass.store(false);
        qWarning() << "Clip::createClip - disabling full pass due to slow device";
    }
    if (AssetDataGenerator *generator = AssetDataGenerator::instance())
        generator->submitAsset(AssetPtr(clip.data()), false);
    return clip;
}

ClipPtr Clip::createClip(const QFileInfo &file)
{
    Media::OpenSpec spec;
    spec.setPrimary(file);
    return createClip(spec, file);
}

void Clip::refreshClip(int clipId)
{
    qDebug() << "refreshClip ID:" << clipId;
    AssetRegister *reg = AssetRegister::instance();
    if (!reg)
        return;
    // Looks among the registered clips only: an id that no clip is held for creates nothing and
    // asks nothing of the server.
    if (ClipPtr clip = reg->clip(clipId)) {
        qDebug() << "refreshClip refreshing...:" << clipId;
        clip->requestGenerate(true);
    }
}

void Clip::refreshClips(const QList<int> &clipIds)
{
    AssetRegister *reg = AssetRegister::instance();
    if (!reg || clipIds.isEmpty())
        return;
    int refreshed = 0;
    for (int clipId : clipIds) {
        if (ClipPtr clip = reg->clip(clipId)) {
            clip->requestGenerate(true);
            ++refreshed;
        }
    }
    qDebug() << "refreshClips: refreshing" << refreshed << "of" << clipIds.size() << "clips";
}

ClipPtrList Clip::clipsOfCaptureChain(int captureId, int mode)
{
    ClipPtrList clips;
    // The clips come in the order of the database's list, which offsetInCapture() counts on. In a
    // mode other than Synchronous some of them may not be loaded yet.
    for (int id : SQL::Capture::clipIdsForChain(captureId)) {
        if (ClipPtr clip = get(id, mode))
            clips.append(clip);
    }
    return clips;
}

// ---- record access

int Clip::id() const
{
    if (!d)
        return -1;
    return withRecord([](const ClipData &r) { return r.clipID(); });
}

ClipData Clip::clipData() const
{
    return withRecord([](const ClipData &r) { return r; });
}

ClipMetaData Clip::metaData() const
{
    return withRecord([](const ClipData &r) { return r.metadata(); });
}

CaptureData Clip::captureData() const
{
    return withRecord([](const ClipData &r) { return r.capture(); });
}

int Clip::metadataId() const
{
    return withRecord([](const ClipData &r) { return r.metadata().metadataID(); });
}

int Clip::captureId() const
{
    return withRecord([](const ClipData &r) { return r.capture().captureID(); });
}

int Clip::assetId() const
{
    return withRecord([](const ClipData &r) { return r.asset().assetID(); });
}

int Clip::parentClipID() const
{
    return d ? withRecord([](const ClipData &r) { return r.parentClipID(); }) : -1;
}

int Clip::virtualParentClipID() const
{
    return d ? withRecord([](const ClipData &r) { return r.virtualParentClipID(); }) : -1;
}

bool Clip::hasVideo() const
{
    return withRecord([](const ClipData &r) { return !r.video().isEmpty(); });
}

bool Clip::hasAudio() const
{
    return withRecord([](const ClipData &r) { return !r.audio().isEmpty(); });
}

bool Clip::hasData() const
{
    return withRecord([](const ClipData &r) { return !r.data().isEmpty(); });
}

VideoEssenceData Clip::videoEssenceData() const
{
    const std::optional<VideoEssenceData> video = withRecord([](const ClipData &r) {
        return r.video().isEmpty() ? std::optional<VideoEssenceData>() : r.video().first();
    });
    // A clip without video answers with a default value and a warning, so callers ask hasVideo()
    // first.
    if (!video) {
        qWarning() << "Clip::videoEssenceData() - called on audio only Clip";
        return VideoEssenceData();
    }
    return *video;
}

QList<AudioEssenceData> Clip::audioEssences() const
{
    return withRecord([](const ClipData &r) { return r.audio(); });
}

int Clip::audioEssenceCount() const
{
    return withRecord([](const ClipData &r) { return r.audio().size(); });
}

int Clip::dataEssenceCount() const
{
    return withRecord([](const ClipData &r) { return r.data().size(); });
}

int Clip::audioBitDepth() const
{
    // The first audio essence speaks for the whole clip; without audio the answer is 16.
    return withRecord([](const ClipData &r) { return r.audio().isEmpty() ? 16 : r.audio().first().bitDepth(); });
}

int Clip::audioSampleRate() const
{
    // As with the bit depth, the first essence decides, and a clip without audio answers 48000.
    return withRecord([](const ClipData &r) { return r.audio().isEmpty() ? 48000 : r.audio().first().sampleRate(); });
}

Media::Timecode Clip::startTimecode() const
{
    return withRecord([](const ClipData &r) { return r.timecodeStart(); });
}

Media::Timecode Clip::endTimecode() const
{
    return withRecord([](const ClipData &r) { return r.timecodeEnd(); });
}

Media::TimecodePeriod Clip::period() const
{
    return withRecord([](const ClipData &r) { return r.timecodePeriod(); });
}

Media::Timecode Clip::metadataTimecodeIn() const
{
    return withRecord([](const ClipData &r) { return r.metadata().timecodeIn(); });
}

Media::Timecode Clip::metadataTimecodeOut() const
{
    return withRecord([](const ClipData &r) { return r.metadata().timecodeOut(); });
}

Media::TimecodePeriod Clip::inOutPeriod() const
{
    // One copy of the record for all four timecodes, so that an edit made meanwhile cannot mix an
    // old in point with a new out point.
    const ClipData r = clipData();
    const Media::TimecodePeriod whole = r.timecodePeriod();
    Media::Timecode in = r.metadata().timecodeIn();
    Media::Timecode out = r.metadata().timecodeOut();
    // A mark without a valid frame rate or outside the clip counts as not set: on a clip from 100
    // to 200, an in point of 50 becomes 100. The out point is treated alike, with the clip's end.
    if (!in.frameRate().isValid() || !whole.contains(in))
        in = r.timecodeStart();
    if (!out.frameRate().isValid() || !whole.contains(out))
        out = r.timecodeEnd();
    if (whole.compare(out, in))
        out = r.timecodeEnd();
    // Two marks at frame 0 stand for no marks. On a clip from 0 to 250 this gives the whole clip
    // instead of an empty section.
    if (in.frames() == 0 && out.frames() == 0) {
        in = r.timecodeStart();
        out = r.timecodeEnd();
    }
    return Media::TimecodePeriod(in, out);
}

ClipPtrList Clip::childClips() const
{
    QMutexLocker lock(&d->mutex);
    return d->childClips;
}

ClipPtrList Clip::chainClips(int mode) const
{
    return clipsOfCaptureChain(captureId(), mode);
}

qint64 Clip::offsetInCapture() const
{
    // Adds up the durations of the clips ahead of this one in its chain: behind clips of 100 and
    // 250 frames the offset is 350. The chain is loaded synchronously, so the call can wait for
    // the server.
    const int own = id();
    qint64 offset = 0;
    for (const ClipPtr &clip : clipsOfCaptureChain(captureId(), Synchronous)) {
        if (clip->id() == own)
            return offset;
        offset += Media::Timecode::durationTo(clip->startTimecode(), clip->endTimecode()).frames();
    }
    // The 0 returned here is also the offset of a chain's first clip; only the warning tells the
    // two apart.
    qWarning() << "Capture::offsetInCapture: clip wasn't in this capture";
    return 0;
}

// A clip counts as online only when its flags say so: flags not worked out yet
// are worked out here, never taken for "online".
bool Clip::isOnlineFor(const Media::TimecodePeriod &span) const
{
    // One clip has to hold the whole span, either this one or a single clip below it. Two children
    // that each hold half of it do not make it online.
    if ((statusFlags() & 1) && period().contains(span))
        return true;
    for (const ClipPtr &child : childClips()) {
        if (child->isOnlineFor(span))
            return true;
    }
    return false;
}

int Clip::statusFlagsFor(const Media::TimecodePeriod &span) const
{
    const int flags = statusFlags();
    // Adds the online bit when a child can stand in for this clip. The bit is not removed here, so
    // a clip that is online itself keeps it for a span outside its period.
    return isOnlineFor(span) ? flags | 1 : flags;
}

ClipPtrList Clip::clipsOnlineFor(const Media::TimecodePeriod &span) const
{
    // This clip comes first, then each child followed by its own children. A clip reached by two
    // ways is listed twice.
    ClipPtrList result;
    if ((statusFlags() & 1) && period().contains(span))
        result.append(ClipPtr(const_cast<Clip *>(this)));
    for (const ClipPtr &child : childClips())
        result += child->clipsOnlineFor(span);
    return result;
}

FileLocationData Clip::mainFileLocation() const
{
    return withRecord([](const ClipData &r) { return r.firstFile(); });
}

QString Clip::mediaFileName() const
{
    const QString recorded = withRecord([](const ClipData &r) { return r.fileName(); });
    // A clip its reader refused has no file in its record: it is still named
    // by the file it was made from.
    if (recorded.isEmpty() && d->openSpec)
        return QFileInfo(openSpecFile()).fileName();
    return recorded;
}

// Names the path without asking whether the file exists. Static and given the record, so that it
// can run inside withRecord() without locking again.
QString Clip::videoFilePathOf(const ClipData &record)
{
    const FileLocationData file = record.video().isEmpty() ? FileLocationData() : record.video().first().file();
    // With no file information, localPath() asks nothing of the disk: it names
    // the first location.
    QFileInfo info = file.fileInfo();
    if (info.filePath().isEmpty())
        info = QFileInfo(file.localPath());
    return info.filePath().isEmpty() ? QString() : info.absoluteFilePath();
}

QString Clip::localVideoFilePath() const
{
    const QString path = withRecord([](const ClipData &r) { return videoFilePathOf(r); });
    // The check for existence runs after the mutex is released, so that a slow disk does not hold
    // up other readers of the record.
    if (path.isEmpty() || !QFileInfo::exists(path))
        return {};
    return path;
}

QList<FileLocationData> Clip::fileLocations() const
{
    const ClipData r = clipData();
    QList<FileLocationData> result;
    QSet<int> seen;
    // Lists a file once, at its first use: video and two audio tracks in file 7 give one entry.
    // Files without an id cannot be told apart by it, so each of them is kept.
    auto add = [&](const FileLocationData &file) {
        const int fileId = file.fileData().fileID();
        if (fileId > 0 && seen.contains(fileId))
            return;
        seen.insert(fileId);
        result.append(file);
    };
    for (const VideoEssenceData &e : r.video())
        add(e.file());
    for (const AudioEssenceData &e : r.audio())
        add(e.file());
    for (const DataEssenceData &e : r.data())
        add(e.file());
    return result;
}

QList<FileLocationData> Clip::videoFileLocations() const
{
    QList<FileLocationData> result;
    QSet<int> seen;
    for (const VideoEssenceData &e : withRecord([](const ClipData &r) { return r.video(); })) {
        const int fileId = e.file().fileData().fileID();
        if (fileId > 0 && seen.contains(fileId))
            continue;
        seen.insert(fileId);
        result.append(e.file());
    }
    return result;
}

qint64 Clip::totalFilesize() const
{
    return withRecord([](const ClipData &r) { return r.totalFilesize(); });
}

QFileInfo Clip::readForMatch(const QString &path)
{
    // QFileInfo remembers what it has read. Asking for existence and size here, with the results
    // unused, lets matchesFile() compare the returned copy with many clips without going to the
    // disk each time.
    QFileInfo file(path);
    if (file.exists())
        file.size();
    return file;
}

bool Clip::matchesFile(const QFileInfo &file) const
{
    const QString path = file.filePath().isEmpty() ? QString() : file.absoluteFilePath();
    // No file names no clip: a clip whose file is on no local disk (a capture
    // still recording, a clip of the server) has no local path to match either.
    if (path.isEmpty())
        return false;
    // A local clip not generated yet is known by its primary file.
    if (d->openSpec && !hasVideo())
        return QFileInfo(d->openSpec->primary().toLocalFile()).absoluteFilePath() == path;
    // Compared by name first: finding a clip then asks about no file but the one
    // looked for, and asks the caller's QFileInfo, which may have read it already.
    if (path != withRecord([](const ClipData &r) { return videoFilePathOf(r); }) || !file.exists())
        return false;
    // A second look at the record, which may have been replaced since the path was compared. A
    // clip that has lost its video by then gives -1, which no file size equals.
    const qint64 size = withRecord([](const ClipData &r) {
        return r.video().isEmpty() ? qint64(-1) : r.video().first().fileData().filesize();
    });
    if (size == file.size())
        return true;
    qDebug() << "file path matched but not size";
    return false;
}

int Clip::proxyId() const
{
    return withRecord([](const ClipData &r) { return r.proxyIDFor(1); });
}

QString Clip::proxyPath() const
{
    return withRecord([](const ClipData &r) { return r.clipID() > 0 ? r.proxy(1) : QString(); });
}

QString Clip::localProxyFile() const
{
    QMutexLocker lock(&d->mutex);
    return d->localProxyFile;
}

void Clip::setLocalProxyFile(const QString &path)
{
    QMutexLocker lock(&d->mutex);
    d->localProxyFile = path;
}

bool Clip::isCapturing() const
{
    return d->capturing.load();
}

bool Clip::hasOpenSpec() const
{
    return d->openSpec.has_value();
}

QString Clip::openSpecFile() const
{
    return d->openSpec ? d->openSpec->primary().toLocalFile() : QString();
}

QString Clip::readProblem() const
{
    QMutexLocker lock(&d->mutex);
    return d->readProblem;
}

void Clip::setReadProblem(const QString &problem)
{
    QMutexLocker lock(&d->mutex);
    d->readProblem = problem;
}

// ---- names and kinds

QString Clip::displayName(unsigned options) const
{
    // With no options this is the recorded name alone, even when empty. A nameless clip of the
    // file "A001.MXF" is called "A001" with FallBackToFileName and "A001.MXF" with WithExtension
    // as well.
    const QString clipName = withRecord([](const ClipData &r) { return r.metadata().clipName(); });
    if (options == 0)
        return clipName;
    QString name = clipName;
    if (name.isEmpty() && (options & FallBackToFileName)) {
        const QString file = mediaFileName();
        if (options & WithExtension)
            return file;
        const int dot = file.lastIndexOf(QLatin1Char('.'));
        return dot >= 0 ? file.left(dot) : QString();
    }
    if (options & WithExtension) {
        const QString extension = fileExtension();
        // "Interview" becomes "Interview.mov", while "Interview.mov" stays as it is.
        if (!extension.isEmpty() && !name.endsWith(extension))
            name += QLatin1Char('.') + extension;
    }
    return name;
}

QString Clip::name() const
{
    return displayName(FallBackToFileName);
}

QString Clip::debugString() const
{
    return QStringLiteral("CLIP ") + displayName(0);
}

QString Clip::fileExtension() const
{
    QMutexLocker lock(&d->mutex);
    // Works on the record directly, since mediaFileName() would lock the same mutex again and
    // never return. A clip whose record names no file takes the suffix of the file it was made
    // from.
    if (d->extension.isEmpty()) {
        const QString recorded = d->record.fileName();
        d->extension = fileExtensionOf(recorded.isEmpty() && d->openSpec ? d->openSpec->primary().fileName() : recorded);
    }
    return d->extension;
}

QString Clip::videoCodecName() const
{
    if (!hasVideo())
        return {};
    const VideoEssenceData video = videoEssenceData();
    // The encoding's display name comes before the codec text stored in the record, which serves
    // only when the encoding has no name.
    const Media::Encoding encoding = video.encoding();
    if (!encoding.isNull() && !encoding.displayName().isEmpty())
        return encoding.displayName();
    if (!video.videoCodec().isEmpty())
        return video.videoCodec();
    qWarning() << "video codec name missing for clip" << id() << "video:" << video.essenceID();
    return {};
}

Util::FileType Clip::fileType() const
{
    const ClipData r = clipData();
    // Goes from the strongest hint to the weakest: the type stored with the first video file (or
    // audio file when there is no video), then the suffix, then words in the codec text. Each step
    // runs only when those before it gave no type.
    Util::FileType type;
    if (!r.video().isEmpty())
        type = r.video().first().fileData().type();
    else if (!r.audio().isEmpty())
        type = r.audio().first().fileData().type();
    if (type.isNull())
        type = Util::FileType::fromSuffix(fileExtension());
    if (type.isNull() && !r.video().isEmpty()) {
        const QString codec = r.video().first().videoCodec().toLower();
        if (codec.contains(QLatin1String("mxf")) || codec.contains(QLatin1String("avid")))
            type = Util::FileType::mxfOpAtom();
        else if (codec.contains(QLatin1String("mov")) || codec.contains(QLatin1String("fcp")))
            type = Util::FileType::mov();
        else if (codec.contains(QLatin1String("avi")))
            type = Util::FileType::avi();
    }
    return type;
}

int Clip::wrapperType() const
{
    const Util::FileType type = fileType();
    if (type == Util::FileType::mxf())
        return Util::WrapperType::Mxf;
    if (type == Util::FileType::mov() || type == Util::FileType::mp4())
        return Util::WrapperType::Mov;
    if (type == Util::FileType::avi())
        return Util::WrapperType::Avi;
    if (type == Util::FileType::mxfOp1a())
        return Util::WrapperType::MxfOp1a;
    if (type == Util::FileType::mxfOpAtom())
        return Util::WrapperType::MxfOpAtom;
    if (type == Util::FileType::r3d())
        return Util::WrapperType::R3d;
    qDebug() << "Unknown wrapper for:" << mediaFileName() << displayName(0);
    return Util::WrapperType::Unknown;
}

static bool sameFirstFiles(const ClipData &r)
{
    // Splits clips of the plain MXF type in two: picture and sound in one file count as OP1a,
    // anything else as OP-Atom. A clip that lacks video or audio gives false and so falls on the
    // OP-Atom side.
    return !r.video().isEmpty() && !r.audio().isEmpty()
        && r.video().first().fileData().fileID() == r.audio().first().fileData().fileID()
        && r.video().first().file().localPath() == r.audio().first().file().localPath();
}

bool Clip::isOp1aClip(ClipPtr clip)
{
    if (!clip)
        return false;
    const Util::FileType type = clip->fileType();
    if (type == Util::FileType::mxfOp1a())
        return true;
    return type == Util::FileType::mxf() && sameFirstFiles(clip->clipData());
}

bool Clip::isOpAtomClip(ClipPtr clip)
{
    if (!clip)
        return false;
    const Util::FileType type = clip->fileType();
    if (type == Util::FileType::mxfOpAtom())
        return true;
    return type == Util::FileType::mxf() && !sameFirstFiles(clip->clipData());
}

bool Clip::isP2CardClip(ClipPtr clip)
{
    if (!isOpAtomClip(clip))
        return false;
    // The card is known by its folder: the directory of the main file's first location must
    // contain CONTENTS/VIDEO, in capitals.
    const FileLocationData file = clip->mainFileLocation();
    return !file.locations().isEmpty()
           && file.locations().first().directory().contains(QLatin1String("CONTENTS/VIDEO"), Qt::CaseSensitive);
}

int Clip::statusFlags() const
{
    // Answers from the cache until something sets it back to -1, as a load, a rebuild from files
    // and setCapturing() do. Code that changes one of the inputs below has to do the same.
    const int cached = d->cachedStatusFlags.load();
    if (cached != -1)
        return cached;
    int flags = 0;
    ClipPtrList children;
    {
        QMutexLocker lock(&d->mutex);
        const ClipData &r = d->record;
        flags = r.statusFlags();
        // Bits added to those of the record: 32 capturing, 64 has a parent, 128 has children,
        // 0x100 a child is online, 0x200 has a virtual parent, 0x400 has virtual children. An
        // online clip (1) with a parent and an online child gives 1 + 64 + 128 + 256 = 449.
        if (d->capturing.load())
            flags |= 32;
        if (r.parentClipID() > 0)
            flags |= 64;
        if (!d->childClips.isEmpty())
            flags |= 128;
        if (r.virtualParentClipID() > 0)
            flags |= 0x200;
        if (!r.virtualChildClipIDs().isEmpty())
            flags |= 0x400;
        children = d->childClips;
    }
    // Asked without this clip's lock: clips that list each other as children
    // would otherwise take each other's locks in turn, on one thread or two. A
    // clip met again down its own children is not asked twice.
    static thread_local QSet<const Clip *> asking;
    // If A and B list each other, A asks B, B asks A again, and that inner call answers without
    // looking at children. This is enough, as only bit 1 of a child is read and that comes from
    // its own record. The outer call then stores the complete flags over the inner ones.
    if (!asking.contains(this)) {
        asking.insert(this);
        for (const ClipPtr &child : qAsConst(children)) {
            if (child->isValid() && (child->statusFlags() & 1)) {
                flags |= 0x100;
                break;
            }
        }
        asking.remove(this);
    }
    d->cachedStatusFlags.store(flags);
    return flags;
}

// ---- setters

template<typename Value, typename Get, typename Set>
void Clip::setValue(const Value &value, int source, Get get, Set set, int recordField, bool capturePart, Field field)
{
    {
        // Comparing, setting and unmarking share one hold of the mutex, so that no write pass can
        // copy a server value in the moment it is marked.
        QMutexLocker lock(&d->mutex);
        // An unchanged value ends the call without a mark, a write or a signal, so two views that
        // pass a value back and forth come to rest.
        if (get(d->record) == value)
            return;
        set(d->record, value);
        noteId(d->record.clipID());
        // Setting marks the field for sending. A value that came from the server is there already,
        // so its mark is taken off again, in the part that recordField belongs to.
        if (source == SourceServer) {
            if (capturePart)
                d->record.capture().unmarkModified(recordField);
            else
                d->record.metadata().unmarkModified(recordField);
        }
    }
    // Runs after the mutex is released, since sendChanges() takes it itself. With other sources
    // that mark the field, the edit waits for a later write pass.
    if (source == SourceSendNow)
        sendSoon([](Asset &asset) { static_cast<Clip &>(asset).sendChanges(SourceSendNow); });
    bumpRevision();
    emit valueChanged(field);
}

// Like the setters down to setTape(), this hands setValue() one field's getter and setter, its
// mark, the part it lies in (false for the metadata, true for the capture) and the field to
// report. Mark and part must belong together, or a server value would take the mark off another
// field.
void Clip::setName(const QString &name, int source)
{
    setValue(
        name, source, [](const ClipData &r) { return r.metadata().clipName(); },
        [](ClipData &r, const QString &v) { r.metadata().setClipName(v); }, ClipMetaData::ClipNameField, false,
        ClipNameField);
}

void Clip::setScene(const QString &scene, int source)
{
    setValue(
        scene, source, [](const ClipData &r) { return r.metadata().scene(); },
        [](ClipData &r, const QString &v) { r.metadata().setScene(v); }, ClipMetaData::SceneField, false, SceneField);
}

void Clip::setTake(const QString &take, int source)
{
    setValue(
        take, source, [](const ClipData &r) { return r.metadata().take(); },
        [](ClipData &r, const QString &v) { r.metadata().setTake(v); }, ClipMetaData::TakeField, false, TakeField);
}

void Clip::setTimecodeIn(const Media::Timecode &timecode, int source)
{
    setValue(
        timecode, source, [](const ClipData &r) { return r.metadata().timecodeIn(); },
        [](ClipData &r, const Media::Timecode &v) { r.metadata().setTimecodeIn(v); }, ClipMetaData::TimecodeInField,
        false, InField);
}

void Clip::setTimecodeOut(const Media::Timecode &timecode, int source)
{
    setValue(
        timecode, source, [](const ClipData &r) { return r.metadata().timecodeOut(); },
        [](ClipData &r, const Media::Timecode &v) { r.metadata().setTimecodeOut(v); }, ClipMetaData::TimecodeOutField,
        false, OutField);
}

void Clip::setProject(const QString &project, int source)
{
    setValue(
        project, source, [](const ClipData &r) { return r.capture().project(); },
        [](ClipData &r, const QString &v) { r.capture().setProject(v); }, CaptureData::ProjectField, true,
        ProjectField);
}

void Clip::setTape(const QString &tape, int source)
{
    setValue(
        tape, source, [](const ClipData &r) { return r.capture().tape(); },
        [](ClipData &r, const QString &v) { r.capture().setTape(v); }, CaptureData::TapeField, true, TapeField);
}

void Clip::setTimecodeEnd(const Media::Timecode &timecode)
{
    {
        // Set and unmarked in one hold of the mutex, so that a write pass does not see the new end
        // as an edit.
        QMutexLocker lock(&d->mutex);
        // A clip without video has no end to move.
        if (d->record.video().isEmpty() || d->record.timecodeEnd() == timecode)
            return;
        d->record.video().first().setTimecodeEnd(timecode);
        // Shown only: the end of a growing clip is never sent from here.
        d->record.video().first().unmarkModified(VideoEssenceData::TimecodeEndField);
    }
    bumpRevision();
    emit valueChanged(EndTimecodeField);
}

void Clip::setCapturing(bool capturing)
{
    // The exchange stores the value and tells whether it changed, so of two threads that set the
    // same value only one goes on to signal.
    if (d->capturing.exchange(capturing) == capturing)
        return;
    // Before the signals, so that a slot asking statusFlags() gets the capturing bit as it is now.
    d->cachedStatusFlags.store(-1);
    bumpRevision();
    emit valueChanged(CapturingField);
    emit valueChanged(StatusFlagsField);
}

// ---- write-back

bool Clip::sendChanges(int source)
{
    if (source != SourceSendNow || !d)
        return false;
    using namespace AssetWriteBack;
    // The parts are sent in this order, and each is tried whatever became of the one before. The
    // mutex must not be held here: each send takes it to copy its part and releases it for the
    // call.
    const Outcome outcomes[] = {
        sendAsset(d->mutex, d->record.asset(), &d->assetInFlight),
        sendClipMetaData(d->mutex, d->record.metadata(), &d->metadataInFlight),
        sendCapture(d->mutex, d->record.capture(), &d->captureInFlight),
    };
    bool sent = false;
    bool failed = false;
    bool unaddressed = false;
    bool refused = false;
    for (Outcome outcome : outcomes) {
        sent = sent || outcome == Sent;
        failed = failed || outcome == Failed;
        unaddressed = unaddressed || outcome == Unaddressed;
        refused = refused || outcome == Refused;
    }
    // lastRefusal() is kept for each thread, so it is read here, on the thread that sent, and not
    // in the queued call below.
    if (refused) {
        Util::UserNotices::reportRefusal(tr("The change of the clip \"%1\"").arg(displayName(0)),
                                         AssetWriteBack::lastRefusal());
        // The views show what the server keeps in place of the refused values: read
        // back later, on the clip's own thread, never from inside a write pass
        // (which may run while the register ends).
        QMetaObject::invokeMethod(this, [this] { requestGenerate(true); }, Qt::QueuedConnection);
    }
    // One failed part is enough to put off the next try, even when the others went through. The
    // pacing answers in milliseconds: 5000 is logged as 5 s.
    if (failed) {
        const qint64 delay = writePacing().failed();
        qWarning() << "Clip::sendChanges - could not write" << debugString() << "back; trying again in" << delay / 1000
                   << "s";
    } else if (sent) {
        writePacing().succeeded();
    }
    // A clip of a card or a local folder that the service has no record of (or
    // one not loaded yet): no pass can write its changes, and none asks the
    // service. Said once, not at every pass.
    if (unaddressed && !d->unaddressedTold.exchange(true))
        qWarning() << "Clip::sendChanges -" << debugString()
                   << "has no record the service knows it by; its changes are not written back";
    // True only when something was sent and no part was held back. A pass with nothing to send
    // gives false as well, so false alone does not mean a failure.
    return sent && !failed && !unaddressed && !refused;
}

bool Clip::hasUnsentEdits() const
{
    if (!d)
        return false;
    QMutexLocker lock(&d->mutex);
    const ClipData &r = d->record;
    using AssetWriteBack::recordKey;
    // A mark counts only in a part the service has a key for, as no pass could send it otherwise.
    // Copies on their way count too, because a failed send marks their values again.
    return (!recordKey(r.asset()).isEmpty() && r.asset().isModified())
           || (!recordKey(r.metadata()).isEmpty() && r.metadata().isModified())
           || (!recordKey(r.capture()).isEmpty() && r.capture().isModified()) || !d->assetInFlight.parts().isEmpty()
           || !d->metadataInFlight.parts().isEmpty() || !d->captureInFlight.parts().isEmpty();
}

ClipData Clip::unsentEdits() const
{
    if (!d)
        return {};
    using AssetWriteBack::withInFlight;
    // One lock for all parts, so that a send ending meanwhile cannot take its copy away before the
    // live marks are read. The result has the values on their way marked again, ready for
    // takeEarlierEdits().
    QMutexLocker lock(&d->mutex);
    ClipData all = d->record;
    all.asset() = withInFlight(d->record.asset(), d->assetInFlight);
    all.metadata() = withInFlight(d->record.metadata(), d->metadataInFlight);
    all.capture() = withInFlight(d->record.capture(), d->captureInFlight);
    return all;
}

namespace {
//! Takes an earlier run's part onto the live one: whole when the live part is
//! not loaded (no id yet), else field by field, the live marks winning.
template<typename Part>
bool takeEarlierPart(const Part &earlier, Part &live)
{
    using AssetWriteBack::recordKey;
    // A part with nothing to take counts as success, so that it does not keep the other parts from
    // being taken.
    if (recordKey(earlier).isEmpty() || !earlier.isModified())
        return true;
    if (recordKey(live).isEmpty()) {
        live = earlier;
        return true;
    }
    // Two different keys mean two different records. The false makes takeEarlierEdits() drop the
    // whole attempt.
    if (recordKey(live) != recordKey(earlier))
        return false;
    AssetWriteBack::takeOlder(earlier, live);
    return true;
}
} // namespace

bool Clip::takeEarlierEdits(const ClipData &earlier)
{
    if (!d || earlier.clipID() <= 0)
        return false;
    {
        QMutexLocker lock(&d->mutex);
        ClipData &r = d->record;
        if (r.clipID() != earlier.clipID())
            return false;
        // All parts or none: one that names another record means the clip is not
        // the one the edits were made on.
        ClipData taken = r;
        // The asset may be in the copy already when the capture turns out to name another record.
        // The live record is therefore written only after all three have agreed.
        const bool ok = takeEarlierPart(earlier.asset(), taken.asset())
                        && takeEarlierPart(earlier.metadata(), taken.metadata())
                        && takeEarlierPart(earlier.capture(), taken.capture());
        if (!ok)
            return false;
        r.asset() = taken.asset();
        r.metadata() = taken.metadata();
        r.capture() = taken.capture();
    }
    bumpRevision();
    return true;
}

bool Clip::update()
{
    // Views show the written state; a failure keeps its marks for the next pass.
    const bool written = sendChanges(SourceSendNow);
    if (written)
        emit valueChanged(ValidityField);
    return written;
}

// ---- generation

bool Clip::isValid() const
{
    return d && d->loaded.load();
}

void Clip::invalidate()
{
    // Only the step from valid to not valid is signalled. The record stays, with its id and its
    // marked edits.
    if (d->loaded.exchange(false))
        emit valueChanged(ValidityField);
}

AssetData *Clip::assetData()
{
    // The pointer leads into the guarded record, so a caller holds recordLock() for as long as it
    // reads or writes through it.
    return &d->record.asset();
}

const AssetData *Clip::assetData() const
{
    return &d->record.asset();
}

QMutex *Clip::recordLock() const
{
    return &d->mutex;
}

void Clip::requestGenerate(bool toHead)
{
    // A clip with an id is read from the server again. When a pass is pending already, the steps
    // it has due are left as they are.
    if (!isGeneratePending() && id() > 0)
        d->refreshDue.store(true);
    Asset::requestGenerate(toHead);
}

// Runs one pass and answers GenerateAgain while another is due. A local file on a fast device that
// the database knows takes three: the quick pass shows it, the full pass finds its id by digest,
// and the last one fetches the server's record. If the quick pass finds no tracks, the full pass
// follows in the same call.
Asset::GenerateResult Clip::generate()
{
    QMutexLocker load(&d->loadMutex);
    if (d->openSpec) {
        const QFileInfo primary(d->openSpec->primary().toLocalFile());
        // A file with such a name does not become a clip by itself: each due step is cancelled,
        // the clip reads as not loaded, and the generator has nothing more to do for it.
        if (primary.exists() && Util::FileType::mxfNamePattern(primary)) {
            d->loaded.store(false);
            d->local.store(false);
            d->fullPass.store(false);
            d->refreshDue.store(false);
            setGeneratePending(false);
            return NothingDone;
        }
        if (primary.exists())
            qDebug() << "generate:" << primary.absoluteFilePath() << id();
    }
    d->cachedStatusFlags.store(-1);
    if (isGeneratePending()) {
        loadData();
        bumpRevision();
    }
    if (!d->loaded.load())
        qDebug() << "generate made invalid";
    // Pending until the last pass has run: whoever waits for a settled clip (a
    // view, the register, a caller) must never read the quick pass's answer as
    // the final one, so the flag does not drop between the passes.
    const bool again = d->fullPass.load() || d->refreshDue.load();
    if (!again)
        setGeneratePending(false);
    // Dropped a second time, because another thread may have worked the flags out and cached them
    // while the load was running.
    d->cachedStatusFlags.store(-1);
    qDebug() << "clip - generate:" << ClipData::statusText(statusFlags());
    // Sent after failed passes too. loadMutex is still held here, so a slot that runs directly
    // must not start a synchronous load of this clip.
    emit valueChanged(ValidityField);
    return again ? GenerateAgain : Done;
}

void Clip::loadData()
{
    // The local passes go before the refresh, so that setData() finds the file information they
    // gathered and can carry it over to the server's record.
    if (d->local.load() || d->fullPass.load()) {
        generateFromLocalFiles();
    } else if (d->refreshDue.load()) {
        // A failed load is not tried again on its own: the clip keeps its record,
        // id and unsent edits and reads as not loaded until a new request.
        d->loaded.store(reloadFromServer());
        d->refreshDue.store(false);
    }
}

void Clip::generateFromLocalFiles()
{
    if (!d->openSpec) {
        d->loaded.store(false);
        return;
    }
    const QFileInfo primary(d->openSpec->primary().toLocalFile());
    // With the file gone or empty no later pass could do better, so both local passes are
    // cancelled. The old read problem goes too, as it spoke of contents that are no longer there.
    if (!primary.exists() || primary.size() == 0) {
        d->loaded.store(false);
        d->local.store(false);
        d->fullPass.store(false);
        setReadProblem(QString());
        return;
    }
    qDebug() << "generateFromLocalFiles" << primary.absoluteFilePath();
    const bool built = buildFromMediaInfo(quickFileRecord(primary));
    // Only with no full pass left to run can the file record hold an id found by digest. If the
    // database has a clip for that file, this clip takes over its id, and refreshDue makes
    // generate() ask for one more pass to fetch the record.
    if (built && !d->fullPass.load()) {
        const int fileId = withRecord([](const ClipData &r) {
            return r.video().isEmpty() ? -1 : r.video().first().fileData().fileID();
        });
        if (fileId > 0) {
            const int clipId = SQL::Clip::clipIdForVideoFile(fileId);
            if (clipId > 0) {
                QMutexLocker lock(&d->mutex);
                d->record.setClipID(clipId);
                noteId(clipId);
                d->refreshDue.store(true);
            }
        }
    }
    d->loaded.store(built);
}

// Made from what the file system tells alone, with the type taken from the suffix. It holds no
// digest and no file id, which keeps the first pass quick.
FileData Clip::quickFileRecord(const QFileInfo &file)
{
    FileData record;
    if (!file.exists())
        return record;
    record.setType(Util::FileType::fromSuffix(file.suffix()));
    record.setFilesize(file.size());
    // Not every file system keeps a birth time; the time of the last metadata change then stands
    // in.
    record.setCreated(file.birthTime().isValid() ? file.birthTime() : file.metadataChangeTime());
    record.setModifiedTime(file.lastModified());
    return record;
}

// The costly counterpart of quickFileRecord(): it makes a digest, and by that digest, not by the
// path, it asks the database for the file. An unknown file keeps the default id.
FileData Clip::hashedFileRecord(const QFileInfo &file)
{
    FileData record;
    if (!file.exists())
        return record;
    const Hash hash = Hash::digest(file.absoluteFilePath(), 4);
    const int fileId = SQL::File::fileIdForHash(hash);
    if (fileId > 0)
        record.setFileID(fileId);
    if (record.type().isNull())
        record.setType(Util::FileType::fromFile(file));
    record.setHash(hash.toVersionedString());
    record.setFilesize(file.size());
    record.setCreated(file.birthTime().isValid() ? file.birthTime() : file.metadataChangeTime());
    record.setModifiedTime(file.lastModified());
    return record;
}

// Rebuilds the record from a copy and swaps it in at the end, so a false return leaves the live
// record as it was. The caller must hold loadMutex, which guards the quick answer used here.
bool Clip::buildFromMediaInfo(const FileData &primaryRecord)
{
    AssetDataGenerator *generator = AssetDataGenerator::instance();
    MediaInformationProvider *provider = generator ? generator->provider() : nullptr;
    if (!provider) {
        // Nothing can describe the files: no later pass would do better.
        qWarning() << "Clip::buildFromMediaInfo - no media information provider for" << debugString();
        d->local.store(false);
        d->fullPass.store(false);
        return false;
    }
    FileData fileRecord = primaryRecord;
    Media::OpenSpec spec = *d->openSpec;
    // A type named in the spec wins; the one from the file record only fills a gap.
    if (spec.fileType().isNull())
        spec.setFileType(fileRecord.type());
    const QFileInfo primary(spec.primary().toLocalFile());
    // A suffix several containers share (.ts, .mpg) names no reader: the
    // file's leading bytes tell which it is.
    if (spec.fileType().isAmbiguous())
        spec.setFileType(Util::fileTypeFromContent(spec.fileType(), primary));

    Media::ClipInfo info;
    // The exchange uses the quick pass up, so it runs once even when it finds nothing.
    if (d->local.exchange(false)) {
        info = provider->information(spec, false);
        d->quickAnswer.reset();
        if (info.hasTracks() && d->fullPass.load() && !provider->hasThoroughPass()) {
            d->quickAnswer = info;
            d->quickAnswerSize = primary.size();
            d->quickAnswerModified = primary.lastModified();
        }
    }
    bool fullPassRan = false;
    // The order of the two tests matters. When the quick pass has just found tracks, the exchange
    // is not reached and fullPass stays set, which is what makes generate() come back for another
    // pass.
    if (!info.hasTracks() && d->fullPass.exchange(false)) {
        // A provider without a thorough pass would only open the media again
        // for the same answer: the full pass then adds the files' digests to
        // the quick answer, as long as the file is the one it describes.
        const QFileInfo now(primary.absoluteFilePath());
        // A file that is still being written has changed in size or time by now, and is then
        // opened again.
        if (d->quickAnswer && now.size() == d->quickAnswerSize && now.lastModified() == d->quickAnswerModified)
            info = *d->quickAnswer;
        else
            info = provider->information(spec, true);
        d->quickAnswer.reset();
        fullPassRan = true;
        // Digests are made only for media that could be read, and replace the quick file record
        // handed in.
        if (info.hasTracks())
            fileRecord = hashedFileRecord(primary);
    }
    // Kept whatever the pass made of the clip: a refused clip is listed with
    // it, and one that plays without a stream tells which.
    setReadProblem(info.problem);
    // Media without video or without a length makes no clip. The read problem noted above stays
    // and can tell why.
    if (!info.hasTracks() || info.videoTracks.isEmpty() || info.duration <= 0)
        return false;

    ClipData record = clipData();
    VideoEssenceData video;
    video.setFrameRate(info.rate);
    qint64 startFrame = info.start;
    const Media::Timecode currentStart = record.timecodeStart();
    // A start the record already has is kept when its rate fits the media or one of the two rates
    // is unknown. With 25 fps media a recorded start of 90000 at 25 fps stays, while one at 30 fps
    // gives way to the start from the file. A start of 0 counts as none.
    if (currentStart.frames() > 0
        && (currentStart.frameRate() == info.rate || !currentStart.frameRate().isValid() || !info.rate.isValid()))
        startFrame = currentStart.frames();
    if (startFrame >= 0)
        video.setTimecodeStart(Media::Timecode::fromFrames(startFrame, info.rate));
    // Comes after the frame rate and the start, which an end counted in frames builds on.
    video.setTimecodeEndFromFrameCount(info.duration);
    // The first video track alone describes the picture; the record gets a single video essence.
    const Media::Encoding encoding = info.videoTracks.first().encoding();
    std::optional<Media::AspectRatio> aspect;
    const auto display = encoding.displayAspectRatio();
    // A ratio with a numerator of 0 is of no use. The aspect then stays empty, and the thumbnail
    // below is scaled without cutting a section.
    if (display.first && display.second.toRational().numerator() != 0) {
        aspect = display.second;
        video.setAspectRatio(display.second);
    }
    video.setEncodingAndSize(encoding);
    video.setVideoCodec(encoding.displayName());
    video.setFourcc(encoding.fourcc(info.rate));
    FileLocationData primaryLocation(fileRecord);
    primaryLocation.setFileInfo(primary);
    video.setFile(primaryLocation);
    record.setVideo({ video });

    // A track inside the primary file shares its location, which saves a second digest of the same
    // file. Tracks in files of their own get a record of the same depth as this pass: with a
    // digest after the full pass, without one before.
    auto trackFile = [&](const Media::TrackLocation &location) {
        const QFileInfo trackInfo(location.url.toLocalFile());
        if (location.url.isEmpty() || trackInfo.absoluteFilePath() == primary.absoluteFilePath())
            return primaryLocation;
        FileLocationData file(fullPassRan ? hashedFileRecord(trackInfo) : quickFileRecord(trackInfo));
        file.setFileInfo(trackInfo);
        return file;
    };
    // The copy still holds the essences of the pass before, which would otherwise be listed twice.
    record.audio().clear();
    int number = 0;
    for (const Media::AudioTrackInfo &track : info.audioTracks) {
        const FileLocationData file = trackFile(track.location());
        // Each channel becomes an essence of its own, numbered on across the tracks: a stereo
        // track followed by a mono one gives 0, 1 and 2.
        for (int channel = 0; channel < track.channelCount(); ++channel) {
            AudioEssenceData audio(track.location().track, number++, track.encoding().bits(), track.sampleRate(),
                                   track.encoding().displayName());
            audio.setFile(file);
            record.addAudioEssenceInfo(audio);
        }
    }
    record.data().clear();
    number = 0;
    for (const Media::DataTrackInfo &track : info.dataTracks) {
        DataEssenceData data(track.location().track, number++);
        data.setFile(trackFile(track.location()));
        record.addDataEssenceInfo(data);
    }
    if (!info.thumbnail.isNull()) {
        record.asset().setThumbnailImage(aspect ? Util::scaledImageToSection(info.thumbnail, aspect->toRational())
                                                : Util::scaledImage(info.thumbnail));
    }
    // The name found in the file only fills an empty one, so a name given earlier stays.
    if (info.clipName && record.metadata().clipName().isEmpty())
        record.metadata().setClipName(*info.clipName);
    if (info.tapeName)
        record.capture().setTape(*info.tapeName);
    if (info.comment)
        record.asset().setComment(*info.comment);
    // Media that names no creation time takes the file's birth time, or its last modification
    // where there is none. A time named by the media only fills an empty field.
    if (!info.created.isValid())
        record.metadata().setCaptured(primary.birthTime().isValid() ? primary.birthTime() : primary.lastModified());
    else if (!record.metadata().captured().isValid())
        record.metadata().setCaptured(info.created);
    // The modification time told by the media replaces the one the file system gave.
    if (info.modified.isValid())
        record.video().first().fileData().setModifiedTime(info.modified);
    {
        QMutexLocker lock(&d->mutex);
        d->record = record;
        noteId(record.clipID());
        d->extension.clear();
    }
    d->cachedStatusFlags.store(-1);
    return true;
}

bool Clip::reloadFromServer()
{
    const int clipId = id();
    if (clipId <= 0)
        return false;
    // Asked without the mutex held, so that views can go on reading the old record while the
    // server answers.
    const ClipData record = KelmAPI::getClip(clipId);
    // The id is compared as well, so that a reply which does not describe this clip is not taken
    // for its record. On failure the live record is left alone.
    if (Util::JSONClient::hasError() || record.clipID() != clipId) {
        qWarning() << "Clip::reloadFromServer - could not load clip" << clipId << Util::JSONClient::lastError();
        return false;
    }
    return setData(record);
}

// Puts a new record in place of the live one. The mutex is taken twice and is free in between,
// because get() may ask the server and lock other clips while the children are fetched.
bool Clip::setData(const ClipData &incoming)
{
    ClipPtrList previousChildren;
    ClipData current;
    {
        QMutexLocker lock(&d->mutex);
        // While they are held here, get() below can find the children that are still listed
        // instead of loading them anew. Those dropped are let go only at the return, with the
        // mutex free.
        previousChildren.swap(d->childClips); // kept alive until the end of the call
        current = d->record;
    }
    ClipData record = incoming;
    ClipPtrList children;
    const int own = record.clipID();
    recordsInProgress.insert(own);
    for (int childId : record.childClipIDs()) {
        ClipPtr child;
        // If clip 5 lists 8 and 8 lists 5, taking in 5 loads 8, whose own list finds 5 in the set.
        // It is skipped there, and 8 ends up without 5 as a child.
        if (!recordsInProgress.contains(childId))
            child = get(childId, Synchronous);
        // One that another thread is loading now is taken: it is valid once that load ends.
        if (!child || (!child->isValid() && !child->isGeneratePending())) {
            qWarning() << "child clip" << childId << "is not valid";
            continue;
        }
        children.append(child);
    }
    recordsInProgress.remove(own);

    AssetData &header = record.asset();
    // The thumbnail is the same as before, so the picture already held is kept. Setting it marks
    // the field, and the mark is taken off so that the picture is not sent back as an edit.
    if (header.thumbnail() == current.asset().thumbnail() && !current.asset().thumbnailImage().isNull()) {
        header.setThumbnailImage(current.asset().thumbnailImage());
        header.unmarkModified(AssetData::ThumbnailField);
    }
    // Matches the essences by position and leaves surplus ones on either side alone. Information
    // about a file that no longer exists is not carried, and a known type only fills one that the
    // new record lacks.
    auto carryFiles = [](const auto &from, auto &to, bool withType) {
        for (int i = 0; i < from.size() && i < to.size(); ++i) {
            const QFileInfo info = from.at(i).file().fileInfo();
            if (!info.filePath().isEmpty() && info.exists())
                to[i].file().setFileInfo(info);
            if (withType && !from.at(i).fileData().type().isNull() && to.at(i).fileData().type().isNull())
                to[i].fileData().setType(from.at(i).fileData().type());
        }
    };
    carryFiles(current.video(), record.video(), true);
    carryFiles(current.audio(), record.audio(), false);
    carryFiles(current.data(), record.data(), false);
    {
        QMutexLocker lock(&d->mutex);
        // Edits on their way to the server or not yet sent survive a reload of the
        // same clip; the unsent ones are the newer.
        AssetWriteBack::carryInFlight(d->assetInFlight, record.asset());
        AssetWriteBack::carryInFlight(d->metadataInFlight, record.metadata());
        AssetWriteBack::carryInFlight(d->captureInFlight, record.capture());
        // Goes on after the values on their way. If the server still says "A" while "B" is being
        // sent and "C" was typed since, the name becomes first "B", unmarked, and then "C", still
        // marked for the next pass.
        AssetWriteBack::carryUnsent(d->record.asset(), record.asset());
        AssetWriteBack::carryUnsent(d->record.metadata(), record.metadata());
        AssetWriteBack::carryUnsent(d->record.capture(), record.capture());
        d->cachedStatusFlags.store(-1);
        d->extension.clear();
        d->record = record;
        noteId(record.clipID());
        d->childClips = children;
    }
    return true;
}

void Clip::assignData(const ClipData &record)
{
    setData(record);
    // Set before the signal, so that a slot asking isValid() sees the clip as loaded.
    d->loaded.store(true);
    bumpRevision();
    emit valueChanged(ValidityField);
}

} // namespace Kelm
