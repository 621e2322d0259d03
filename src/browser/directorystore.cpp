#include "browser/directorystore.h"

#include "assets/clip.h"
#include "browser/assetentry.h"
#include "browser/directorymonitorqfs.h"
#include "search/resultsnotifier.h"
#include "search/searchdescription.h"
#include "util/filetype.h"
#include "util/serialwork.h"
#include "widgets/mountutils.h"

#include <QDebug>

DirectoryStore::DirectoryStore(QObject *parent) : AssetDataStore(parent), m_reads(new Util::SerialWork(this)) {}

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

bool DirectoryStore::isReading() const
{
    return m_reads->isBusy();
}

void DirectoryStore::init()
{
    Search::ResultsNotifier::instance()->notifyStarted(Search::Description());
    const QString path = m_directory.absolutePath();
    m_reads->add<bool>([path] { return MountUtils::fileExists(path); },
                       [this, path](bool there) {
                           if (!there) {
                               qWarning() << "DirectoryStore::init - directory does not exist:" << path;
                               return;
                           }
                           listFolder();
                       });
}

void DirectoryStore::listFolder()
{
    // The monitor watches from before the listing, and the listing is its first
    // one: a file that arrives while the store opens is listed or reported once,
    // where a listing of the monitor's own, taken a moment later on its thread,
    // could take it in unreported.
    m_monitor = new DirectoryMonitorQFS(m_directory, DirectoryMonitorQFS::ListedByCaller);
    connect(m_monitor, &DirectoryMonitorQFS::fileAdded, this, &DirectoryStore::onFileAdded);
    connect(m_monitor, &DirectoryMonitorQFS::fileRemoved, this, &DirectoryStore::onFileRemoved);
    struct Listing
    {
        QStringList listed;
        QFileInfoList media;
    };
    // A QDir of its own: copies share the listing they cache.
    const QString path = m_directory.absolutePath();
    m_reads->add<Listing>(
        [path] {
            Listing listing;
            const QFileInfoList files = QDir(path).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
            for (const QFileInfo &info : files) {
                listing.listed.append(info.fileName());
                if (isMediaFile(info))
                    listing.media.append(Kelm::Clip::readForMatch(info.absoluteFilePath()));
            }
            return listing;
        },
        [this](const Listing &listing) {
            m_monitor->setListing(listing.listed);
            for (const QFileInfo &file : listing.media)
                addFile(file);
            announceCount();
        });
}

void DirectoryStore::addFile(const QFileInfo &file)
{
    const Kelm::ClipPtr clip = Kelm::Clip::createClip(file);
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
    const QString path = m_directory.absoluteFilePath(name);
    const quint64 arrival = ++m_arrivals;
    m_arriving.insert(name, arrival);
    m_reads->add<QFileInfo>(
        [path] {
            const QFileInfo file(path);
            return isMediaFile(file) ? Kelm::Clip::readForMatch(path) : QFileInfo();
        },
        [this, name, arrival](const QFileInfo &media) {
            // A file that went while it was read is no entry.
            if (m_arriving.value(name) != arrival)
                return;
            m_arriving.remove(name);
            if (media.filePath().isEmpty())
                return;
            addFile(media);
            announceCount();
        });
}

void DirectoryStore::onFileRemoved(const QString &name)
{
    // The folder is not asked about the file: it is gone, and its share may hang.
    qDebug() << "onFileRemoved: " << name;
    m_arriving.remove(name);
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
