/*
 * Holds a package read from a local set, together with the tracks and descriptors that are added
 * to it afterwards. The constructor reads only the package's own properties and the identifiers of
 * its tracks. Lookups walk the tracks in the order they were added. List and lookup methods hand
 * out raw pointers, which the caller must not delete. compact() passes the tracks to a lighter
 * object and leaves this one without them.
 */
#include "media/reader/mxf/package.h"

#include "media/reader/mxf/audioessencedescriptor.h"
#include "media/reader/mxf/localset.h"
#include "media/reader/mxf/localtags.h"
#include "media/reader/mxf/track.h"
#include "media/reader/mxf/videoessencedescriptor.h"

namespace Mxf {

IPackage::~IPackage() = default;

namespace {

// What compact() hands on: the UMID and the tracks.
struct PackageLite : IPackage
{
    QByteArray umid() const override { return packageUmid; }
    QList<Track *> tracks() const override
    {
        QList<Track *> list;
        for (const auto &track : owned)
            list << track.get();
        return list;
    }

    QByteArray packageUmid;
    // Shared ownership keeps the tracks alive here after the full package is gone.
    std::vector<std::shared_ptr<Track>> owned;
};

} // namespace

// m_listedTracks is filled from m_trackUids, so that member has to be initialised first, which
// depends on the order of declaration in the class.
Package::Package(const LocalSet &set)
    : m_umid(set.umidValue(Tags::PackageUid))
    , m_name(set.stringValue(Tags::PackageName))
    , m_created(set.dateTimeValue(Tags::PackageCreationDate))
    , m_modified(set.dateTimeValue(Tags::PackageModifiedDate))
    , m_trackUids(set.uuidArray(Tags::PackageTracks))
    , m_listedTracks(m_trackUids.cbegin(), m_trackUids.cend())
{
}

Package::~Package() = default;

QList<Track *> Package::tracks() const
{
    QList<Track *> list;
    for (const auto &track : m_tracks)
        list << track.get();
    return list;
}

std::unique_ptr<IPackage> Package::compact()
{
    auto lite = std::make_unique<PackageLite>();
    lite->packageUmid = umid();
    // The tracks are moved out, so tracks() is empty afterwards and the lookups below return null.
    // The descriptors stay behind and are freed with this package.
    lite->owned = std::move(m_tracks);
    m_tracks.clear();
    return lite;
}

QList<VideoEssenceDescriptor *> Package::videoDescriptors() const
{
    QList<VideoEssenceDescriptor *> list;
    for (const auto &descriptor : m_videoDescriptors)
        list << descriptor.get();
    return list;
}

QList<AudioEssenceDescriptor *> Package::audioDescriptors() const
{
    QList<AudioEssenceDescriptor *> list;
    for (const auto &descriptor : m_audioDescriptors)
        list << descriptor.get();
    return list;
}

void Package::addTrack(const std::shared_ptr<Track> &track)
{
    // Null is dropped here, which lets the lookups call each track without checking it.
    if (track)
        m_tracks.push_back(track);
}

void Package::addVideoDescriptor(std::unique_ptr<VideoEssenceDescriptor> descriptor)
{
    // The package takes ownership; a null descriptor is ignored, so the list has no gaps.
    if (descriptor)
        m_videoDescriptors.push_back(std::move(descriptor));
}

void Package::addAudioDescriptor(std::unique_ptr<AudioEssenceDescriptor> descriptor)
{
    if (descriptor)
        m_audioDescriptors.push_back(std::move(descriptor));
}

SourceClip *Package::firstSourceClip() const
{
    // Tracks without a source clip are passed over, and null means that none has one.
    for (const auto &track : m_tracks) {
        if (SourceClip *clip = track->sourceClip())
            return clip;
    }
    return nullptr;
}

TimecodeComponent *Package::timecodeComponent() const
{
    for (const auto &track : m_tracks) {
        if (TimecodeComponent *component = track->timecodeComponent())
            return component;
    }
    return nullptr;
}

} // namespace Mxf
