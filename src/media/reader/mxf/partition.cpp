/*
 * Builds the object tree of one partition from its header metadata. load() checks the partition
 * pack, readHeaderMetadata walks the packets after it, and dispatch turns each into an object and
 * hands it to the owner read last: m_currentPackage, its last track, or that track's last
 * sequence. Sets that arrive without such an owner go to the m_orphan lists. When the walk is
 * over, attachWaitingSets matches waiting sequences, clips and timecode components to owners by
 * instance UID, while orphan descriptors stay in their lists for the accessors.
 */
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
#include <unordered_map>

namespace Mxf {

namespace {

// Lets QUuid serve as the key of a std::unordered_map by way of Qt's qHash.
struct UuidHash
{
    size_t operator()(const QUuid &uid) const { return qHash(uid); }
};

template<typename T>
QList<T *> pointers(const std::vector<std::unique_ptr<T>> &owned)
{
    QList<T *> list;
    for (const auto &item : owned)
        list << item.get();
    return list;
}

// The sets of one kind that wait for their owner, found by instance UID. A
// set is taken once, by the first owner that lists it; an owner takes what
// it lists in reading order, whatever order its list gives. Once the walk is
// over the list keeps, in their order, the sets nothing took; a set without
// an instance UID matches nothing.
template<typename T>
class Waiting
{
public:
    // Indexes the list by position, so nothing may add to or reorder it while this object lives.
    // Sets that share a UID are kept together and go to the same owner.
    explicit Waiting(std::vector<std::unique_ptr<T>> &list)
        : m_list(list)
    {
        for (size_t i = 0; i < list.size(); ++i) {
            const QUuid uid = list[i]->instanceUid();
            if (!uid.isNull())
                m_byUid[uid].push_back(i);
        }
    }
    // Removal waits until here because take() leaves null entries behind to keep the stored
    // positions valid.
    ~Waiting()
    {
        m_list.erase(std::remove(m_list.begin(), m_list.end(), nullptr), m_list.end());
    }
    Waiting(const Waiting &) = delete;
    Waiting &operator=(const Waiting &) = delete;

    bool isEmpty() const { return m_byUid.empty(); }

    // Sorting the positions restores reading order: with A, B and C waiting, take({C, A}) finds 2
    // and 0 and returns A, then C, and the destructor later leaves B in the list. Erasing the UID
    // at once means that a UID listed twice cannot move the same set out twice.
    std::vector<std::unique_ptr<T>> take(const QList<QUuid> &uids)
    {
        std::vector<size_t> found;
        for (const QUuid &uid : uids) {
            const auto it = m_byUid.find(uid);
            if (it == m_byUid.end())
                continue;
            found.insert(found.end(), it->second.begin(), it->second.end());
            m_byUid.erase(it);
        }
        std::sort(found.begin(), found.end());
        std::vector<std::unique_ptr<T>> taken;
        taken.reserve(found.size());
        for (const size_t i : found)
            taken.push_back(std::move(m_list[i]));
        return taken;
    }

private:
    std::vector<std::unique_ptr<T>> &m_list;
    std::unordered_map<QUuid, std::vector<size_t>, UuidHash> m_byUid;
};

} // namespace

Partition::Partition(File *file, qint64 offset, int mode)
    : m_file(file)
    , m_offset(offset)
    , m_mode(mode)
{
}

Partition::~Partition() = default;

// Depends on the key that load() stores, so it has no useful answer before load() has succeeded.
bool Partition::isClosed() const
{
    const int status = m_key.partitionStatus();
    return status == 2 || status == 4;
}

// The order matters: packetAt leaves the file's position after the partition pack, where the
// nextPacket walk goes on, and waiting sets can be matched only when all possible owners have been
// read. A wrong first key returns false and leaves m_key and m_pack as they were.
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
    if (m_setsOutsideOwner > OutsideOwnerWarnings)
        qWarning() << "Mxf::Partition: and" << m_setsOutsideOwner - OutsideOwnerWarnings
                   << "more sets outside their owners. Will attempt association";
    attachWaitingSets();
    return true;
}

QList<Package *> Partition::sourcePackages() const
{
    return pointers(m_sourcePackages);
}

// Finds the source package named by the essence container data; if several such sets were read,
// the last one counts. An id that isUmid rejects matches no package, even one with equal bytes.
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

// Gives an answer only when it is unambiguous: with the linked package A and one other, B, the
// result is B; with B and C besides A it is null.
Package *Partition::otherSourcePackage() const
{
    Package *filePackage = linkedSourcePackage();
    if (!filePackage)
        return nullptr;
    QList<Package *> others = sourcePackages();
    others.removeAll(filePackage);
    return others.size() == 1 ? others.first() : nullptr;
}

// m_buildIndex has to be set before load(), since dispatch drops the segments it meets without it.
// The call warns but still returns the list.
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

// Stops at the next partition pack, the first system item or essence element, or a null packet.
// Clip-wrapped essence is one packet, so its value range is kept; otherwise the start is the key
// itself, because the packets that follow have keys of their own.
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

// Relies on file order. A package becomes the owner of the descriptors and tracks after it until
// the next package, and descriptors are built with the primer read so far. Source packages are
// held by pointer, so m_currentPackage stays valid when the vector grows. Keys without a branch
// are passed over.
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

// Ownership follows the packages' own track lists, not m_currentPackage: the material package and
// the latest source package are both asked, and if both list the UID they share the one Track.
void Partition::addTrack(const KlvPacket &packet)
{
    if (!m_currentPackage) {
        qWarning() << "Mxf::Partition: track outside package";
        return;
    }
    const auto track = std::make_shared<Track>(packet.localSet());
    if (m_materialPackage && m_materialPackage->listsTrack(track->instanceUid()))
        m_materialPackage->addTrack(track);
    if (!m_sourcePackages.empty() && m_sourcePackages.back()->listsTrack(track->instanceUid()))
        m_sourcePackages.back()->addTrack(track);
}

Track *Partition::currentTrack() const
{
    return m_currentPackage ? m_currentPackage->lastTrack() : nullptr;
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
    if (warnOutsideOwner()) {
        qWarning() << "Mxf::Partition: sequence outside track. Will attempt association";
        qWarning() << " - " << *sequence;
    }
    m_orphanSequences.push_back(std::move(sequence));
}

// Falls back from sequence to track to the waiting list. A clip that a track takes directly is not
// counted as outside its owner.
void Partition::addSourceClip(const KlvPacket &packet)
{
    auto clip = std::make_unique<SourceClip>(packet.localSet());
    if (Sequence *sequence = currentSequence()) {
        sequence->addSourceClip(std::move(clip));
    } else if (Track *track = currentTrack()) {
        track->addSourceClip(std::move(clip));
    } else {
        if (warnOutsideOwner())
            qWarning() << "Mxf::Partition: source clip outside track. Will attempt association" << *clip;
        m_orphanSourceClips.push_back(std::move(clip));
    }
}

// A track alone is not enough here, unlike for a source clip: without a sequence the component
// waits.
void Partition::addTimecodeComponent(const KlvPacket &packet)
{
    auto component = std::make_unique<TimecodeComponent>(packet.localSet());
    if (Sequence *sequence = currentSequence()) {
        sequence->setTimecodeComponent(std::move(component));
        return;
    }
    if (warnOutsideOwner()) {
        qWarning() << "Mxf::Partition: timecode component outside sequence. Will attempt association";
        qWarning() << " - " << *component;
    }
    m_orphanTimecodeComponents.push_back(std::move(component));
}

// Counts the set even when it answers false, since load() reports the excess from this counter. It
// must therefore be called once per waiting set.
bool Partition::warnOutsideOwner()
{
    return ++m_setsOutsideOwner <= OutsideOwnerWarnings;
}

// An entry with an empty value is skipped before the insert, so it cannot disturb a value already
// stored under that name.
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

// Works from the bottom up: waiting sequences collect their components, then tracks collect the
// sequences they refer to, then sequences already in place collect what is left. A track shared by
// two packages is visited twice, which is harmless because a taken set is no longer in the index.
// Without a package there is no owner, and the lists stay as they are.
void Partition::attachWaitingSets()
{
    if (!m_materialPackage && m_sourcePackages.empty())
        return;
    Waiting<SourceClip> clips(m_orphanSourceClips);
    Waiting<TimecodeComponent> timecodes(m_orphanTimecodeComponents);
    const auto claimComponents = [&](Sequence &sequence) {
        if (clips.isEmpty() && timecodes.isEmpty())
            return;
        const QList<QUuid> components = sequence.structuralComponents();
        for (auto &clip : clips.take(components))
            sequence.addSourceClip(std::move(clip));
        for (auto &component : timecodes.take(components))
            sequence.setTimecodeComponent(std::move(component));
    };
    // Sequences that wait for their track claim their components first, so
    // every component ends with one owner.
    for (const auto &sequence : m_orphanSequences)
        claimComponents(*sequence);
    // Created after the loop above, which dereferences every entry of m_orphanSequences; from here
    // on, take() leaves nulls in that list until the destructor runs.
    Waiting<Sequence> sequences(m_orphanSequences);
    std::vector<Package *> packages;
    if (m_materialPackage)
        packages.push_back(m_materialPackage.get());
    for (const auto &package : m_sourcePackages)
        packages.push_back(package.get());
    for (Package *package : packages) {
        const QList<Track *> tracks = package->tracks();
        for (Track *track : tracks) {
            for (auto &sequence : sequences.take({track->sequenceReference()}))
                track->addSequence(std::move(sequence));
        }
        // A component read between its package and its sequence (no track
        // yet, or a track without a sequence) belongs to a sequence that was
        // placed directly; it would otherwise be lost to the clip.
        for (Track *track : tracks) {
            for (Sequence *sequence : track->sequences())
                claimComponents(*sequence);
        }
    }
}

} // namespace Mxf
