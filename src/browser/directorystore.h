#pragma once

#include "browser/assetdatastore.h"

#include <QDir>

class DirectoryMonitorQFS;

//! The store of a local or mounted folder: one clip entry per media file, kept
//! current by a folder monitor while the store lives. Counts are announced
//! through the application's results notifier.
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

public slots:
    void onFileAdded(const QString &name);
    void onFileRemoved(const QString &name);

private:
    void addFile(const QString &name);
    void announceCount();

    QDir m_directory;
    DirectoryMonitorQFS *m_monitor = nullptr;
};
