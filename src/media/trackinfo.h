/*
 * Value types that describe the video, audio and data tracks of a media file. Each track type
 * pairs a location with an encoding, and video and audio tracks also carry a descriptor of their
 * own kind. Locations are set at construction and have no setter, so pointing a track elsewhere
 * means assigning a whole new object.
 */
#pragma once

#include "media/audioencoding.h"
#include "media/dataencoding.h"
#include "media/descriptor.h"
#include "media/encoding.h"

#include <QUrl>

#include <optional>

namespace Media {

//! Where a track is: its file and its number in the file (-1 in the null location).
struct TrackLocation
{
    TrackLocation() = default;
    TrackLocation(const QUrl &url, int track) : url(url), track(track) {}
    // Both parts must be unset: track 0 with an empty URL is not null, nor is a URL with track -1.
    bool isNull() const { return track == -1 && url.isEmpty(); }

    QUrl url;
    qint32 track = -1;
};

class VideoTrackInfo
{
public:
    VideoTrackInfo() = default;
    // The descriptor stays default-constructed until setDescriptor() is called.
    VideoTrackInfo(const TrackLocation &location, const Encoding &encoding) : m_location(location), m_encoding(encoding)
    {
    }

    const TrackLocation &location() const { return m_location; }
    Encoding encoding() const { return m_encoding; }
    void setEncoding(const Encoding &encoding) { m_encoding = encoding; }
    const VideoDescriptor &descriptor() const { return m_descriptor; }
    //! Copies the descriptor's data and ids.
    void setDescriptor(const DescriptorBase &descriptor);

private:
    TrackLocation m_location;
    Encoding m_encoding;
    VideoDescriptor m_descriptor;
};

class AudioTrackInfo
{
public:
    AudioTrackInfo() = default;
    // Takes a descriptor already of the audio type and copies it whole, whereas setDescriptor()
    // accepts any descriptor and carries over just the base part.
    AudioTrackInfo(const TrackLocation &location, int channelCount, int sampleRate, std::optional<qint64> length,
                   const AudioEncoding &encoding, const AudioDescriptor &descriptor)
        : m_location(location), m_channelCount(channelCount), m_sampleRate(sampleRate), m_length(length),
          m_encoding(encoding), m_descriptor(descriptor)
    {
    }

    const TrackLocation &location() const { return m_location; }
    int channelCount() const { return m_channelCount; }
    int sampleRate() const { return m_sampleRate; }
    //! Sample sets, when the stream knows them.
    std::optional<qint64> length() const { return m_length; }
    AudioEncoding encoding() const { return m_encoding; }
    AudioDescriptor descriptor() const { return m_descriptor; }
    void setDescriptor(const DescriptorBase &descriptor);

private:
    TrackLocation m_location;
    qint32 m_channelCount = 0;
    qint32 m_sampleRate = 0;
    // Empty means the length is unknown, which differs from a known length of 0, so test it before
    // reading the value.
    std::optional<qint64> m_length;
    AudioEncoding m_encoding;
    AudioDescriptor m_descriptor;
};

// Has no setters: location and encoding change only by assigning another object.
class DataTrackInfo
{
public:
    DataTrackInfo() = default;
    //! The id is looked up in the data-encoding registry.
    DataTrackInfo(const TrackLocation &location, int encodingId);

    const TrackLocation &location() const { return m_location; }
    DataEncoding encoding() const { return m_encoding; }

private:
    TrackLocation m_location;
    DataEncoding m_encoding;
};

} // namespace Media
