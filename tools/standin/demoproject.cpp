#include "standin/demoproject.h"

#include "data/clipdata.h"
#include "data/customconfigurationdata.h"
#include "data/customfielddata.h"
#include "data/logentrydata.h"
#include "data/markerdata.h"
#include "data/projectdata.h"
#include "data/sequencedata.h"
#include "data/sequenceentrydata.h"
#include "data/userdata.h"
#include "media/framerate.h"
#include "media/timecode.h"
#include "standin/metadataservice.h"
#include "standin/searchservice.h"
#include "standin/sitedatabase.h"
#include "support/testsupport.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QUuid>

namespace StandIn {

namespace {

const QString seededKey = QStringLiteral("demo-project-seeded");

//! A record map as the client's record class writes it after reading it, so
//! the stored form is one the client reads back unchanged.
template<typename Record>
QVariantMap normalised(const QVariantMap &map)
{
    Record record;
    if (!record.fromJSON(map)) {
        qWarning() << "DemoProject: a seeded record does not read back; stored as made";
        return map;
    }
    QVariantMap written = record.toJSON(0).toMap();
    // Ids are given by the site when the record is stored.
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        if (!written.contains(it.key()))
            written.insert(it.key(), it.value());
    }
    return written;
}

QString timecodeText(int h, int m, int s, int f, const Media::FrameRate &rate)
{
    return Media::Timecode(h, m, s, f, rate).toString(Media::Timecode::FormatWithRate);
}

//! The length in seconds ffprobe reads from a made file; 0 when it cannot.
double probedSeconds(const QString &path)
{
    QByteArray out;
    if (TestSupport::runProgram(QStringLiteral("ffprobe"),
                                { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                  QStringLiteral("format=duration"), QStringLiteral("-of"),
                                  QStringLiteral("default=noprint_wrappers=1:nokey=1"), path },
                                &out, nullptr, 60000)
        != 0)
        return 0;
    bool ok = false;
    const double seconds = out.trimmed().toDouble(&ok);
    return ok && seconds > 0 && seconds < 86400 ? seconds : 0;
}

QVariantMap fileRecord(const QString &path, const QString &type)
{
    const QFileInfo info(path);
    return { { QStringLiteral("type"), type },
             { QStringLiteral("filesize"), info.size() },
             { QStringLiteral("created"), info.lastModified().toUTC().toString(Qt::ISODate) },
             { QStringLiteral("modified"), info.lastModified().toUTC().toString(Qt::ISODate) } };
}

//! The files made for the demo's clips, kept between sites when
//! KELM_STANDIN_MEDIA_CACHE names a folder (the tests set it: many of them
//! seed a site of their own, and the files depend only on how they are made).
//! An entry is a folder named by a hash of the recipe (the tool's arguments,
//! with the paths left out), written whole under another name and then renamed,
//! so that sites seeded at once never read half of one. Without the variable,
//! or when the cache cannot be used, every file is made anew.
class MediaCache
{
public:
    explicit MediaCache(const QStringList &recipe)
    {
        const QString root = QString::fromLocal8Bit(qgetenv("KELM_STANDIN_MEDIA_CACHE"));
        if (root.isEmpty())
            return;
        const QByteArray key =
            QCryptographicHash::hash(recipe.join(QChar(0)).toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
        m_entry = root + QLatin1Char('/') + QString::fromLatin1(key);
    }

    //! The entry's file of that name; empty when there is none.
    QString file(const QString &name) const
    {
        const QString path = m_entry + QLatin1Char('/') + name;
        return !m_entry.isEmpty() && QFileInfo(path).isFile() ? path : QString();
    }

    //! Copies every file of the entry into \a folder; false when there is no entry.
    bool fetchAll(const QString &folder) const
    {
        if (m_entry.isEmpty() || !QFileInfo(m_entry).isDir())
            return false;
        QDir().mkpath(folder);
        QDirIterator files(m_entry, QDir::Files);
        bool any = false;
        while (files.hasNext()) {
            const QString from = files.next();
            const QString to = folder + QLatin1Char('/') + files.fileName();
            QFile::remove(to);
            if (!QFile::copy(from, to))
                return false;
            any = true;
        }
        return any;
    }

    //! What a new entry holds: files to copy and bytes to write, each by its
    //! name in the entry.
    struct Contents
    {
        QList<QPair<QString, QString>> files;
        QList<QPair<QByteArray, QString>> bytes;
    };

    //! Keeps the contents as the entry, unless there is one.
    void store(const Contents &contents) const
    {
        if (m_entry.isEmpty() || QFileInfo(m_entry).isDir())
            return;
        const QString partial = m_entry + QStringLiteral(".partial-") + QUuid::createUuid().toString(QUuid::Id128);
        if (!QDir().mkpath(partial))
            return;
        bool written = true;
        for (const auto &file : contents.files)
            written = written && QFile::copy(file.first, partial + QLatin1Char('/') + file.second);
        for (const auto &bytes : contents.bytes) {
            QFile file(partial + QLatin1Char('/') + bytes.second);
            written = written && file.open(QIODevice::WriteOnly) && file.write(bytes.first) == bytes.first.size()
                      && file.flush();
        }
        // Another site may have kept the same entry meanwhile: the first stays.
        if (!written || !QDir().rename(partial, m_entry))
            QDir(partial).removeRecursively();
    }

private:
    QString m_entry;
};

} // namespace

struct DemoProject::Clip
{
    QString name;
    QString file;     // under originals/
    QString type;     // the file type the record names
    QStringList make; // ffmpeg arguments before the output name
    int width;
    int height;
    Media::FrameRate rate;
    int startHour;
    bool video;
    bool audio;
    bool imageSequence;
};

QList<DemoProject::Clip> DemoProject::demoClips()
{
    const QString lavfi = QStringLiteral("lavfi");
    const QStringList h264{ QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                            QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p") };
    return {
        { QStringLiteral("Harbour interview"), QStringLiteral("harbour_interview.mov"), QStringLiteral("mov"),
          QStringList{ "-f", lavfi, "-i", "testsrc2=size=1920x1080:rate=25:duration=4", "-f", lavfi, "-i",
                       "sine=frequency=440:sample_rate=48000:duration=4" }
              + h264 + QStringList{ "-c:a", "pcm_s16le", "-timecode", "10:00:00:00" },
          1920, 1080, Media::FrameRate(25, 1, false), 10, true, true, false },
        { QStringLiteral("Market square"), QStringLiteral("market_square.mxf"), QStringLiteral("mxf"),
          QStringList{ "-f", lavfi, "-i", "smptehdbars=size=1920x1080:rate=25:duration=3", "-f", lavfi, "-i",
                       "sine=frequency=1000:sample_rate=48000:duration=3", "-c:v", "mpeg2video", "-b:v", "20M",
                       "-pix_fmt", "yuv422p", "-c:a", "pcm_s16le", "-timecode", "11:00:00:00", "-f", "mxf" },
          1920, 1080, Media::FrameRate(25, 1, false), 11, true, true, false },
        { QStringLiteral("Night drive 29.97 DF"), QStringLiteral("night_drive.mov"), QStringLiteral("mov"),
          QStringList{ "-f", lavfi, "-i", "testsrc=size=1280x720:rate=30000/1001:duration=3", "-f", lavfi, "-i",
                       "sine=frequency=660:sample_rate=48000:duration=3" }
              + h264 + QStringList{ "-c:a", "pcm_s16le", "-timecode", "01:00:00;00" },
          1280, 720, Media::FrameRate(30000, 1001, true), 1, true, true, false },
        { QStringLiteral("Room tone"), QStringLiteral("room_tone.wav"), QStringLiteral("wav"),
          QStringList{ "-f", lavfi, "-i", "anoisesrc=color=pink:amplitude=0.1:sample_rate=48000:duration=3", "-c:a",
                       "pcm_s24le" },
          0, 0, Media::FrameRate(25, 1, false), 0, false, true, false },
        { QStringLiteral("Title cards"), QStringLiteral("title_cards"), QStringLiteral("png"),
          QStringList{ "-f", lavfi, "-i", "testsrc=size=1280x720:rate=25:duration=0.4" }, 1280, 720,
          Media::FrameRate(25, 1, false), 0, true, false, true },
    };
}

DemoProject::DemoProject(MetadataService &service, SiteDatabase &database, const QString &mediaRoot)
    : m_service(service), m_database(database), m_mediaRoot(mediaRoot)
{
}

QString DemoProject::mainFile(const Clip &clip) const
{
    const QString original = m_mediaRoot + QStringLiteral("/originals/") + clip.file;
    return clip.imageSequence ? original + QStringLiteral("/frame_0001.png") : original;
}

QVariantMap DemoProject::copyInMediaSpace(int fileId, const QString &path)
{
    return { { QStringLiteral("file_id"), fileId },
             { QStringLiteral("media_space_location_id"), m_database.nextId(QStringLiteral("media_space_locations")) },
             { QStringLiteral("media_space_name"), SearchService::mediaSpaceName() },
             { QStringLiteral("media_space_uuid"), SearchService::mediaSpaceUuid().toString(QUuid::WithoutBraces) },
             { QStringLiteral("userpath"), QDir(m_mediaRoot).relativeFilePath(path) },
             { QStringLiteral("archive"), false } };
}

bool DemoProject::locateDemoClips()
{
    QHash<QString, QString> files;
    for (const Clip &clip : demoClips())
        files.insert(clip.name, mainFile(clip));
    bool ok = true;
    for (QVariantMap record : m_database.all(QStringLiteral("clips"))) {
        const QString path =
            files.value(record.value(QStringLiteral("metadata")).toMap().value(QStringLiteral("clip_name")).toString());
        if (path.isEmpty() || !QFileInfo(path).isFile())
            continue;
        bool changed = false;
        QVariantMap copy;
        for (const char *kind : { "video", "audio" }) {
            QVariantList essences = record.value(QLatin1String(kind)).toList();
            for (QVariant &item : essences) {
                QVariantMap essence = item.toMap();
                QVariantMap file = essence.value(QStringLiteral("file")).toMap();
                const int fileId = essence.value(QStringLiteral("file_id")).toInt();
                if (fileId < 1 || file.contains(QStringLiteral("locations"))
                    || file.contains(QStringLiteral("gone_locations")))
                    continue;
                // Picture and sound of a demo clip are one file: one copy.
                if (copy.isEmpty())
                    copy = copyInMediaSpace(fileId, path);
                file.insert(QStringLiteral("locations"), QVariantList{ copy });
                essence.insert(QStringLiteral("file"), file);
                item = essence;
                changed = true;
            }
            record.insert(QLatin1String(kind), essences);
        }
        if (changed)
            ok = m_database.store(QStringLiteral("clips"), record.value(QStringLiteral("clip_id")).toInt(), record)
                && m_database.mirror(QStringLiteral("clips"), record) && ok;
    }
    return ok;
}

bool DemoProject::makeMedia(const Clip &clip, QString *error)
{
    const QString originals = m_mediaRoot + QStringLiteral("/originals");
    QDir().mkpath(originals);
    QStringList arguments{ QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                           QStringLiteral("-y") };
    arguments += clip.make;
    QString output = originals + QLatin1Char('/') + clip.file;
    if (clip.imageSequence) {
        QDir().mkpath(output);
        output += QStringLiteral("/frame_%04d.png");
    }
    arguments.append(output);
    const MediaCache cache(QStringList{ QStringLiteral("original"), clip.file } + clip.make);
    if (cache.fetchAll(clip.imageSequence ? output.section(QLatin1Char('/'), 0, -2) : originals))
        return true;
    QByteArray err;
    if (TestSupport::runProgram(QStringLiteral("ffmpeg"), arguments, nullptr, &err, 120000) != 0) {
        *error = QStringLiteral("ffmpeg could not make %1: %2").arg(clip.file, QString::fromLocal8Bit(err.left(400)));
        return false;
    }
    MediaCache::Contents made;
    if (clip.imageSequence) {
        QDirIterator frames(originals + QLatin1Char('/') + clip.file, { QStringLiteral("frame_*.png") }, QDir::Files);
        while (frames.hasNext()) {
            frames.next();
            made.files.append({ frames.filePath(), frames.fileName() });
        }
    } else {
        made.files.append({ output, clip.file });
    }
    cache.store(made);
    return true;
}

QString DemoProject::entryThumbnail(const Clip &clip, int second)
{
    if (!clip.video)
        return QString();
    // The picture at the entry's in point, as the client grabs it from the
    // preview when a logger makes an entry.
    const QStringList grab{ QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                            QStringLiteral("-ss"), QString::number(second), QStringLiteral("-i"), mainFile(clip),
                            QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-vf"),
                            QStringLiteral("scale=320:-2"), QStringLiteral("-f"), QStringLiteral("image2"),
                            QStringLiteral("-c:v"), QStringLiteral("png"), QStringLiteral("pipe:1") };
    const MediaCache cache(QStringList{ QStringLiteral("entry-thumbnail"), clip.file } + clip.make + grab.mid(3, 2)
                           + grab.mid(7));
    QByteArray png;
    QFile cached(cache.file(QStringLiteral("thumbnail.png")));
    if (cached.open(QIODevice::ReadOnly))
        png = cached.readAll();
    if (png.isEmpty()) {
        QByteArray err;
        if (clip.imageSequence || TestSupport::runProgram(QStringLiteral("ffmpeg"), grab, &png, &err, 60000) != 0
            || png.isEmpty()) {
            qWarning() << "DemoProject: no picture for a log entry of" << clip.name << err.left(200);
            return QString();
        }
        cache.store({ {}, { { png, QStringLiteral("thumbnail.png") } } });
    }
    return m_service.storeImage(png, QStringLiteral("png"));
}

int DemoProject::storeClip(const Clip &clip, int captureId, QString *error)
{
    const QString original = m_mediaRoot + QStringLiteral("/originals/") + clip.file;
    const QString source = clip.imageSequence ? original + QStringLiteral("/frame_%04d.png") : original;
    // The proxy (H.264 with AAC sound, small) and the thumbnail, as the proxy
    // service would have made them.
    const QString proxyName = QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".mp4");
    const QString proxyFolder = QStringLiteral("%1/proxy/proxy-%2").arg(m_mediaRoot, proxyName.mid(34, 2));
    QDir().mkpath(proxyFolder);
    // The source's and the proxy's paths go in last: the recipe the cache keys
    // on is the rest.
    const QString sourceMark = QStringLiteral("<source>");
    const QString proxyMark = QStringLiteral("<proxy>");
    QStringList proxy{ QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                       QStringLiteral("-y") };
    if (clip.imageSequence)
        proxy += { QStringLiteral("-framerate"), QStringLiteral("25") };
    proxy += { QStringLiteral("-i"), sourceMark };
    if (!clip.video)
        proxy += { QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                   QStringLiteral("color=c=black:s=320x180:r=25"), QStringLiteral("-shortest") };
    proxy += { QStringLiteral("-vf"), QStringLiteral("scale=640:-2"), QStringLiteral("-c:v"), QStringLiteral("libx264"),
               QStringLiteral("-preset"), QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"),
               QStringLiteral("yuv420p"), QStringLiteral("-g"), QStringLiteral("25"), QStringLiteral("-c:a"),
               QStringLiteral("aac"), QStringLiteral("-movflags"), QStringLiteral("+faststart"), proxyMark };
    const MediaCache cache(QStringList{ QStringLiteral("proxy"), clip.file } + clip.make + proxy);
    const QString proxyPath = proxyFolder + QLatin1Char('/') + proxyName;
    proxy.replaceInStrings(sourceMark, source);
    proxy.replaceInStrings(proxyMark, proxyPath);
    const QString cachedProxy = cache.file(QStringLiteral("proxy.mp4"));
    QString thumbnail;
    QByteArray png;
    bool cached = !cachedProxy.isEmpty() && QFile::copy(cachedProxy, proxyPath);
    if (cached && clip.video) {
        QFile file(cache.file(QStringLiteral("thumbnail.png")));
        cached = file.open(QIODevice::ReadOnly);
        png = file.readAll();
        cached = cached && !png.isEmpty();
        if (cached)
            thumbnail = m_service.storeImage(png, QStringLiteral("png"));
    }
    QByteArray err;
    if (!cached && TestSupport::runProgram(QStringLiteral("ffmpeg"), proxy, nullptr, &err, 120000) != 0) {
        *error = QStringLiteral("ffmpeg could not make the proxy of %1: %2")
                     .arg(clip.name, QString::fromLocal8Bit(err.left(400)));
        return -1;
    }
    if (!cached && clip.video) {
        if (TestSupport::runProgram(QStringLiteral("ffmpeg"),
                                    { QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                                      QStringLiteral("error"), QStringLiteral("-i"),
                                      proxyFolder + QLatin1Char('/') + proxyName, QStringLiteral("-frames:v"),
                                      QStringLiteral("1"), QStringLiteral("-vf"), QStringLiteral("scale=320:-2"),
                                      QStringLiteral("-f"), QStringLiteral("image2"), QStringLiteral("-c:v"),
                                      QStringLiteral("png"), QStringLiteral("pipe:1") },
                                    &png, &err, 60000)
            == 0)
            thumbnail = m_service.storeImage(png, QStringLiteral("png"));
    }

    QVariantMap fileVideo = fileRecord(mainFile(clip), clip.type);
    fileVideo.insert(QStringLiteral("file_id"), m_database.nextId(QStringLiteral("file_ids")));
    // The file's one copy lies in the site's media space, whose root is the
    // media folder: the client places the clip in its folders by it, counts it
    // online and finds the file below the space.
    const QVariantMap located{ { QStringLiteral("file"), fileVideo },
                               { QStringLiteral("locations"),
                                 QVariantList{ copyInMediaSpace(fileVideo.value(QStringLiteral("file_id")).toInt(),
                                                                mainFile(clip)) } } };
    QVariantMap record;
    const QString start = timecodeText(clip.startHour, 0, 0, 0, clip.rate);
    // The length, as the ingest would have recorded it: the last frame's
    // timecode (the end names the last frame, not the one after it) and, for
    // sound, the sample count.
    double seconds = 0;
    if (clip.imageSequence) {
        seconds = QDir(original).entryList({ QStringLiteral("frame_*.png") }, QDir::Files).size() / 25.0;
    } else if (cached) {
        QFile file(cache.file(QStringLiteral("seconds")));
        if (file.open(QIODevice::ReadOnly))
            seconds = file.readAll().toDouble();
    }
    if (!clip.imageSequence && seconds <= 0)
        seconds = probedSeconds(original);
    // A video clip's entry is kept only with its thumbnail.
    if (!cached && !thumbnail.isEmpty() == clip.video) {
        MediaCache::Contents made{ { { proxyPath, QStringLiteral("proxy.mp4") } },
                                   { { QByteArray::number(seconds, 'g', 17), QStringLiteral("seconds") } } };
        if (clip.video)
            made.bytes.append({ png, QStringLiteral("thumbnail.png") });
        cache.store(made);
    }
    const qint64 frames = qMax<qint64>(1, qRound64(seconds * clip.rate.numerator() / clip.rate.denominator()));
    const Media::Timecode first(clip.startHour, 0, 0, 0, clip.rate);
    const QString end =
        Media::Timecode::fromFrames(first.frames() + frames - 1, clip.rate).toString(Media::Timecode::FormatWithRate);
    if (clip.video) {
        record.insert(QStringLiteral("video"),
                      QVariantList{ QVariantMap{ { QStringLiteral("file_id"), fileVideo.value(QStringLiteral("file_id")) },
                                                 { QStringLiteral("file"), located },
                                                 { QStringLiteral("width"), clip.width },
                                                 { QStringLiteral("height"), clip.height },
                                                 { QStringLiteral("frame_rate"), clip.rate.toRationalString() },
                                                 { QStringLiteral("timecode_start"), start },
                                                 { QStringLiteral("timecode_end"), end },
                                                 { QStringLiteral("is_image_sequence"), clip.imageSequence } } });
    }
    if (clip.audio) {
        // One file holds both the picture and the sound.
        record.insert(QStringLiteral("audio"),
                      QVariantList{ QVariantMap{ { QStringLiteral("file_id"), fileVideo.value(QStringLiteral("file_id")) },
                                                 { QStringLiteral("file"), located },
                                                 { QStringLiteral("channel"), 0 },
                                                 { QStringLiteral("track"), 0 },
                                                 { QStringLiteral("sample_rate"), 48000 },
                                                 { QStringLiteral("bit_depth"), clip.type == QLatin1String("wav") ? 24 : 16 },
                                                 { QStringLiteral("sample_count"), qRound64(seconds * 48000) },
                                                 { QStringLiteral("timecode_start"), start },
                                                 { QStringLiteral("timecode_end"), end } } });
    }
    record.insert(QStringLiteral("asset"),
                  QVariantMap{ { QStringLiteral("asset_type"), 3 }, // a clip
                               { QStringLiteral("revision"), 1 },
                               { QStringLiteral("comment"), QStringLiteral("Demo clip made by ffmpeg") },
                               { QStringLiteral("thumbnail"), thumbnail } });
    record.insert(QStringLiteral("metadata"),
                  QVariantMap{ { QStringLiteral("clip_name"), clip.name },
                               { QStringLiteral("metadata_uuid"), QUuid::createUuid().toString(QUuid::WithoutBraces) } });
    // The capture the clip's log entries belong to: logging against the clip
    // needs it.
    record.insert(QStringLiteral("capture"), QVariantMap{ { QStringLiteral("capture_id"), captureId } });
    record.insert(QStringLiteral("proxy_id"), m_database.nextId(QStringLiteral("proxy_ids")));
    record.insert(QStringLiteral("proxy_filename"), proxyName);
    QVariantMap stored = normalised<Kelm::ClipData>(record);
    const int id = m_service.create(QStringLiteral("clips"), stored);
    if (id < 1)
        *error = QStringLiteral("the clip %1 could not be stored").arg(clip.name);
    return id;
}

QStringList DemoProject::everyFeature()
{
    // Every bit the client knows a name for, the two that an administrator
    // does not get by its flag among them.
    return Kelm::featuresToNames(Kelm::Features(0x3ffff));
}

QList<QVariantMap> DemoProject::users(const QString &user, const QString &secondUser)
{
    // The demo user with every right, a second one who may browse and log only.
    // The client takes a user's rights from "features", as the admin service
    // reports them: the group's rights are there too.
    const QStringList demoFeatures = everyFeature();
    QVariantMap first = normalised<Kelm::UserData>(
        { { QStringLiteral("username"), user },
          { QStringLiteral("fullname"), QStringLiteral("Demo Logger") },
          { QStringLiteral("group_applications"), QStringList{ QStringLiteral("all") } },
          { QStringLiteral("features"), demoFeatures },
          { QStringLiteral("group_features"), demoFeatures } });
    first.remove(QStringLiteral("password"));
    QVariantMap second = normalised<Kelm::UserData>(
        { { QStringLiteral("username"), secondUser },
          { QStringLiteral("fullname"), QStringLiteral("Demo Viewer") },
          { QStringLiteral("group_applications"), QStringList{ QStringLiteral("browse"), QStringLiteral("logger") } },
          { QStringLiteral("features"), QStringList() },
          { QStringLiteral("group_features"), QStringList() } });
    second.remove(QStringLiteral("password"));
    return { first, second };
}

bool DemoProject::isSeeded()
{
    return m_database.setting(seededKey) == QLatin1String("yes");
}

bool DemoProject::seed(const QString &user, const QString &secondUser, QString *error)
{
    if (isSeeded()) {
        // Users seeded by an earlier run had their rights as group rights only,
        // which the client does not read: they get them as their own.
        for (QVariantMap record : m_database.all(QStringLiteral("users"))) {
            if (record.contains(QStringLiteral("features")) || !record.contains(QStringLiteral("group_features")))
                continue;
            record.insert(QStringLiteral("features"), record.value(QStringLiteral("group_features")));
            m_database.store(QStringLiteral("users"), record.value(QStringLiteral("user_id")).toInt(), record);
        }
        // The demo user of a site seeded before lacked some rights, and with
        // them panels and menu items; it has every right again. Rights are only
        // added: whatever an administrator gave stays.
        for (QVariantMap record : m_database.all(QStringLiteral("users"))) {
            if (record.value(QStringLiteral("username")).toString() != user)
                continue;
            bool added = false;
            for (const char *key : { "features", "group_features" }) {
                QStringList names = record.value(QLatin1String(key)).toStringList();
                for (const QString &name : everyFeature()) {
                    if (!names.contains(name)) {
                        names.append(name);
                        added = true;
                    }
                }
                record.insert(QLatin1String(key), names);
            }
            if (added)
                m_database.store(QStringLiteral("users"), record.value(QStringLiteral("user_id")).toInt(), record);
        }
        // The demo clips of a site seeded before had no copy in the media
        // space: the client found them in no folder and counted none online.
        if (!locateDemoClips())
            qWarning() << "DemoProject: some demo clips could not be given their copy in the media space";
        return true;
    }
    if (!TestSupport::haveProgram(QStringLiteral("ffmpeg"))) {
        *error = QStringLiteral("ffmpeg is missing (scripts/install-deps.sh installs it)");
        return false;
    }
    const QList<Clip> clips = demoClips();
    const int captureBase = 100;
    QList<int> clipIds;
    for (int i = 0; i < clips.size(); ++i) {
        if (!makeMedia(clips.at(i), error))
            return false;
        const int id = storeClip(clips.at(i), captureBase + i, error);
        if (id < 1)
            return false;
        clipIds.append(id);
    }

    QList<QVariantMap> people = users(user, secondUser);
    for (QVariantMap &person : people) {
        if (m_service.create(QStringLiteral("users"), person) < 1) {
            *error = QStringLiteral("the users could not be stored");
            return false;
        }
    }

    // A template with custom fields of several types, for log entries and assets.
    struct Field
    {
        const char *name;
        const char *type;
        const char *extends;
        QStringList allowed;
    };
    const Field fields[] = {
        { "Scene", "QString", "logs", {} },
        { "Good take", "bool", "logs", {} },
        { "Take", "int", "logs", {} },
        { "Focus", "double", "logs", {} },
        { "Shot on", "QDateTime", "assets", {} },
        { "Shot type", "QStringList", "logs", { "Wide", "Medium", "Close-up", "Insert" } },
    };
    QVariantList fieldList;
    for (const Field &field : fields) {
        QVariantMap record{ { QStringLiteral("name"), QLatin1String(field.name) },
                            { QStringLiteral("type"), QLatin1String(field.type) },
                            { QStringLiteral("extends"), QLatin1String(field.extends) },
                            { QStringLiteral("db_key"), QString::fromLatin1(field.name).toLower().replace(' ', '_') },
                            { QStringLiteral("uuid"), QUuid::createUuid().toString(QUuid::WithoutBraces) } };
        if (!field.allowed.isEmpty()) {
            QVariantList values;
            for (const QString &value : field.allowed)
                values.append(QVariantMap{ { QStringLiteral("value"), value } });
            record.insert(QStringLiteral("allowed_values"),
                          QVariantMap{ { QStringLiteral("name"), QLatin1String(field.name) },
                                       { QStringLiteral("values"), values } });
        }
        record = normalised<Kelm::CustomMetaDataFieldData>(record);
        if (m_service.create(QStringLiteral("custom_metadata_fields"), record) < 1) {
            *error = QStringLiteral("the custom fields could not be stored");
            return false;
        }
        fieldList.append(record);
    }
    QVariantMap configuration = normalised<Kelm::CustomMetaDataConfigurationData>(
        { { QStringLiteral("name"), QStringLiteral("Documentary logging") },
          { QStringLiteral("is_default"), true },
          { QStringLiteral("is_enabled"), true },
          { QStringLiteral("is_public"), true },
          { QStringLiteral("fields"), fieldList } });
    if (m_service.create(QStringLiteral("custom_metadata_configurations"), configuration) < 1) {
        *error = QStringLiteral("the template could not be stored");
        return false;
    }

    // The project with its clips, a sequence and its markers, and log entries.
    QVariantMap project = normalised<Kelm::ProjectData>({ { QStringLiteral("name"), QStringLiteral("Demo project") },
                                                          { QStringLiteral("description"),
                                                            QStringLiteral("Clips made for a first look at the logger") },
                                                          { QStringLiteral("is_public"), true } });
    const int projectId = m_service.create(QStringLiteral("projects"), project);
    if (projectId < 1) {
        *error = QStringLiteral("the project could not be stored");
        return false;
    }
    for (int clipId : qAsConst(clipIds)) {
        QVariantMap entry = normalised<Kelm::ProjectEntryData>(
            { { QStringLiteral("project_id"), projectId }, { QStringLiteral("clip_id"), clipId } });
        m_service.create(QStringLiteral("project_entries"), entry);
    }
    QVariantMap sequence = normalised<Kelm::SequenceData>({ { QStringLiteral("name"), QStringLiteral("Demo cut") },
                                                            { QStringLiteral("project_id"), projectId } });
    const int sequenceId = m_service.create(QStringLiteral("sequences"), sequence);
    // The cut: the interview whole, then two seconds of the market square. Each
    // entry names the part of its clip it plays, as the client reads a
    // sequence's time span from them.
    const Media::FrameRate pal(25, 1, false);
    const struct
    {
        int clip;
        Media::Timecode in;
        Media::Timecode out;
    } cut[] = {
        { 0, Media::Timecode(10, 0, 0, 0, pal), Media::Timecode(10, 0, 3, 24, pal) },
        { 1, Media::Timecode(11, 0, 0, 0, pal), Media::Timecode(11, 0, 1, 24, pal) },
    };
    QList<int> sequenceEntryIds;
    for (const auto &c : cut) {
        Kelm::SequenceEntryData data(clipIds.at(c.clip), c.in, c.out, clips.at(c.clip).name, QString(), QString());
        data.setSequence(sequenceId, sequenceEntryIds.size());
        QVariantMap sequenceEntry = data.toJSON(0).toMap();
        sequenceEntryIds.append(m_service.create(QStringLiteral("sequence_entries"), sequenceEntry));
    }
    const struct
    {
        int clip;
        int second;
        const char *name;
        const char *comment;
    } entries[] = {
        { 0, 1, "Opening question", "The interviewer asks about the harbour's history" },
        { 0, 2, "Laugh", "Good reaction shot, use in the cut" },
        { 1, 1, "Bars", "Reference bars and tone" },
        { 2, 1, "Headlights", "Drop-frame clip: check the timecode" },
    };
    for (const auto &e : entries) {
        const Clip &clip = clips.at(e.clip);
        QVariantMap entry = normalised<Kelm::LogEntryData>(
            { { QStringLiteral("capture_id"), captureBase + e.clip },
              { QStringLiteral("thumbnail"), entryThumbnail(clip, e.second) },
              { QStringLiteral("name"), QLatin1String(e.name) },
              { QStringLiteral("comment"), QLatin1String(e.comment) },
              { QStringLiteral("user"), user },
              { QStringLiteral("source"), QStringLiteral("user") },
              { QStringLiteral("in_time"), timecodeText(clip.startHour, 0, e.second, 0, clip.rate) },
              { QStringLiteral("out_time"), timecodeText(clip.startHour, 0, e.second + 1, 0, clip.rate) },
              { QStringLiteral("created_date"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate) } });
        m_service.create(QStringLiteral("log_entries"), entry);
    }
    // A marker lies in an entry of the cut and is stored, as the client and the
    // server keep it, by that entry and its time in the entry's clip; its time
    // on the sequence follows from them.
    for (int second : { 1, 4 }) {
        qint64 entryStart = 0; // the entry's first frame on the sequence
        int entry = 0;
        const qint64 at = qint64(second) * 25;
        while (entry + 1 < int(sizeof(cut) / sizeof(cut[0]))
               && at >= entryStart + cut[entry].out.frames() - cut[entry].in.frames() + 1) {
            entryStart += cut[entry].out.frames() - cut[entry].in.frames() + 1;
            ++entry;
        }
        const Media::Timecode inEntry = Media::Timecode::fromFrames(cut[entry].in.frames() + at - entryStart, pal);
        QVariantMap marker = normalised<Kelm::SequenceMarkerData>(
            { { QStringLiteral("sequence_id"), sequenceId },
              { QStringLiteral("sequence_entry_id"), sequenceEntryIds.at(entry) },
              { QStringLiteral("name"), QStringLiteral("Marker at %1 s").arg(second) },
              { QStringLiteral("comment"), QStringLiteral("Check the cut here") },
              { QStringLiteral("user"), user },
              { QStringLiteral("time_in_sequence_entry"), inEntry.toString(Media::Timecode::FormatWithRate) } });
        m_service.create(QStringLiteral("sequence_markers"), marker);
    }
    return m_database.setSetting(seededKey, QStringLiteral("yes"));
}

} // namespace StandIn
