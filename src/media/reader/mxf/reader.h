#pragma once

#include "media/reader/mxf/file.h"
#include "media/reader/mxf/ireader.h"

#include <QList>
#include <QMap>
#include <QVariant>

#include <memory>

class QIODevice;

namespace Mxf {

class AudioEssenceDescriptor;
class Package;
class Partition;
class Partitions;
class VideoEssenceDescriptor;

//! The metadata of one MXF file: its operational pattern, packages and
//! descriptors, taken from the partition whose header metadata it trusts
//! (a closed header, else a closed footer, else the open header).
class Reader : public IReader
{
public:
    explicit Reader(QIODevice *device);
    ~Reader() override;

    void setHeaderOnly(bool headerOnly) { m_headerOnly = headerOnly; }
    //! Walks the partitions; false (with a warning) for an unknown pattern
    //! or a file whose partitions cannot be found.
    bool open();

    IPackage *materialPackage() const override;
    IPackage *filePackage() const override;
    IPackage *otherSourcePackage() const override;
    //! Read from the header partition pack's label (cached).
    int operationalPattern() override;
    bool hasVideoDescriptor() const override;
    bool hasAudioDescriptor() const override;
    bool hasDataDescriptor() const override;
    virtual QMap<QString, QVariant> taggedValues() const;
    //! A reader that keeps only the packages' UMIDs and tracks and the
    //! answers above; this reader's partitions are dropped.
    virtual std::unique_ptr<IReader> compact();

    Package *material() const;
    Package *file() const;
    Package *otherSource() const;
    Partition *metadataPartition() const;
    Partitions *partitions() const { return m_partitions.get(); }
    qint64 firstEssenceOffset() const;
    qint64 firstEssenceLength() const;
    qint64 firstIndexOffset() const;
    //! The file package's descriptors, else those that belong to no package.
    QList<VideoEssenceDescriptor *> videoDescriptors() const;
    QList<AudioEssenceDescriptor *> audioDescriptors() const;

private:
    File m_file;
    bool m_patternKnown = false;
    int m_pattern = UnknownPattern;
    std::unique_ptr<Partitions> m_partitions;
    bool m_headerOnly = false;
};

} // namespace Mxf
