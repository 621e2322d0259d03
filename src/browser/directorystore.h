#pragma once

#include "browser/assetdatastore.h"

#include <QDir>
#include <QHash>

class DirectoryMonitorQFS;
namespace Util {
class SerialWork;
}

//! The store of a local or mounted folder: one clip entry per media file, kept
//! current by a folder monitor while the store lives. Counts are announced
//! through the application's results notifier.
//!
//! A folder may sit on a slow or hung share, and telling media from other files
//! reads them: the folder is looked for, listed and its files told apart on a
//! worker, one request after the other, and the entries added here in that order.
class DirectoryStore : public AssetDataStore
{
    Q_OBJECT

public:
    explicit DirectoryStore(QObject *parent = nullptr);
    ~DirectoryStore() override;

    static AssetDataStore *createDirectoryStore(const QDir &directory, QObject *parent);
    //! Whether a file of a folder is media that the store lists.
    static bool isMediaFile(const QFileInfo &info);

    void setDirectory(const QDir &directory) { m_directory = directory; }
    QDir directory() const { return m_directory; }
    void init() override;
    void appendEntry(AssetEntry *entry) override;
    DirectoryMonitorQFS *monitor() const { return m_monitor; }
    //! Whether the folder or a file that arrived is still being read.
    bool isReading() const;

public slots:
    void onFileAdded(const QString &name);
    void onFileRemoved(const QString &name);

private:
    //! Lists the folder once the monitor watches it (the worker's answer to init).
    void listFolder();
    //! \a file as a worker read it (Kelm::Clip::readForMatch).
    void addFile(const QFileInfo &file);
    void announceCount();

    QDir m_directory;
    DirectoryMonitorQFS *m_monitor = nullptr;
    Util::SerialWork *m_reads;
    //! The files that arrived and are being read, by name, with their arrival's number.
    QHash<QString, quint64> m_arriving;
    quint64 m_arrivals = 0;
};
