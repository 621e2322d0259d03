#include "nle/fcpinterchange.h"

#include "nle/fcpfolderdata.h"
#include "nle/fcpmulticlipsequencedata.h"
#include "nle/iinterchangeformat.h"
#include "nle/interchangeformat5to7.h"
#include "nle/interchangeformatpremiere.h"
#include "nle/interchangeformatx.h"
#include "util/filenames.h"
#include "widgets/markercolours.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <QUuid>

#include <memory>

namespace NLE::FCP {

namespace {

struct State
{
    int version = 10;
    std::unique_ptr<IInterchangeFormat> writer;
    QStringList fcpFiles;
    QStringList aafFiles;
    std::unique_ptr<QTemporaryDir> folder;
};

State &state()
{
    static State s;
    return s;
}

// Every drag writes its files on a worker of its own, and the worker of a drop
// that is over may still be writing when the next drag starts (a slow metadata
// server): the writer, its version and the lists of written files are shared
// by all of them. Recursive, as the writers ask for the version while they write.
QRecursiveMutex &stateLock()
{
    static QRecursiveMutex lock;
    return lock;
}

// The folder goes once neither list holds a file of it any more.
void dropFolderWhenUnused()
{
    State &s = state();
    if (s.fcpFiles.isEmpty() && s.aafFiles.isEmpty())
        s.folder.reset();
}

// Created exclusively inside the run's 0700 folder: an existing entry (another
// run's file, a planted link) is never opened, truncated or followed. False
// with exists set when the name was taken.
bool writeExclusive(const QString &path, const QByteArray &bytes, bool &exists)
{
    QFile file(path);
    exists = false;
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        const QFileInfo info(path);
        exists = info.exists() || info.isSymLink();
        return false;
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.close();
        QFile::remove(path);
        return false;
    }
    file.close();
    return true;
}

// The "-N" that findNextFreeFilename may add: "-" and up to 20 digits.
constexpr int numberRoomBytes = 21;

QString createExclusive(const QString &folder, const QString &baseName, const QString &suffix,
                        const QByteArray &bytes, QString &failedPath)
{
    // Another writer may take the free name between the look and the create.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString fileName = Util::findNextFreeFilename(QDir(folder), baseName, suffix, Qt::CaseInsensitive);
        const QString path = QDir(folder).absoluteFilePath(fileName);
        bool exists = false;
        if (writeExclusive(path, bytes, exists))
            return path;
        failedPath = path;
        if (!exists)
            return QString();
    }
    return QString();
}

} // namespace

IInterchangeFormat *createInterchangeFormat(int version, int nleType)
{
    if (nleType == premiereNleType)
        return new InterchangeFormatPremiere;
    switch (version) {
    case 5:
    case 6:
    case 7:
        return InterchangeFormat5to7::create(version);
    case 10:
        return new InterchangeFormatX;
    default:
        return nullptr;
    }
}

int version()
{
    QMutexLocker locker(&stateLock());
    return state().version;
}

void setVersion(int version)
{
    QMutexLocker locker(&stateLock());
    state().version = version;
    interchangeFormat(&version);
}

IInterchangeFormat *interchangeFormat(const int *version)
{
    QMutexLocker locker(&stateLock());
    State &s = state();
    if (!version && s.writer)
        return s.writer.get();
    const int wanted = version ? *version : 10;
    const int type = NLE::currentType();
    s.writer.reset(createInterchangeFormat(wanted, type));
    if (s.writer && type != premiereNleType)
        qDebug() << "IInterchangeFormat version now " << wanted;
    return s.writer.get();
}

int xmemlVersion()
{
    QMutexLocker locker(&stateLock());
    switch (state().version) {
    case 5:
        return 3;
    case 6:
        return 4;
    case 7:
    case 10:
        return 5;
    default:
        qWarning() << "FCP::xmemlVersion(): unknown version:" << state().version;
        return 5;
    }
}


template <typename Record, typename Slot>
static QString writeRecordFile(const Record &record, const QString &name, Slot slot)
{
    LegacyVersionScope scope(record);
    IInterchangeFormat *writer = interchangeFormat();
    if (!writer) {
        qWarning() << "FCP: no interchange writer for version" << version();
        return QString();
    }
    const QByteArray document = (writer->*slot)(record);
    return document.isEmpty() ? QString() : writeTemporaryFile(name, document);
}

QString writeClipFile(const FCPClipData &clip)
{
    return writeRecordFile(clip, clip.fileName, &IInterchangeFormat::clipDocument);
}

QString writeMulticlipFile(const FCPMultiClipData &multiclip)
{
    if (multiclip.name.isEmpty() || multiclip.clips.isEmpty())
        return QString();
    if (multiclip.clips.size() == 1) {
        LegacyVersionScope scope(multiclip);
        return writeClipFile(multiclip.clips.first());
    }
    return writeRecordFile(multiclip, multiclip.name, &IInterchangeFormat::multiclipDocument);
}

QString writeSequenceFile(const FCPSequenceData &sequence)
{
    return writeRecordFile(sequence, sequence.name, &IInterchangeFormat::sequenceDocument);
}

QString writeProjectFile(const FCPFolderData &folder)
{
    return writeRecordFile(folder, folder.name, &IInterchangeFormat::projectDocument);
}

QString writeMulticlipSequenceFile(const FCPMultiClipSequenceData &sequence)
{
    return writeRecordFile(sequence, sequence.name, &IInterchangeFormat::multiclipSequenceDocument);
}

QString temporaryFolder()
{
    QMutexLocker locker(&stateLock());
    State &s = state();
    if (!s.folder) {
        const QStringList locations = QStandardPaths::standardLocations(QStandardPaths::TempLocation);
        if (locations.isEmpty())
            return QString();
        // QTemporaryDir makes the folder 0700 under a fresh random name.
        auto folder = std::make_unique<QTemporaryDir>(QDir(locations.first()).filePath("kelm-drag-XXXXXX"));
        if (!folder->isValid()) {
            qWarning() << "FCP: could not create the private drag folder:" << folder->errorString();
            return QString();
        }
        s.folder = std::move(folder);
    }
    return s.folder->path();
}

QString writeTemporaryFile(const QString &name, const QByteArray &document)
{
    QMutexLocker locker(&stateLock());
    const QString folder = temporaryFolder();
    if (folder.isEmpty()) {
        qWarning() << "FCP: could not locate temporary dir for clip data";
        return QString();
    }
    // The suffix names the format the document is in: the writer in use, not
    // the stored version, decides it (a version no writer serves is written
    // by the version-10 writer).
    const IInterchangeFormat *writer = interchangeFormat();
    const QString suffix = writer ? writer->fileSuffix() : QStringLiteral("xml");
    // A long clip name (a few dozen CJK characters) would make a name the file
    // system refuses: room is left for ".suffix" and the "-N" that keeps it unique.
    const int reserved = int(suffix.toUtf8().size()) + 1 + numberRoomBytes;
    QString baseName = Util::boundedFileName(Util::safeFileName(name), reserved);
    if (baseName.isEmpty())
        baseName = QStringLiteral("fcptmp");
    QString failedPath;
    const QString path = createExclusive(folder, baseName, suffix, document, failedPath);
    if (path.isEmpty()) {
        qWarning() << "FCP - could not create temporary file for clip data" << failedPath;
        return QString();
    }
    qDebug() << "FCP - created temporary file for clip data" << path;
    state().fcpFiles.append(path);
    return path;
}

void removeTemporaryFiles()
{
    QMutexLocker locker(&stateLock());
    State &s = state();
    for (const QString &path : qAsConst(s.fcpFiles))
        QFile::remove(path);
    s.fcpFiles.clear();
    dropFolderWhenUnused();
}

QString pathUrl(const FCPClipData &clip)
{
    // An absolute POSIX path brings its own leading "/"; a drive path does not.
    const QString prefix = clip.path.startsWith(QLatin1Char('/')) ? QStringLiteral("file://localhost")
                                                                   : QStringLiteral("file://localhost/");
    if (clip.premiereStyle)
        return prefix + QString(clip.path).replace(QLatin1Char(' '), QLatin1String("%20"));
    return prefix + QString::fromLatin1(QUrl::toPercentEncoding(clip.path, "/:"));
}

QString fileId(const FCPClipData &clip)
{
    return QStringLiteral("%1-%2").arg(clip.fileName).arg(clip.id);
}

QString masterClipId(const FCPClipData &clip)
{
    return QStringLiteral("%1-%2").arg(clip.name).arg(clip.id);
}

LegacyVersionScope::LegacyVersionScope(const FCPClipData &clip)
{
    enter(isPremiereStyle(clip));
}

LegacyVersionScope::LegacyVersionScope(const FCPMultiClipData &multiclip)
{
    enter(isPremiereStyle(multiclip));
}

LegacyVersionScope::LegacyVersionScope(const FCPSequenceData &sequence)
{
    enter(isPremiereStyle(sequence));
}

LegacyVersionScope::LegacyVersionScope(const FCPMultiClipSequenceData &sequence)
{
    enter(isPremiereStyle(sequence));
}

LegacyVersionScope::LegacyVersionScope(const FCPFolderData &folder)
{
    enter(isPremiereStyle(folder));
}

LegacyVersionScope::~LegacyVersionScope()
{
    if (m_switched)
        setVersion(10);
    stateLock().unlock();
}

void LegacyVersionScope::enter(bool premiereStyle)
{
    // The switched writer is this scope's alone until it ends: the other
    // drags' writers wait.
    stateLock().lock();
    if (version() == 10 && premiereStyle) {
        m_switched = true;
        setVersion(7);
    }
}

bool LegacyVersionScope::isPremiereStyle(const FCPClipData &clip)
{
    return clip.hasUsableTimecodes() && clip.premiereStyle;
}

bool LegacyVersionScope::isPremiereStyle(const FCPMultiClipData &multiclip)
{
    for (const FCPClipData &clip : multiclip.clips) {
        if (isPremiereStyle(clip))
            return true;
    }
    return false;
}

bool LegacyVersionScope::isPremiereStyle(const FCPSequenceData &sequence)
{
    return !sequence.clips.isEmpty() && sequence.premiereStyle;
}

bool LegacyVersionScope::isPremiereStyle(const FCPMultiClipSequenceData &sequence)
{
    return !sequence.entries.isEmpty() && sequence.premiereStyle;
}

bool LegacyVersionScope::isPremiereStyle(const FCPFolderData &folder)
{
    for (const FCPFolderItemData &item : folder.items) {
        if (isPremiereStyle(item.clip) || isPremiereStyle(item.multiclip) || isPremiereStyle(item.sequence))
            return true;
    }
    for (const FCPFolderData &child : folder.folders) {
        if (isPremiereStyle(child))
            return true;
    }
    return false;
}

} // namespace NLE::FCP

namespace NLE {

QString createAaf(const QString &name, const QByteArray &bytes)
{
    qDebug() << "createAaf:" << name << bytes.size();
    QMutexLocker locker(&FCP::stateLock());
    // An empty AAF file is no clip: the editing system would reject the drop.
    if (bytes.isEmpty()) {
        qWarning() << "Aaf: no data for" << name;
        return QString();
    }
    const QString folder = FCP::temporaryFolder();
    if (folder.isEmpty()) {
        qWarning() << "Aaf: could not locate temporary dir for aaf data";
        return QString();
    }
    // "edit.AAF" already names its kind; the ".moe.aaf" suffix is not doubled.
    QString base = Util::safeFileName(name);
    if (base.endsWith(QLatin1String(".moe.aaf"), Qt::CaseInsensitive))
        base.chop(8);
    else if (base.endsWith(QLatin1String(".aaf"), Qt::CaseInsensitive))
        base.chop(4);
    const QString unique = QUuid::createUuid().toString() + QLatin1String(".moe.aaf");
    // The id keeps the name unique; the clip's part is shortened to leave it room.
    base = Util::boundedFileName(base, int(unique.toUtf8().size()));
    const QString path = QDir(folder).filePath(base + unique);
    bool exists = false;
    if (!FCP::writeExclusive(path, bytes, exists)) {
        qWarning() << "Aaf - could not create temporary file for aaf data" << path;
        return QString();
    }
    FCP::state().aafFiles.append(path);
    return path;
}

void removeTemporaryAafFiles()
{
    QMutexLocker locker(&FCP::stateLock());
    FCP::State &s = FCP::state();
    for (const QString &path : qAsConst(s.aafFiles))
        QFile::remove(path);
    s.aafFiles.clear();
    FCP::dropFolderWhenUnused();
}

} // namespace NLE
