/*
 * Answers questions about an MXF file by finding its operational pattern, walking its partitions
 * and picking one partition as the source of metadata. open() has to succeed first: until then the
 * package, descriptor and offset getters return null, empty, false or 0, while
 * operationalPattern() works on its own. The package and descriptor getters go through
 * metadataPartition(), so they agree on which partition they read. compact() copies the answers
 * into a small separate reader and then drops the partitions.
 */
#include "media/reader/mxf/reader.h"

#include "media/reader/mxf/package.h"
#include "media/reader/mxf/partition.h"
#include "media/reader/mxf/partitions.h"

#include <QDebug>

namespace Mxf {

IReader::~IReader() = default;

namespace {

// What a reader still answers after compact().
class CompactReader : public IReader
{
public:
    IPackage *materialPackage() const override { return material.get(); }
    IPackage *filePackage() const override { return file.get(); }
    IPackage *otherSourcePackage() const override { return other.get(); }
    int operationalPattern() override { return pattern; }
    bool hasVideoDescriptor() const override { return video; }
    bool hasAudioDescriptor() const override { return audio; }
    bool hasDataDescriptor() const override { return data; }

    // Filled directly by Reader::compact(). A null package means that the full reader had none;
    // the getters above lend these pointers and keep ownership here.
    std::unique_ptr<IPackage> material;
    std::unique_ptr<IPackage> file;
    std::unique_ptr<IPackage> other;
    int pattern = UnknownPattern;
    bool video = false;
    bool audio = false;
    bool data = false;
};

// A missing package stays null, so callers need no check of their own.
std::unique_ptr<IPackage> compacted(Package *package)
{
    return package ? package->compact() : nullptr;
}

} // namespace

Reader::Reader(QIODevice *device)
    : m_file(device)
{
}

// Defined here because the header only forward-declares Partitions, and unique_ptr needs the
// complete type to delete it.
Reader::~Reader() = default;

int Reader::operationalPattern()
{
    if (m_patternKnown)
        return m_pattern;
    // Set before anything is read, so a failed attempt is cached too and later calls return
    // UnknownPattern without touching the device again.
    m_patternKnown = true;
    m_pattern = UnknownPattern;
    const KlvPacket first = m_file.firstPacket();
    if (!first.key().isHeaderPartition())
        return m_pattern;
    // The operational pattern label follows the pack's fixed fields.
    const Key label(m_file.bytes(first.valueOffset() + 64, Key::Size));
    if (!label.isValid())
        return m_pattern;
    // These two bytes pick the pattern. 0x10 means OpAtom whatever the complexity; 0x01 with 0x02
    // means Op1b; 0x01 with 0x03 matches nothing and stays UnknownPattern, which makes open()
    // fail.
    const quint8 item = label.at(12);
    const quint8 complexity = label.at(13);
    if (item == 0x10)
        m_pattern = OpAtom;
    else if (item == 0x01 && complexity == 0x01)
        m_pattern = Op1a;
    else if (item == 0x01 && complexity == 0x02)
        m_pattern = Op1b;
    else if (item == 0x40 && complexity == 0x01)
        m_pattern = OpSonyCustom;
    return m_pattern;
}

bool Reader::open()
{
    const int pattern = operationalPattern();
    if (pattern == UnknownPattern) {
        qWarning() << "Mxf::Reader: unhandled operational pattern";
        return false;
    }
    // The pattern decides how essence is taken to be wrapped: Op1a by frame, the Sony pattern in
    // its own mode, and both OpAtom and Op1b by clip.
    const int mode = pattern == Op1a ? Partition::FrameWrapped
        : pattern == OpSonyCustom    ? Partition::SonyCustom
                                     : Partition::ClipWrapped;
    // Partitions gets a pointer to m_file, which is declared before m_partitions and so outlives
    // it. The two settings below have to be in place before read(), and setHeaderOnly() on this
    // reader has to be called before open() to count.
    m_partitions = std::make_unique<Partitions>(&m_file, mode);
    m_partitions->setBuildIndex(false);
    m_partitions->setHeaderOnly(m_headerOnly);
    if (!m_partitions->read()) {
        qWarning() << "Mxf::Reader: failed to parse";
        // Dropped so that later getters see no partitions at all instead of the remains of a
        // failed parse.
        m_partitions.reset();
        return false;
    }
    const Partition *header = m_partitions->header();
    const Partition *footer = m_partitions->footer();
    // Fires only when there is neither a header nor a closed footer, which is exactly when
    // metadataPartition() returns null. open() still succeeds then.
    if (!(header && header->isClosed()) && !(footer && footer->isClosed()) && !header)
        qWarning() << "Mxf::Reader: no metadata partition";
    return true;
}

Partition *Reader::metadataPartition() const
{
    if (!m_partitions)
        return nullptr;
    Partition *header = m_partitions->header();
    Partition *footer = m_partitions->footer();
    // Closed partitions come first because an open one may carry metadata that was not yet final
    // when it was written. An open header is the last resort, and an open footer is not used.
    if (header && header->isClosed())
        return header;
    if (footer && footer->isClosed())
        return footer;
    return header;
}

Package *Reader::material() const
{
    const Partition *partition = metadataPartition();
    return partition ? partition->materialPackage() : nullptr;
}

Package *Reader::file() const
{
    const Partition *partition = metadataPartition();
    return partition ? partition->linkedSourcePackage() : nullptr;
}

Package *Reader::otherSource() const
{
    const Partition *partition = metadataPartition();
    return partition ? partition->otherSourcePackage() : nullptr;
}

IPackage *Reader::materialPackage() const
{
    return material();
}

IPackage *Reader::filePackage() const
{
    return file();
}

IPackage *Reader::otherSourcePackage() const
{
    return otherSource();
}

QList<VideoEssenceDescriptor *> Reader::videoDescriptors() const
{
    // A file package without descriptors of its own falls through to the orphans, just as a
    // missing package does.
    if (const Package *package = file()) {
        const QList<VideoEssenceDescriptor *> own = package->videoDescriptors();
        if (!own.isEmpty())
            return own;
    }
    const Partition *partition = metadataPartition();
    return partition ? partition->orphanVideoDescriptors() : QList<VideoEssenceDescriptor *>();
}

QList<AudioEssenceDescriptor *> Reader::audioDescriptors() const
{
    if (const Package *package = file()) {
        const QList<AudioEssenceDescriptor *> own = package->audioDescriptors();
        if (!own.isEmpty())
            return own;
    }
    const Partition *partition = metadataPartition();
    return partition ? partition->orphanAudioDescriptors() : QList<AudioEssenceDescriptor *>();
}

bool Reader::hasVideoDescriptor() const
{
    // Looks at the file package alone, while the audio and data checks also accept orphans.
    const Package *package = file();
    return package && !package->videoDescriptors().isEmpty();
}

bool Reader::hasAudioDescriptor() const
{
    return !audioDescriptors().isEmpty();
}

bool Reader::hasDataDescriptor() const
{
    if (const Package *package = file()) {
        if (package->dataDescriptorCount() > 0)
            return true;
    }
    const Partition *partition = metadataPartition();
    return partition && partition->orphanDataDescriptorCount() > 0;
}

QMap<QString, QVariant> Reader::taggedValues() const
{
    const Partition *partition = metadataPartition();
    return partition ? partition->taggedValues() : QMap<QString, QVariant>();
}

qint64 Reader::firstEssenceOffset() const
{
    if (!m_partitions)
        return 0;
    // With none or several essence partitions there is no single answer, so the result is 0 with a
    // warning; 0 without a warning can also mean that the file is not open.
    if (m_partitions->essencePartitionCount() != 1) {
        qWarning() << "Mxf::Reader::firstEssenceOffset needs one partition";
        return 0;
    }
    return m_partitions->essenceOffset(0);
}

qint64 Reader::firstEssenceLength() const
{
    if (!m_partitions)
        return 0;
    if (m_partitions->essencePartitionCount() != 1) {
        qWarning() << "Mxf::Reader::firstEssenceLength needs one partition";
        return 0;
    }
    return m_partitions->essenceLength();
}

qint64 Reader::firstIndexOffset() const
{
    return m_partitions ? m_partitions->indexOffset(0) : 0;
}

std::unique_ptr<IReader> Reader::compact()
{
    // Everything is collected before m_partitions is reset, since the lookups go through it.
    // Afterwards this reader finds no packages or descriptors, but the cached pattern remains.
    auto reader = std::make_unique<CompactReader>();
    reader->pattern = operationalPattern();
    reader->video = hasVideoDescriptor();
    reader->audio = hasAudioDescriptor();
    reader->data = hasDataDescriptor();
    reader->material = compacted(material());
    reader->file = compacted(file());
    reader->other = compacted(otherSource());
    m_partitions.reset();
    return reader;
}

} // namespace Mxf
