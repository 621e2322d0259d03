#pragma once

#include "media/reader/mxf/indextablesegment.h"
#include "media/reader/mxf/key.h"
#include "media/reader/mxf/partitionpack.h"
#include "media/reader/mxf/primer.h"

#include <QList>
#include <QMap>
#include <QVariant>

#include <memory>
#include <optional>
#include <vector>

namespace Mxf {

class AudioEssenceDescriptor;
class File;
class KlvPacket;
class Package;
class Sequence;
class SourceClip;
class TimecodeComponent;
class Track;
class VideoEssenceDescriptor;

//! One partition of an MXF file: its pack, the header metadata after it
//! turned into packages, tracks, sequences, clips and descriptors, its index
//! table segments and where its essence starts. Sets that come before the
//! set they belong to are held as orphans and attached after the walk by
//! their instance UIDs; each set has exactly one owner.
class Partition
{
public:
    //! How the essence of the file is wrapped; decides where the essence
    //! of a partition starts.
    enum Mode { FrameWrapped = 0, ClipWrapped = 1, SonyCustom = 2 };

    Partition(File *file, qint64 offset, int mode);
    virtual ~Partition();
    Partition(const Partition &) = delete;
    Partition &operator=(const Partition &) = delete;

    void setBuildIndex(bool build) { m_buildIndex = build; }
    //! Reads the pack and the header metadata; false when the offset holds
    //! no partition pack.
    bool load();

    qint64 offset() const { return m_offset; }
    const Key &key() const { return m_key; }
    bool isHeader() const { return m_key.isHeaderPartition(); }
    bool isFooter() const { return m_key.isFooterPartition(); }
    //! Closed incomplete or closed complete, of any kind.
    bool isClosed() const;
    PartitionPack partitionPack() const { return m_pack; }

    Package *materialPackage() const { return m_materialPackage.get(); }
    QList<Package *> sourcePackages() const;
    //! The source package the essence container data links to (the file
    //! package); null without a 32-byte link or a match.
    Package *linkedSourcePackage() const;
    //! The one source package left once the file package is taken out, or null.
    Package *otherSourcePackage() const;
    QMap<QString, QVariant> taggedValues() const { return m_taggedValues; }
    const Primer &primer() const { return m_primer; }

    //! The segments read (an empty list, with a warning, when told not to build them).
    QList<IndexTableSegment> indexTableSegments() const;
    std::optional<qint64> essenceStart() const { return m_essenceStart; }
    std::optional<qint64> essenceLength() const { return m_essenceLength; }
    qint64 lastPacketOffset() const { return m_lastPacketOffset; }
    qint64 lastIndexSegmentOffset() const { return m_lastIndexSegmentOffset; }

    QList<VideoEssenceDescriptor *> orphanVideoDescriptors() const;
    QList<AudioEssenceDescriptor *> orphanAudioDescriptors() const;
    int orphanDataDescriptorCount() const { return m_orphanDataDescriptorCount; }
    int orphanSequenceCount() const { return int(m_orphanSequences.size()); }
    int orphanSourceClipCount() const { return int(m_orphanSourceClips.size()); }
    int orphanTimecodeComponentCount() const { return int(m_orphanTimecodeComponents.size()); }

private:
    void readHeaderMetadata();
    void dispatch(const KlvPacket &packet);
    void addVideoDescriptor(const KlvPacket &packet);
    void addAudioDescriptor(const KlvPacket &packet);
    void addTrack(const KlvPacket &packet);
    void addSequence(const KlvPacket &packet);
    void addSourceClip(const KlvPacket &packet);
    void addTimecodeComponent(const KlvPacket &packet);
    void addTaggedValue(const KlvPacket &packet);
    void attachWaitingSets();
    //! True for the first few sets read before their owner: a file of
    //! thousands would fill the log with one line each.
    bool warnOutsideOwner();
    Track *currentTrack() const;
    Sequence *currentSequence() const;

    File *m_file;
    qint64 m_offset;
    int m_mode;
    Key m_key;
    PartitionPack m_pack;
    QByteArray m_linkedPackageUid;
    Package *m_currentPackage = nullptr;
    std::unique_ptr<Package> m_materialPackage;
    std::vector<std::unique_ptr<Package>> m_sourcePackages;
    QMap<QString, QVariant> m_taggedValues;
    std::optional<qint64> m_essenceStart;
    std::optional<qint64> m_essenceLength;
    QList<IndexTableSegment> m_indexTableSegments;
    std::vector<std::unique_ptr<VideoEssenceDescriptor>> m_orphanVideoDescriptors;
    std::vector<std::unique_ptr<AudioEssenceDescriptor>> m_orphanAudioDescriptors;
    qint32 m_orphanDataDescriptorCount = 0;
    bool m_buildIndex = true;
    std::vector<std::unique_ptr<Sequence>> m_orphanSequences;
    std::vector<std::unique_ptr<SourceClip>> m_orphanSourceClips;
    std::vector<std::unique_ptr<TimecodeComponent>> m_orphanTimecodeComponents;
    static constexpr int OutsideOwnerWarnings = 16;
    int m_setsOutsideOwner = 0;
    qint64 m_lastPacketOffset = -1;
    qint64 m_lastIndexSegmentOffset = -1;
    Primer m_primer;
};

} // namespace Mxf
