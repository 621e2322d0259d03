#include "media/reader/mxf/partition.h"

#include "media/reader/mxf/audioessencedescriptor.h"
#include "media/reader/mxf/file.h"
#include "media/reader/mxf/localset.h"
#include "media/reader/mxf/localtags.h"
#include "media/reader/mxf/package.h"
#include "media/reader/mxf/parser.h"
#include "media/reader/mxf/sequence.h"
#include "media/reader/mxf/sourceclip.h"
#include "media/reader/mxf/timecodecomponent.h"
#include "media/reader/mxf/track.h"
#include "media/reader/mxf/umid.h"
#include "media/reader/mxf/videoessencedescriptor.h"

#include <QDebug>

#include <algorithm>

namespace Mxf {

namespace {

template<typename T>
QList<T *> pointers(const std::vector<std::unique_ptr<T>> &owned)
{
    QList<T *> list;
    for (const auto &item : owned)
        list << item.get();
    return list;
}

// Moves out of the list every item the predicate takes, in list order.
template<typename T, typename Take>
std::vector<std::unique_ptr<T>> claim(std::vector<std::unique_ptr<T>> &list, Take take)
{
    std::vector<std::unique_ptr<T>> claimed;
    for (auto it = list.begin(); it != list.end();) {
        if (take(**it)) {
            claimed.push_back(std::move(*it));
            it = list.erase(it);
        } else {
            ++it;
        }
    }
    return claimed;
}

// A set without an instance UID matches nothing.
bool isListed(const QList<QUuid> &uids, const QUuid &uid)
{
    return !uid.isNull() && uids.contains(uid);
}

} // namespace

Partition::Partition(File *file, qint64 offset, int mode)
    : m_file(file)
    , m_offset(offset)
    , m_mode(mode)
{
}

Partition::~Partition() = default;

bool Partition::isClosed() const
{
    const int status = m_key.partitionStatus();
    return status == 2 || status == 4;
}

bool Partition::load()
{
    const KlvPacket packet = m_file->packetAt(m_offset);
    if (!packet.key().isPartitionPack()) {
        qWarning() << "Mxf::Partition: unhandled partition type" << packet.key();
        return false;
    }
    m_key = packet.key();
    m_pack = packet.partitionPack();
    readHeaderMetadata();
    associate(m_materialPackage.get());
    for (const auto &package : m_sourcePackages)
        associate(package.get());
    return true;
}

QList<Package *> Partition::sourcePackages() const
{
    return pointers(m_sourcePackages);
}

Package *Partition::linkedSourcePackage() const
{
    if (!isUmid(m_linkedPackageUid))
        return nullptr;
    for (const auto &package : m_sourcePackages) {
        if (package->umid() == m_linkedPackageUid)
            return package.get();
    }
    return nullptr;
}

Package *Partition::otherSourcePackage() const
{
    Package *filePackage = linkedSourcePackage();
    if (!filePackage)
        return nullptr;
    QList<Package *> others = sourcePackages();
    others.removeAll(filePackage);
    return others.size() == 1 ? others.first() : nullptr;
}

QList<IndexTableSegment> Partition::indexTableSegments() const
{
    if (!m_buildIndex)
        qWarning() << "Partition::indexTableSegments() called but we're not building an Index Table";
    return m_indexTableSegments;
}

QList<VideoEssenceDescriptor *> Partition::orphanVideoDescriptors() const
{
    return pointers(m_orphanVideoDescriptors);
}

QList<AudioEssenceDescriptor *> Partition::orphanAudioDescriptors() const
{
    return pointers(m_orphanAudioDescriptors);
}

void Partition::readHeaderMetadata()
{
    for (KlvPacket packet = m_file->nextPacket(); !packet.isNull(); packet = m_file->nextPacket()) {
        const Key &key = packet.key();
        if (key.isPartitionPack())
            return;
        m_lastPacketOffset = packet.keyOffset();
        if (key.isSystemItem() || key.isEssenceElement()) {
            if (m_mode == ClipWrapped) {
                m_essenceStart = packet.valueOffset();
                m_essenceLength = packet.valueLength();
            } else {
                m_essenceStart = packet.keyOffset();
            }
            return;
        }
        dispatch(packet);
    }
}

void Partition::dispatch(const KlvPacket &packet)
{
    const Key &key = packet.key();
    if (key.isVideoDescriptor()) {
        addVideoDescriptor(packet);
    } else if (key.isAudioDescriptor()) {
        addAudioDescriptor(packet);
    } else if (key.isAncDataDescriptor()) {
        if (m_currentPackage)
            m_currentPackage->countDataDescriptor();
        else
            ++m_orphanDataDescriptorCount;
    } else if (key == Key::materialPackage()) {
        m_materialPackage = std::make_unique<Package>(packet.localSet());
        m_currentPackage = m_materialPackage.get();
    } else if (key == Key::sourcePackage()) {
        m_sourcePackages.push_back(std::make_unique<Package>(packet.localSet()));
        m_currentPackage = m_sourcePackages.back().get();
    } else if (key == Key::networkLocator()) {
        // Nothing the reader uses.
    } else if (key == Key::track()) {
        addTrack(packet);
    } else if (key == Key::sequence()) {
        addSequence(packet);
    } else if (key == Key::sourceClip()) {
        addSourceClip(packet);
    } else if (key == Key::timecodeComponent()) {
        addTimecodeComponent(packet);
    } else if (key == Key::essenceContainerData()) {
        m_linkedPackageUid = packet.localSet().umidValue(Tags::LinkedPackageUid);
    } else if (key == Key::taggedValue()) {
        addTaggedValue(packet);
    } else if (key == Key::primer()) {
        m_primer = Primer::fromData(packet);
    } else if (key == Key::indexTableSegment()) {
        m_lastIndexSegmentOffset = m_lastPacketOffset;
        if (m_buildIndex)
            m_indexTableSegments << IndexTableSegment(packet.localSet());
    }
}

void Partition::addVideoDescriptor(const KlvPacket &packet)
{
    auto descriptor = std::make_unique<VideoEssenceDescriptor>(m_primer, packet.localSet());
    if (m_currentPackage)
        m_currentPackage->addVideoDescriptor(std::move(descriptor));
    else
        m_orphanVideoDescriptors.push_back(std::move(descriptor));
}

void Partition::addAudioDescriptor(const KlvPacket &packet)
{
    auto descriptor = std::make_unique<AudioEssenceDescriptor>(m_primer, packet.localSet());
    if (m_currentPackage)
        m_currentPackage->addAudioDescriptor(std::move(descriptor));
    else
        m_orphanAudioDescriptors.push_back(std::move(descriptor));
}

void Partition::addTrack(const KlvPacket &packet)
{
    if (!m_currentPackage) {
        qWarning() << "Mxf::Partition: track outside package";
        return;
    }
    const auto track = std::make_shared<Track>(packet.localSet());
    if (m_materialPackage && m_materialPackage->trackUids().contains(track->instanceUid()))
        m_materialPackage->addTrack(track);
    if (!m_sourcePackages.empty() && m_sourcePackages.back()->trackUids().contains(track->instanceUid()))
        m_sourcePackages.back()->addTrack(track);
}

Track *Partition::currentTrack() const
{
    if (!m_currentPackage)
        return nullptr;
    const QList<Track *> tracks = m_currentPackage->tracks();
    return tracks.isEmpty() ? nullptr : tracks.last();
}

Sequence *Partition::currentSequence() const
{
    Track *track = currentTrack();
    return track ? track->lastSequence() : nullptr;
}

void Partition::addSequence(const KlvPacket &packet)
{
    auto sequence = std::make_unique<Sequence>(packet.localSet());
    if (Track *track = currentTrack()) {
        track->addSequence(std::move(sequence));
        return;
    }
    qWarning() << "Mxf::Partition: sequence outside track. Will attempt association";
    qWarning() << " - " << *sequence;
    m_orphanSequences.push_back(std::move(sequence));
}

void Partition::addSourceClip(const KlvPacket &packet)
{
    auto clip = std::make_unique<SourceClip>(packet.localSet());
    if (Sequence *sequence = currentSequence()) {
        sequence->addSourceClip(std::move(clip));
    } else if (Track *track = currentTrack()) {
        track->addSourceClip(std::move(clip));
    } else {
        qWarning() << "Mxf::Partition: source clip outside track. Will attempt association" << *clip;
        m_orphanSourceClips.push_back(std::move(clip));
    }
}

void Partition::addTimecodeComponent(const KlvPacket &packet)
{
    auto component = std::make_unique<TimecodeComponent>(packet.localSet());
    if (Sequence *sequence = currentSequence()) {
        sequence->setTimecodeComponent(std::move(component));
        return;
    }
    qWarning() << "Mxf::Partition: timecode component outside sequence. Will attempt association";
    qWarning() << " - " << *component;
    m_orphanTimecodeComponents.push_back(std::move(component));
}

void Partition::addTaggedValue(const KlvPacket &packet)
{
    const LocalSet set = packet.localSet();
    if (!set.contains(Tags::TaggedValueName) || !set.contains(Tags::TaggedValueValue))
        return;
    const QString name = set.stringValue(Tags::TaggedValueName);
    const QString value = set.stringValue(Tags::TaggedValueValue);
    if (value.isEmpty())
        return;
    m_taggedValues.insert(name, value);
}

void Partition::associate(Package *package)
{
    if (!package)
        return;
    // The first sequence that lists a component claims it, so every
    // component ends with one owner.
    const auto claimComponents = [this](Sequence &sequence) {
        const QList<QUuid> components = sequence.structuralComponents();
        if (components.isEmpty())
            return;
        for (auto &clip : claim(m_orphanSourceClips,
                                [&](const SourceClip &c) { return isListed(components, c.instanceUid()); }))
            sequence.addSourceClip(std::move(clip));
        for (auto &component : claim(m_orphanTimecodeComponents, [&](const TimecodeComponent &c) {
                 return isListed(components, c.instanceUid());
             }))
            sequence.setTimecodeComponent(std::move(component));
    };
    for (const auto &sequence : m_orphanSequences)
        claimComponents(*sequence);
    for (Track *track : package->tracks()) {
        for (auto &sequence : claim(m_orphanSequences, [&](const Sequence &s) {
                 return !s.instanceUid().isNull() && s.instanceUid() == track->sequenceReference();
             }))
            track->addSequence(std::move(sequence));
    }
    // A component read between its package and its sequence (no track yet, or
    // a track without a sequence) belongs to a sequence that was placed
    // directly; it would otherwise be lost to the clip.
    if (m_orphanSourceClips.empty() && m_orphanTimecodeComponents.empty())
        return;
    for (Track *track : package->tracks()) {
        for (Sequence *sequence : track->sequences())
            claimComponents(*sequence);
    }
}

} // namespace Mxf
