/*
 * Keeps a clip as lists of video, audio and data essences plus metadata, capture, proxies and
 * links to other clips, and works out the rest on demand. toJSON writes a numbered file in full
 * only with the first essence that uses it, so fromJSON reads the three lists first and then hands
 * the file records round. Sizes, file lists and locations walk the essences through a FileSet, so
 * that a file used by several tracks counts once. Where one value must stand for the clip, the
 * first video essence decides, then the first audio essence.
 */
#include "data/clipdata.h"

#include "data/recordlist_p.h"
#include "data/resourcelocation.h"
#include "util/rational.h"
#include "util/utilities.h"

#include <QCoreApplication>
#include <QSet>

#include <limits>

namespace Kelm {

namespace {

// 8,640,000, the number of labels in a day at the 100 per second that sound-only clips use for
// their timecode.
constexpr qint64 hundredthsPerDay = 100 * 86400;

const QString kClipID = QStringLiteral("clip_id");
const QString kVideo = QStringLiteral("video");
const QString kAudio = QStringLiteral("audio");
const QString kData = QStringLiteral("data");
const QString kMetadata = QStringLiteral("metadata");
const QString kCapture = QStringLiteral("capture");
const QString kProxyID = QStringLiteral("proxy_id");
const QString kProxyFileName = QStringLiteral("proxy_filename");
const QString kProxyHasIndex = QStringLiteral("proxy_has_index_file");
const QString kAafFileName = QStringLiteral("aaf_filename");
const QString kParent = QStringLiteral("parent_clip_id");
const QString kChildren = QStringLiteral("child_clip_ids");
const QString kVirtualParent = QStringLiteral("virtual_parent_clip_id");
const QString kVirtualChildren = QStringLiteral("virtual_child_clip_ids");
const QString kHasIndex = QStringLiteral("has_index_file");
const QString kRecording = QStringLiteral("is_recording");
const QString kQueuedProxy = QStringLiteral("queued_proxy");
const QString kCreatingProxy = QStringLiteral("creating_proxy");
const QString kMobIDs = QStringLiteral("mob_ids");

struct KindName {
    int bit;
    const char *name;
    const char *displayName;
};

// Table order is output order in both kindNames and kindDisplayNames. The name column ends up in
// the JSON status_flags, so changing it changes what readers of the JSON see; the display column
// is only marked for translation here and is translated when used.
const KindName kLinkKinds[] = {
    {ClipData::StatusSubclip, "subclip", QT_TRANSLATE_NOOP("ClipData", "Sub clip")},
    {ClipData::StatusMasterclip, "masterclip", QT_TRANSLATE_NOOP("ClipData", "Source clip")},
    {ClipData::StatusVirtualSubclip, "virtual_subclip", QT_TRANSLATE_NOOP("ClipData", "Virtual Sub clip")},
    {ClipData::StatusVirtualMasterclip, "virtual_masterclip", QT_TRANSLATE_NOOP("ClipData", "Virtual Source clip")},
};

// The context must equal the one in the QT_TRANSLATE_NOOP marks above, or the lookup finds nothing
// and the untranslated text comes back.
QString tr(const char *text)
{
    return QCoreApplication::translate("ClipData", text);
}

QVariantList intsToJSON(const QList<int> &ids)
{
    QVariantList list;
    for (int id : ids)
        list.append(id);
    return list;
}

// A missing or non-list value gives an empty list, and an entry that is no number becomes 0.
QList<int> intsFromJSON(const QVariant &value)
{
    QList<int> ids;
    const QVariantList list = value.toList();
    for (const QVariant &id : list)
        ids.append(id.toInt());
    return ids;
}

// Files told apart by their record's id; a file without an id is a file of its own.
class FileSet
{
public:
    // Returns true when the caller should count the file. For id 7 met twice the answers are true,
    // then false; a file with neither id nor path is not remembered and gets true each time.
    bool insert(const FileLocationData &file)
    {
        const int id = file.fileData().fileID();
        if (id <= 0) {
            // A local file the database has not numbered yet is known by its
            // path: the sound inside a movie file is that file again.
            const QString path = localPathOf(file);
            if (path.isEmpty())
                return true;
            if (m_paths.contains(path))
                return false;
            m_paths.insert(path);
            return true;
        }
        if (m_ids.contains(id))
            return false;
        m_ids.insert(id);
        return true;
    }
    bool contains(const FileLocationData &file) const
    {
        const int id = file.fileData().fileID();
        if (id <= 0) {
            // A file with neither id nor path is reported as not contained, so it cannot be
            // excluded by mistake for another one.
            const QString path = localPathOf(file);
            return !path.isEmpty() && m_paths.contains(path);
        }
        return m_ids.contains(id);
    }

private:
    static QString localPathOf(const FileLocationData &file)
    {
        // The empty test keeps a file without a path apart from real paths, because insert and
        // contains take an empty text as "unknown". Links are not resolved: two link paths to one
        // file count as two files.
        const QFileInfo info = file.fileInfo();
        return info.filePath().isEmpty() ? QString() : info.absoluteFilePath();
    }

    QSet<int> m_ids;
    QSet<QString> m_paths;
};

// Exclusion is tested before insertion, so an excluded file does not enter the seen set either.
// The set belongs to the caller, which can carry it over several calls.
template<typename Essence>
void appendFiles(const QList<Essence> &essences, FileSet &seen, const FileSet *excluded, QList<FileLocationData> &out)
{
    for (const Essence &essence : essences) {
        if (excluded && excluded->contains(essence.file()))
            continue;
        if (seen.insert(essence.file()))
            out.append(essence.file());
    }
}

// The files of \a essences that no video essence uses, each once.
template<typename Essence>
QList<FileLocationData> filesBesideVideo(const QList<VideoEssenceData> &video, const QList<Essence> &essences)
{
    // Only the set matters from the first pass; the list it also fills is thrown away.
    FileSet videoFiles;
    QList<FileLocationData> ignored, files;
    appendFiles(video, videoFiles, nullptr, ignored);
    FileSet seen;
    appendFiles(essences, seen, &videoFiles, files);
    return files;
}

// The written set is shared by the calls for video, audio and data. If a video and an audio
// essence both use file 12, the video entry carries the file record and the audio entry is written
// with NoFile, leaving the reader to join them by id. An empty list writes no key.
template<typename Essence>
void writeEssences(const QList<Essence> &essences, const QString &key, int flags, QSet<int> &written, QVariantMap &json)
{
    if (essences.isEmpty())
        return;
    QVariantList list;
    list.reserve(essences.size());
    for (const Essence &essence : essences) {
        const int fileID = essence.fileID();
        list.append(essence.toJSON(written.contains(fileID) ? flags | SystemData::NoFile : flags));
        // Ids of 0 or less do not identify a file, so such a record is written with each essence
        // that has it.
        if (fileID > 0)
            written.insert(fileID);
    }
    json.insert(key, list);
}

// An absent key leaves the essences as they were, while a present one replaces them. The first
// numbered file record seen for an id is collected for shareFiles, across the lists read so far.
template<typename Essence>
void readEssences(const QVariantMap &json, const QString &key, QList<Essence> &essences,
                  QHash<int, FileLocationData> &files)
{
    const auto it = json.constFind(key);
    if (it == json.constEnd())
        return;
    essences = recordsFromJSON<Essence>(*it);
    for (const Essence &essence : qAsConst(essences)) {
        if (essence.fileID() > 0 && essence.file().hasFileID() && !files.contains(essence.fileID()))
            files.insert(essence.fileID(), essence.file());
    }
}

// Gives essences that came without a file record the one collected under their file id. Must run
// after all three lists are read, since the full record may stand in a different list; an essence
// with valid file data keeps its own.
template<typename Essence>
void shareFiles(QList<Essence> &essences, const QHash<int, FileLocationData> &files)
{
    for (Essence &essence : essences) {
        if (essence.fileData().isValid())
            continue;
        const auto it = files.constFind(essence.fileID());
        if (it != files.constEnd())
            essence.setFile(*it);
    }
}

// Channel is the key: true means an essence on that channel was there and took over the file
// details, false means the new one was appended or, with the list at its limit, dropped with a
// warning. Only file details are merged, so values special to one essence type are left to the
// caller.
template<typename Essence>
bool mergeEssence(QList<Essence> &essences, const Essence &added, int limit, int clipID, const char *warning)
{
    for (Essence &essence : essences) {
        if (essence.channel() != added.channel())
            continue;
        // An id of -1 means none is known and must not wipe out the one already held.
        if (added.fileID() != -1)
            essence.setFileID(added.fileID());
        // Path, size and hash are taken over together, and only if the file can be found on disk
        // from here; otherwise the existing ones stay.
        if (added.file().fileInfo().exists()) {
            essence.file().setFileInfo(added.file().fileInfo());
            essence.fileData().setFilesize(added.fileData().filesize());
            essence.fileData().setHash(added.fileData().hash());
        }
        return true;
    }
    if (essences.size() < limit)
        essences.append(added);
    else
        qWarning() << warning << clipID;
    return false;
}

} // namespace

// Kind 0 stands for no proxy. A kind that is not in the map reads as a default-built entry, and
// asking for it adds nothing.
int ClipData::proxyIDFor(int kind) const
{
    if (kind == 0)
        return -1;
    return m_proxies.value(kind).id;
}

QString ClipData::proxy(int kind) const
{
    if (kind == 0)
        return QString();
    return m_proxies.value(kind).fileName;
}

// Replaces all five values, so an empty argument clears. The track lists come in the order video,
// data, audio, and as they share a type a swapped pair still compiles.
void ClipData::setMobIDs(const QString &master, const QString &tape, const QStringList &video,
                         const QStringList &data, const QStringList &audio)
{
    m_masterMobID = master;
    m_tapeMobID = tape;
    m_videoTrackMobIDs = video;
    m_dataTrackMobIDs = data;
    m_audioTrackMobIDs = audio;
}

int ClipData::statusFlags() const
{
    int flags = 0;
    // File flags are combined with AND: a bit survives only if the file of each essence has it, so
    // 6 and 3 give 2. The first file has to set the start value, because starting from 0 would
    // clear everything. Without essences the result is 0.
    bool first = true;
    forEachEssence([&](const EssenceData &essence) {
        const int fileFlags = essence.file().statusFlags();
        flags = first ? fileFlags : (flags & fileFlags);
        first = false;
    });
    // From here on bits are added with OR, since they describe the clip as a whole and not its
    // files.
    if (!proxy(Proxy).isEmpty())
        flags |= FileData::StatusProxy;
    if (!proxy(EditingProxy).isEmpty())
        flags |= FileData::StatusEditingProxy;
    if (m_queuedProxy)
        flags |= StatusQueuedProxy;
    if (m_creatingProxy)
        flags |= StatusCreatingProxy;
    if (m_recording)
        flags |= StatusRecording;
    if (m_parentClipID > 0)
        flags |= StatusSubclip;
    if (!m_childClipIDs.isEmpty())
        flags |= StatusMasterclip;
    if (m_virtualParentClipID > 0)
        flags |= StatusVirtualSubclip;
    if (!m_virtualChildClipIDs.isEmpty())
        flags |= StatusVirtualMasterclip;
    return flags;
}

QStringList ClipData::kindNames(int flags)
{
    QStringList names;
    // While recording, the file and link states are left out: the result is the proxy names, if
    // their bits are set, and then "recording".
    if (flags & StatusRecording) {
        if (flags & FileData::StatusProxy)
            names.append(QStringLiteral("proxy"));
        if (flags & FileData::StatusEditingProxy)
            names.append(QStringLiteral("editing_proxy"));
        names.append(QStringLiteral("recording"));
        return names;
    }
    names = FileData::statusNames(flags);
    for (const KindName &kind : kLinkKinds) {
        if (flags & kind.bit)
            names.append(QString::fromLatin1(kind.name));
    }
    if (flags & StatusQueuedProxy)
        names.append(QStringLiteral("queued_proxy"));
    if (flags & StatusCreatingProxy)
        names.append(QStringLiteral("proxy_creating"));
    return names;
}

QStringList ClipData::kindDisplayNames(int flags)
{
    // Differs from kindNames in two ways: the recording entry comes first, and an editing proxy is
    // not mentioned.
    if (flags & StatusRecording) {
        QStringList names{tr("Recording")};
        if (flags & FileData::StatusProxy)
            names.append(tr("Proxy"));
        return names;
    }
    QStringList names = FileData::statusDisplayNames(flags);
    for (const KindName &kind : kLinkKinds) {
        if (flags & kind.bit)
            names.append(tr(kind.displayName));
    }
    // Fetches the text FileData shows for a missing proxy by asking for the names of no flags and
    // taking the last. This depends on that list being non-empty and ending with that text. It is
    // removed below because a queued or running proxy would contradict it.
    const QString noProxy = FileData::statusDisplayNames(0).last();
    if (flags & StatusQueuedProxy) {
        names.removeAll(noProxy);
        names.append(tr("Queued Proxy"));
    }
    if (flags & StatusCreatingProxy) {
        names.removeAll(noProxy);
        names.append(tr("Creating Proxy"));
    }
    return names;
}

QString ClipData::statusText(int flags)
{
    return kindDisplayNames(flags).join(QStringLiteral(", "));
}

// Sound has no timecode of its own here, so a sound-only clip starts at 0 on a scale of 100 frames
// a second. Only a clip with neither video nor audio falls back to the metadata.
Media::Timecode ClipData::timecodeStart() const
{
    if (!m_video.isEmpty())
        return m_video.first().timecodeStart();
    if (!m_audio.isEmpty())
        return Media::Timecode::fromFrames(0, Media::FrameRate(100, 1, false));
    return m_metadata.timecodeIn().isValid() ? m_metadata.timecodeIn() : Media::Timecode();
}

Media::Timecode ClipData::timecodeEnd() const
{
    if (!m_video.isEmpty())
        return m_video.first().timecodeEnd();
    if (!m_audio.isEmpty()) {
        const AudioEssenceData &first = m_audio.first();
        // Without a sample count or a positive rate the end cannot be computed, and the metadata
        // out point is used instead; the test also keeps the division below from dividing by zero.
        if (first.hasSampleCount() && first.sampleRate() > 0) {
            // The end is the last hundredth that holds a sample, not the one after it.
            // 128 bits hold any count from the server; the label wraps at a day, so
            // reducing by whole days first changes nothing.
            const qint64 rate = first.sampleRate();
            // Rounds up, then steps back by one. At 48000 Hz, 48000 samples fill 100 hundredths
            // and end at label 99; one sample more starts hundredth 101 and ends at label 100,
            // which is one second. An empty track gives 0.
            const __int128 hundredths = (__int128(first.sampleCount()) * 100 + rate - 1) / rate;
            const qint64 last = hundredths > 1 ? qint64((hundredths - 1) % hundredthsPerDay) : 0;
            return Media::Timecode::fromFrames(last, Media::FrameRate(100, 1, false));
        }
    }
    return m_metadata.timecodeOut().isValid() ? m_metadata.timecodeOut() : Media::Timecode();
}

Media::TimecodePeriod ClipData::timecodePeriod() const
{
    return Media::TimecodePeriod(timecodeStart(), timecodeEnd());
}

qint64 ClipData::totalFilesize() const
{
    // An image sequence is stored as one file per frame, so the size of the one recorded file is
    // multiplied by the frame count: 8,000,000 bytes over 250 frames give 2,000,000,000. This
    // branch returns at once, without adding the audio or data files.
    if (!m_video.isEmpty() && m_video.first().isImageSequence()) {
        // Both numbers come from the server; their product saturates instead of overflowing.
        const __int128 total = __int128(m_video.first().fileData().filesize()) * timecodePeriod().frameCount();
        const qint64 most = std::numeric_limits<qint64>::max();
        return total > most ? most : total < -most ? -most : qint64(total);
    }
    // The sizes come from the server: their sum saturates instead of overflowing.
    qint64 total = 0;
    FileSet seen;
    forEachEssence([&](const EssenceData &essence) {
        // The order in the condition matters: a file seen before stops at insert and is not added.
        // Negative sizes count as 0. On overflow the builtin has already stored a wrapped sum,
        // which the assignment replaces; later additions overflow again and end at the same
        // maximum.
        if (seen.insert(essence.file())
            && __builtin_add_overflow(total, qMax<qint64>(0, essence.fileData().filesize()), &total))
            total = std::numeric_limits<qint64>::max();
    });
    return total;
}

const FileLocationData &ClipData::firstFile() const
{
    if (!m_video.isEmpty())
        return m_video.first().file();
    if (!m_audio.isEmpty())
        return m_audio.first().file();
    // A static object lets the method return a reference even when there is nothing to refer to. A
    // reference into the essence lists, in contrast, lasts only until those lists change.
    static const FileLocationData empty;
    return empty;
}

int ClipData::firstFileID() const
{
    const EssenceData *first = !m_video.isEmpty()   ? static_cast<const EssenceData *>(&m_video.first())
                               : !m_audio.isEmpty() ? static_cast<const EssenceData *>(&m_audio.first())
                                                    : nullptr;
    if (!first)
        return -1;
    // The essence's own id wins, and the id inside its file record is the fallback when the
    // essence has none. Data essences are not asked.
    return first->fileID() >= 1 ? first->fileID() : first->fileData().fileID();
}

QString ClipData::fileName() const
{
    if (m_video.isEmpty() && m_audio.isEmpty())
        return QString();
    return firstFile().fileName();
}

// Goes from the surest source to the weakest: a type recorded on a video file, then on an audio
// file, then the file name's suffix, then hints in the video codec text. A null type means that
// none of them matched.
Util::FileType ClipData::fileType() const
{
    for (const VideoEssenceData &essence : m_video) {
        if (!essence.fileData().type().isNull())
            return essence.fileData().type();
    }
    for (const AudioEssenceData &essence : m_audio) {
        if (!essence.fileData().type().isNull())
            return essence.fileData().type();
    }
    const QString name = fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0) {
        // Uses the text after the last dot in lower case, so "shot.v2.MOV" is looked up as "mov".
        const Util::FileType type = Util::FileType::fromSuffix(name.mid(dot + 1).toLower());
        if (!type.isNull())
            return type;
    }
    if (!m_video.isEmpty()) {
        const QString codec = m_video.first().videoCodec().toLower();
        // Must stay ahead of the "avi" test: "avid" contains "avi", and in the other order an Avid
        // codec would be reported as an AVI file.
        if (codec.contains(QLatin1String("mxf")) || codec.contains(QLatin1String("avid")))
            return Util::FileType::mxfOpAtom();
        if (codec.contains(QLatin1String("mov")) || codec.contains(QLatin1String("fcp")))
            return Util::FileType::mov();
        if (codec.contains(QLatin1String("avi")))
            return Util::FileType::avi();
    }
    return Util::FileType::null();
}

// The suffix is added only if the clip name does not already end in it, compared with case: for a
// type named "mov", "Interview" becomes "Interview.mov" and "Interview.mov" stays. Without a clip
// name the file name is returned unchanged.
QString ClipData::nameWithExtension() const
{
    const QString name = m_metadata.clipName();
    if (name.isEmpty())
        return fileName();
    const QString suffix = fileType().name();
    return name.endsWith(suffix) ? name : name + QLatin1Char('.') + suffix;
}

QList<FileLocationData> ClipData::videoFiles() const
{
    QList<FileLocationData> files;
    FileSet seen;
    appendFiles(m_video, seen, nullptr, files);
    return files;
}

// Sound held inside a movie file is left out, as that file is already in videoFiles.
QList<FileLocationData> ClipData::audioFiles() const
{
    return filesBesideVideo(m_video, m_audio);
}

// Only video files are excluded, so a file used by both audio and data essences appears in
// audioFiles and here.
QList<FileLocationData> ClipData::dataFiles() const
{
    return filesBesideVideo(m_video, m_data);
}

// The member pointer picks which location list to gather. Each file contributes once; without the
// set, a movie with one video and four audio essences would list its locations five times.
QList<LocationData> ClipData::collectLocations(const QList<LocationData> &(FileLocationData::*list)() const) const
{
    QList<LocationData> result;
    FileSet seen;
    forEachEssence([&](const EssenceData &essence) {
        if (seen.insert(essence.file()))
            result += (essence.file().*list)();
    });
    return result;
}

QList<LocationData> ClipData::archiveLocations() const
{
    return collectLocations(&FileLocationData::archiveLocations);
}

QList<LocationData> ClipData::goneLocations() const
{
    return collectLocations(&FileLocationData::goneLocations);
}

QList<LocationData> ClipData::locations() const
{
    return collectLocations(&FileLocationData::locations);
}

void ClipData::addAudioEssenceInfo(const AudioEssenceData &essence)
{
    // True means an existing track was updated, so the sound values that mergeEssence does not
    // know are copied here. An appended track already has them. Both searches stop at the first
    // essence with the channel, so they reach the same one.
    if (mergeEssence(m_audio, essence, MaxAudioEssences, m_clipID,
                     "Clip::addAudioEssenceInfo: audio tracks is too large for clip:")) {
        for (AudioEssenceData &existing : m_audio) {
            if (existing.channel() == essence.channel()) {
                existing.setSampleRate(essence.sampleRate());
                existing.setBitDepth(essence.bitDepth());
                existing.setCompression(essence.compression());
                break;
            }
        }
    }
}

void ClipData::addDataEssenceInfo(const DataEssenceData &essence)
{
    mergeEssence(m_data, essence, MaxDataEssences, m_clipID,
                 "Clip::addDataEssenceInfo: data tracks is too large for clip:");
}

// Resets the marks of the parts only, not of the clip itself. A new part that tracks changes needs
// a line here, or it would go on reporting itself as modified.
void ClipData::clearModifiedChildren()
{
    m_asset.clearModified();
    for (VideoEssenceData &e : m_video)
        e.clearModified();
    for (AudioEssenceData &e : m_audio)
        e.clearModified();
    for (DataEssenceData &e : m_data)
        e.clearModified();
    m_metadata.clearModified();
    m_capture.clearModified();
}

QVariant ClipData::toJSON(int flags) const
{
    QVariantMap json;
    // The asset goes in first, so a clip key of the same name replaces the asset's value.
    if (!(flags & NoAsset))
        addAssetToJSON(json, flags);
    json.insert(kClipID, m_clipID);

    QSet<int> written;
    writeEssences(m_video, kVideo, flags, written, json);
    writeEssences(m_audio, kAudio, flags, written, json);
    writeEssences(m_data, kData, flags, written, json);

    // Metadata is written with flags 0, so ModifiedOnly does not thin it out. That flag only holds
    // back the start, end and modified values below, which are derived from the essences.
    QVariantMap metadata = m_metadata.toJSON(0).toMap();
    if (!(flags & ModifiedOnly)) {
        metadata.insert(QStringLiteral("timecode_start"), timecodeToVariant(timecodeStart()));
        metadata.insert(QStringLiteral("timecode_end"), timecodeToVariant(timecodeEnd()));
        if (!m_video.isEmpty())
            metadata.insert(QStringLiteral("modified"), dateTimeToJSON(m_video.first().fileData().modified()));
        else if (!m_audio.isEmpty())
            metadata.insert(QStringLiteral("modified"), dateTimeToJSON(m_audio.first().fileData().modified()));
    }
    json.insert(kMetadata, metadata);
    json.insert(kCapture, m_capture.toJSON(0));

    // Only the Proxy kind has keys of its own; an editing proxy shows up just in the status
    // values. The path is derived from the file name, and fromJSON does not read it.
    const auto proxyIt = m_proxies.constFind(Proxy);
    if (proxyIt != m_proxies.constEnd()) {
        if (proxyIt->id > 0)
            json.insert(kProxyID, proxyIt->id);
        if (!proxyIt->fileName.isEmpty()) {
            json.insert(kProxyFileName, proxyIt->fileName);
            json.insert(QStringLiteral("proxy_path"), ResourceLocation::pathFor(ResourceLocation::Proxy, proxyIt->fileName));
            json.insert(kProxyHasIndex, m_proxyHasIndexFile);
        }
    }
    if (!m_aafFileName.isEmpty()) {
        json.insert(kAafFileName, m_aafFileName);
        json.insert(QStringLiteral("aaf_path"), ResourceLocation::pathFor(ResourceLocation::Aaf, m_aafFileName));
    }
    if (m_parentClipID > 0)
        json.insert(kParent, m_parentClipID);
    if (!m_childClipIDs.isEmpty())
        json.insert(kChildren, intsToJSON(m_childClipIDs));
    if (m_virtualParentClipID > 0)
        json.insert(kVirtualParent, m_virtualParentClipID);
    if (!m_virtualChildClipIDs.isEmpty())
        json.insert(kVirtualChildren, intsToJSON(m_virtualChildClipIDs));

    // The status and has_ values are computed for the reader of the JSON and ignored by fromJSON,
    // which rebuilds them from the essences, links and flags.
    const int status = statusFlags();
    json.insert(QStringLiteral("status_text"), statusText(status));
    json.insert(QStringLiteral("status_flags"), kindNames(status));
    json.insert(QStringLiteral("has_video"), !m_video.isEmpty());
    json.insert(QStringLiteral("has_audio"), !m_audio.isEmpty());
    json.insert(QStringLiteral("has_data"), !m_data.isEmpty());
    json.insert(kHasIndex, m_hasIndexFile);
    json.insert(kRecording, m_recording);
    // Written only when set, which is enough because fromJSON takes a missing key as false.
    if (m_queuedProxy)
        json.insert(kQueuedProxy, true);
    if (m_creatingProxy)
        json.insert(kCreatingProxy, true);

    // Track ids go out only alongside a master or tape id; a clip with neither gets no mob_ids
    // key.
    if (!m_masterMobID.isEmpty() || !m_tapeMobID.isEmpty()) {
        QVariantMap mobIDs;
        if (!m_masterMobID.isEmpty())
            mobIDs.insert(QStringLiteral("master"), m_masterMobID);
        if (!m_tapeMobID.isEmpty())
            mobIDs.insert(QStringLiteral("tape"), m_tapeMobID);
        if (!m_videoTrackMobIDs.isEmpty())
            mobIDs.insert(QStringLiteral("video_tracks"), m_videoTrackMobIDs);
        if (!m_dataTrackMobIDs.isEmpty())
            mobIDs.insert(QStringLiteral("data_tracks"), m_dataTrackMobIDs);
        if (!m_audioTrackMobIDs.isEmpty())
            mobIDs.insert(QStringLiteral("audio_tracks"), m_audioTrackMobIDs);
        json.insert(kMobIDs, mobIDs);
    }
    if (flags & DisplayValues)
        addDisplayValues(json);
    return json;
}

void ClipData::addDisplayValues(QVariantMap &json) const
{
    if (!m_video.isEmpty()) {
        const VideoEssenceData &video = m_video.first();
        const Media::FrameSize size = video.size();
        // A valid recorded ratio wins over the frame size. The size is used only if both sides are
        // at least 1, which keeps the denominator from being zero.
        if (video.aspectRatio().isValid()) {
            json.insert(QStringLiteral("display_aspect_ratio"), video.aspectRatio().toRatioString());
        } else if (size.width() >= 1 && size.height() >= 1) {
            const Rational ratio(size.width(), size.height(), true);
            json.insert(QStringLiteral("display_aspect_ratio"),
                        QStringLiteral("%1:%2").arg(ratio.numerator()).arg(ratio.denominator()));
        }
        json.insert(QStringLiteral("display_frame_rate"), video.timecodeStart().frameRate().toDisplayString());
        json.insert(QStringLiteral("display_video_size"), QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()));
        json.insert(QStringLiteral("display_video_codec"), video.encoding().displayName());
        Media::FrameFormat format = video.frameFormat();
        // The standard is looked up with a usable packing: an invalid one is replaced in this
        // local copy while the other format values stay, and the essence is not changed.
        if (format.packing() == Media::PackingInvalid)
            format = Media::FrameFormat(format.dominance(), format.physicalDominance(), format.rate(), format.width(),
                                        format.height(), format.aspectRatio(), Media::PixelPacking(5));
        json.insert(QStringLiteral("display_standard"), Media::videoStandardName(format));
    }
    if (!m_audio.isEmpty()) {
        const AudioEssenceData &audio = m_audio.first();
        // Built from the number of audio essences, not their channel numbers: one gives "A1",
        // eight give "A1-A8". Depth, encoding and rate are those of the first one, with 48000 Hz
        // shown as 48.000 kHz.
        const QString tracks = m_audio.size() == 1 ? QStringLiteral("A1") : QStringLiteral("A1-A%1").arg(m_audio.size());
        json.insert(QStringLiteral("display_audio"), QStringLiteral("%1, %2 bit, %3, %4 kHz")
                                                         .arg(tracks)
                                                         .arg(audio.bitDepth())
                                                         .arg(audio.audioEncoding().familyName())
                                                         .arg(audio.sampleRate() / 1000.0, 0, 'f', 3));
    }
    // The clamp comes before the cast, because a negative size turned into quint64 would show as
    // an enormous one.
    json.insert(QStringLiteral("display_filesize"), Util::fileSizeText(quint64(qMax<qint64>(0, totalFilesize())), 0, 2));
    json.insert(QStringLiteral("display_name"), m_metadata.clipName());
    // Shows the type recorded on the first file, without the guesses from suffix and codec that
    // fileType makes.
    json.insert(QStringLiteral("display_filetype"), firstFile().fileData().type().name());
}

// A body that bodyToMap refuses returns false before any member is touched. Otherwise a missing
// key has two effects: essence lists, metadata and capture keep their old content, while proxy,
// flags, links and mob ids are reset. A partial body therefore clears these.
bool ClipData::fromJSON(const QVariant &body)
{
    QVariantMap json;
    if (!bodyToMap(body, json, "ClipData"))
        return false;
    assetFromJSON(json);
    m_clipID = intFromJSON(json, kClipID);

    QHash<int, FileLocationData> files;
    readEssences(json, kVideo, m_video, files);
    readEssences(json, kAudio, m_audio, files);
    readEssences(json, kData, m_data, files);
    shareFiles(m_video, files);
    shareFiles(m_audio, files);
    shareFiles(m_data, files);

    if (json.contains(kMetadata))
        m_metadata.fromJSON(json.value(kMetadata));
    if (json.contains(kCapture))
        m_capture.fromJSON(json.value(kCapture));

    // The entry is stored even if both keys are missing, which replaces an older proxy; toJSON
    // checks id and name before writing them. Entries of other kinds stay in the map.
    m_proxies.insert(Proxy, ProxyEntry{intFromJSON(json, kProxyID), json.value(kProxyFileName).toString()});
    m_aafFileName = json.value(kAafFileName).toString();
    m_proxyHasIndexFile = json.value(kProxyHasIndex).toBool();
    m_recording = json.value(kRecording).toBool();
    m_queuedProxy = json.value(kQueuedProxy).toBool();
    m_creatingProxy = json.value(kCreatingProxy).toBool();
    m_hasIndexFile = json.value(kHasIndex).toBool();

    m_parentClipID = intFromJSON(json, kParent);
    m_childClipIDs = intsFromJSON(json.value(kChildren));
    m_virtualParentClipID = intFromJSON(json, kVirtualParent);
    m_virtualChildClipIDs = intsFromJSON(json.value(kVirtualChildren));

    // Without the key this is an empty map, so the five values below become empty.
    const QVariantMap mobIDs = json.value(kMobIDs).toMap();
    m_masterMobID = mobIDs.value(QStringLiteral("master")).toString();
    m_tapeMobID = mobIDs.value(QStringLiteral("tape")).toString();
    m_videoTrackMobIDs = mobIDs.value(QStringLiteral("video_tracks")).toStringList();
    m_dataTrackMobIDs = mobIDs.value(QStringLiteral("data_tracks")).toStringList();
    m_audioTrackMobIDs = mobIDs.value(QStringLiteral("audio_tracks")).toStringList();
    return true;
}

} // namespace Kelm
