#include "browser/directorystore.h"

#include "browser/assetentry.h"
#include "browser/directorymonitorqfs.h"
#include "search/resultsnotifier.h"
#include "search/searchdescription.h"
#include "util/filetype.h"

#include <QDebug>
#include <QSet>

DirectoryStore::DirectoryStore(QObject *parent) : AssetDataStore(parent) {}

DirectoryStore::~DirectoryStore()
{
    qDebug() << "DirectoryStore >> DTOR";
    delete m_monitor;
    m_monitor = nullptr;
    qDebug() << "DirectoryStore << DTOR";
}

AssetDataStore *DirectoryStore::createDirectoryStore(const QDir &directory, QObject *parent)
{
    auto *store = new DirectoryStore(parent);
    store->setDirectory(directory);
    return store;
}

bool DirectoryStore::isMediaFile(const QFileInfo &info)
{
    if (!info.isFile() || info.isHidden())
        return false;
    if (info.suffix().isEmpty())
        return !Util::FileType::fromContent(info).isNull();
    const Util::FileType type = Util::FileType::fromSuffix(info.suffix());
    // Audio or video only: stills and documents are no clips here.
    return type.isMedia() && !type.isImage() && Util::FileType::isAvidMxf(info);
}

void DirectoryStore::init()
{
    Search::ResultsNotifier::instance()->notifyStarted(Search::Description());
    if (!m_directory.exists()) {
        qWarning() << "DirectoryStore::init - directory does not exist:" << m_directory.absolutePath();
        return;
    }
    // The monitor watches from before the listing, and the listing is its first
    // one: a file that arrives while the store opens is listed or reported once,
    // where a listing of the monitor's own, taken a moment later on its thread,
    // could take it in unreported.
    m_monitor = new DirectoryMonitorQFS(m_directory, DirectoryMonitorQFS::ListedByCaller);
    connect(m_monitor, &DirectoryMonitorQFS::fileAdded, this, &DirectoryStore::onFileAdded);
    connect(m_monitor, &DirectoryMonitorQFS::fileRemoved, this, &DirectoryStore::onFileRemoved);
    QSet<QString> names;
    QStringList listed;
    const QFileInfoList files = m_directory.entryInfoList(QDir::Files | QDir::NoDotAndDotDot);
    for (const QFileInfo &info : files) {
        listed.append(info.fileName());
        if (isMediaFile(info))
            names.insert(info.fileName());
    }
    m_monitor->setListing(listed);
    QStringList sorted(names.cbegin(), names.cend());
    std::sort(sorted.begin(), sorted.end());
    for (const QString &name : qAsConst(sorted))
        addFile(name);
    announceCount();
}

void DirectoryStore::addFile(const QString &name)
{
    const Kelm::ClipPtr clip = Kelm::Clip::createClip(QFileInfo(m_directory.absoluteFilePath(name)));
    if (clip)
        addEntry(new AssetEntry(clip));
}

void DirectoryStore::announceCount()
{
    Search::ResultsNotifier::instance()->notifyCompleted(Search::Description(), count());
}

void DirectoryStore::appendEntry(AssetEntry *entry)
{
    AssetDataStore::appendEntry(entry);
    announceCount();
}

void DirectoryStore::onFileAdded(const QString &name)
{
    qDebug() << "DirectoryStore::onFileAdded: " << name;
    // Only media becomes an entry: a document dropped into the folder would
    // otherwise wait among the pending entries for as long as the store lives.
    if (!isMediaFile(QFileInfo(m_directory.absoluteFilePath(name))))
        return;
    addFile(name);
    announceCount();
}

void DirectoryStore::onFileRemoved(const QString &name)
{
    const QFileInfo info(m_directory.absoluteFilePath(name));
    qDebug() << "onFileRemoved: " << name;
    qDebug() << " " << info.size() << info.lastModified();
    for (int row = count() - 1; row >= 0; --row) {
        AssetEntry *entry = entryAt(row);
        // A vanished file no longer names itself through the clip's record, so its
        // path as first seen is asked too.
        if (entry->clip()
            && (entry->clip()->mediaFileName() == name || entry->mainFileLocation().fileInfo().fileName() == name))
            removeEntry(entry);
    }
    announceCount();
}
