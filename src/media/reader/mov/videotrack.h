#pragma once

#include "media/aspectratio.h"
#include "media/colortable.h"
#include "media/framerate.h"
#include "media/reader/mov/track.h"

#include <QByteArray>

#include <optional>
#include <utility>

namespace Mov {

//! The track of a "trak" with a video media header. Beyond the base track it
//! reads the video sample description (version, raster, depth, colour table)
//! and its extension atoms ("avcC", "hvcC", "esds", "ARES", "pasp", "fiel"),
//! and answers what the video stream needs: the codec configuration, the
//! display aspect ratio, the field order, the orientation of the track
//! matrix, the rate, and the key-frame status and display delay of a frame.
class VideoTrack : public Track
{
public:
    VideoTrack() = default;

    bool isVideo() const override { return true; }
    double defaultSampleDuration() const override;
    double duration() const override;
    bool acceptsVariableDurations() const override { return true; }
    bool keepsEditOfVariableDurations() const override { return true; }
    bool readSampleDescription(Binary::Reader &reader) override;

    qint32 width() const { return m_width; }
    qint32 height() const { return m_height; }
    qint32 depth() const { return m_depth; }
    qint32 resolutionId() const { return m_resolutionId; }
    const Media::ColorTable &colorTable() const { return m_colorTable; }
    //! The payload of the last "avcC" or "hvcC"; empty without one.
    const QByteArray &extensionData() const { return m_extensionData; }
    std::optional<qint32> dominance() const { return m_dominance; }
    std::optional<qint32> physicalDominance() const { return m_physicalDominance; }
    //! The "pasp" spacing, reduced.
    std::optional<std::pair<qint64, qint64>> pixelAspect() const { return m_pixelAspect; }

    //! Always a ratio: from the pixel aspect when there is one, else from the raster.
    Media::AspectRatio displayAspectRatio() const;
    //! 0 to 3 for the four right-angle rotations of the track matrix.
    std::optional<qint32> getOrientation() const;
    //! Samples per second over the whole track.
    double frameRate() const;
    //! The media time scale over the sample's duration.
    Media::FrameRate frameRateOfSample(qint64 sample) const;
    quint32 firstSampleSize() const;
    //! The frame at a time and the time of a frame, in media units from
    //! the first frame of the edited track.
    std::optional<qint64> frameAtTime(qint64 time) const;
    qint64 timeOfFrame(qint64 frame) const;
    //! How many frame durations after the earliest presentation the frame
    //! is shown; 0 without composition offsets.
    qint64 displayDelta(qint64 frame) const;
    //! 2 key frame, 1 partial key frame, 0 neither.
    int frameSyncType(qint64 frame) const;
    //! The last frame from `lowest` to the frame whose sample is a key frame
    //! or a partial one, found in the sync tables however long the group;
    //! none when the key frame lies before `lowest`.
    std::optional<qint64> keyFrameAtOrBefore(qint64 frame, qint64 lowest) const;
    bool hasCompositionOffsets() const;
    bool hasSyncTable() const;

private:
    void readExtensions(Binary::Reader reader);
    void setFieldInfo(qint8 count, qint8 ordering);

    qint32 m_resolutionId = -1;
    qint32 m_width = 0;
    qint32 m_height = 0;
    qint32 m_depth = 0;
    Media::ColorTable m_colorTable;
    QByteArray m_extensionData;
    std::optional<qint32> m_dominance;
    std::optional<qint32> m_physicalDominance;
    std::optional<std::pair<qint64, qint64>> m_pixelAspect;
};

} // namespace Mov
