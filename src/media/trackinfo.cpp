/*
 * Copies descriptors into tracks through their common base class, and resolves a data track's
 * encoding from its id.
 */
#include "media/trackinfo.h"

namespace Media {

namespace {

// Copies member by member, so the target keeps its derived type; a field added to the base is not
// carried over until listed here.
void copyDescriptor(DescriptorBase &to, const DescriptorBase &from)
{
    to.setData(from.data());
    to.masterMobId = from.masterMobId;
    to.fileMobId = from.fileMobId;
    to.sourceMobId = from.sourceMobId;
}

} // namespace

void VideoTrackInfo::setDescriptor(const DescriptorBase &descriptor)
{
    copyDescriptor(m_descriptor, descriptor);
}

void AudioTrackInfo::setDescriptor(const DescriptorBase &descriptor)
{
    copyDescriptor(m_descriptor, descriptor);
}

DataTrackInfo::DataTrackInfo(const TrackLocation &location, int encodingId)
    : m_location(location), m_encoding(DataEncoding::fromId(encodingId))
{
}

} // namespace Media
