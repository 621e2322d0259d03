/*
 * Pairs a file path with a counted reference to the structure that walked it, so a location keeps
 * its structure alive.
 */
#pragma once

#include "devices/structure.h"

#include <QFileInfo>
#include <QHash>
#include <QString>

//! One file inside a structure, with the structure that walked it.
class StructureLocation
{
public:
    StructureLocation() = default;
    StructureLocation(const StructurePtr &structure, const QString &path) : m_structure(structure), m_path(path) {}
    virtual ~StructureLocation();
    StructureLocation(const StructureLocation &) = default;
    StructureLocation &operator=(const StructureLocation &) = default;

    StructurePtr structure() const { return m_structure; }
    QString path() const { return m_path; }
    // Only the structure counts: a path without a structure is null too.
    bool isNull() const { return !m_structure; }
    QFileInfo fileInfo() const { return QFileInfo(m_path); }

    // Structures are compared by address and paths as text, so the same file walked by two
    // structures gives two different locations.
    bool operator==(const StructureLocation &other) const
    {
        return m_structure.data() == other.m_structure.data() && m_path == other.m_path;
    }
    bool operator!=(const StructureLocation &other) const { return !(*this == other); }

private:
    StructurePtr m_structure;
    QString m_path;
};

// Built from the same two values as operator==, so equal locations hash alike.
inline uint qHash(const StructureLocation &location, uint seed = 0)
{
    return qHash(location.path(), seed) ^ qHash(quintptr(location.structure().data()), seed);
}
