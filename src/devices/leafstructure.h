#pragma once

#include "devices/structure.h"

#include <QStringList>

#include <memory>

class DirTreeWalker;

//! A structure that walks the files below its root with a white list, a black
//! list and folder names to skip.
class LeafStructure : public Structure
{
public:
    explicit LeafStructure(const QDir &root, int recursive = 1);
    LeafStructure();
    ~LeafStructure() override;

    void beginLocations() override;
    bool hasMoreLocations() const override;
    StructureLocation nextLocation() override;
    void setFileLists(const QStringList &fileWhiteList, const QStringList &fileBlackList,
                      const QStringList &directoryBlackList) override;
    QVariant toJson() const override;
    bool fromJson(const QVariant &json) override;
    QString typeName() const override;

    int recursive() const { return m_recursive; }

protected:
    //! Entries of a folder: files only, no hidden ones, the folder's default order.
    static QStringList fileNames(const QDir &folder, const QStringList &filters, bool sorted = true);
    //! Sub-folders only, no hidden ones, "." and ".." left out.
    static QStringList folderNames(const QDir &folder, const QStringList &filters, bool sorted = true);
    //! Whether the folder holds a file matching the filters (any case).
    static bool holdsFile(const QDir &folder, const QStringList &filters);
    //! Enters each step that exists inside the folder; the folder stays where a step fails.
    static QDir enterExisting(const QDir &folder, const QStringList &steps);
    //! Enters every step, each staying inside the folder, or gives false.
    static bool enterAll(QDir &folder, const QStringList &steps);

private:
    std::unique_ptr<DirTreeWalker> m_walker;
    qint32 m_recursive = 1;
    QStringList m_fileWhiteList;
    QStringList m_fileBlackList;
    QStringList m_directoryBlackList;
};
