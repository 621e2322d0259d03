#pragma once

#include "media/reader/mxf/deltaentry.h"

#include <QList>

namespace Mxf {

class File;

//! How the components (system item, picture, sound, data elements) of one
//! edit unit sit in it: each component's slice and its byte offset in that
//! slice. Callers ask only for components below componentCount().
class EditUnitLayout
{
public:
    virtual ~EditUnitLayout();
    virtual int componentCount() const = 0;
    virtual int slice(int component) const = 0;
    virtual qint64 offset(int component) const = 0;
};

//! One component at offset 0: a segment without delta entries.
class SingleComponentEditUnitLayout : public EditUnitLayout
{
public:
    int componentCount() const override { return 1; }
    int slice(int) const override { return 0; }
    qint64 offset(int) const override { return 0; }
};

//! The components of an index segment's delta entry array.
class IndexedEditUnitLayout : public EditUnitLayout
{
public:
    explicit IndexedEditUnitLayout(const QList<DeltaEntry> &entries) : m_entries(entries) {}
    int componentCount() const override { return m_entries.size(); }
    int slice(int component) const override { return m_entries.value(component).slice; }
    //! The element delta as a signed 32-bit value.
    qint64 offset(int component) const override { return qint32(m_entries.value(component).elementDelta); }

private:
    QList<DeltaEntry> m_entries;
};

//! The components found by reading the KLV packets that start between two
//! file offsets (the first edit unit of a constant-size index whose one
//! indexed component is really a system item followed by elements).
class ParsedEditUnitLayout : public EditUnitLayout
{
public:
    ParsedEditUnitLayout(File *file, qint64 start, qint64 end);
    int componentCount() const override { return m_offsets.size(); }
    int slice(int) const override { return 0; }
    qint64 offset(int component) const override { return m_offsets.value(component); }

private:
    QList<qint64> m_offsets;
};

} // namespace Mxf
