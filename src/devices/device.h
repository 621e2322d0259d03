/*
 * Ties a root folder to its structure, a display name and a search setting. Merge and unmerge may
 * exchange the structure later, while the root stays as constructed.
 */
#pragma once

#include "devices/structure.h"

#include <QCoreApplication>
#include <QDir>
#include <QMetaType>

//! One recognised camera card, removable volume or folder.
class Device
{
public:
    explicit Device(const QDir &root);
    //! A device of a structure recognised already (null: the unknown structure).
    Device(const QDir &root, const StructurePtr &structure);
    virtual ~Device();

    QDir rootDirectory() const { return m_root; }
    Structure::Description description() const { return m_description; }
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    bool fullSearch() const { return m_fullSearch; }
    void setFullSearch(bool fullSearch) { m_fullSearch = fullSearch; }
    StructurePtr structure() const { return m_structure; }

    QList<StructureAssetPtr> assets() const;
    QString proxyFile(const QString &clipName) const;
    QString metaDataFile(const QString &clipName) const;
    Structure::ImportFormat metaDataImportFormat() const;
    bool isValid() const;
    //! True when the structure changed.
    bool merge(Device *other);
    bool unmerge(Device *other);

private:
    bool replaceStructure(const StructurePtr &structure);

    QDir m_root;
    // Cached from m_structure, so it must be refreshed whenever that is replaced.
    Structure::Description m_description;
    QString m_name;
    // Not null once constructed: the constructor substitutes the unknown structure and
    // replaceStructure() refuses null.
    StructurePtr m_structure;
    // Starts as the inverse of the description's partialSearch; replacing the structure leaves it
    // alone, so a value set by a caller survives a merge.
    bool m_fullSearch = true;
};

Q_DECLARE_METATYPE(Device *)
