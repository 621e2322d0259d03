#pragma once

#include "media/reader/mxf/framelayout.h"
#include "media/reader/mxf/key.h"

#include <QList>
#include <QVariant>

#include <optional>

namespace Mxf {

class LocalSet;
class Primer;

//! A picture descriptor set (CDCI, RGBA, MPEG-2 or ARRI). Absent items read
//! 0 or not present. Three Avid items have no fixed tag and are found
//! through the partition's primer; the extra essence offset has the fixed
//! private tag 0xFFF3.
class VideoEssenceDescriptor
{
public:
    VideoEssenceDescriptor(const Primer &primer, const LocalSet &set);
    virtual ~VideoEssenceDescriptor();

    //! The container duration (low 32 bits).
    qint32 length() const { return m_length; }
    qint32 sampleRateNumerator() const { return m_sampleRateNumerator; }
    qint32 sampleRateDenominator() const { return m_sampleRateDenominator; }
    qint32 frameSampleSize() const { return m_frameSampleSize; }
    quint32 extraEssenceOffset() const { return m_extraEssenceOffset; }
    quint32 storedWidth() const { return m_storedWidth; }
    quint32 storedHeight() const { return m_storedHeight; }
    quint32 sampledWidth() const { return m_sampledWidth; }
    quint32 sampledHeight() const { return m_sampledHeight; }
    quint32 displayWidth() const { return m_displayWidth; }
    quint32 displayHeight() const { return m_displayHeight; }
    qint32 imageSize() const { return m_imageSize; }
    Key pictureEssenceCoding() const { return m_pictureEssenceCoding; }
    quint32 resolutionId() const { return m_resolutionId; }
    std::optional<FrameLayout> frameLayout() const { return m_frameLayout; }
    std::optional<quint32> horizontalSubsampling() const { return m_horizontalSubsampling; }
    std::optional<quint32> verticalSubsampling() const { return m_verticalSubsampling; }
    std::optional<quint32> componentDepth() const { return m_optionalComponentDepth; }
    qint32 aspectRatioNumerator() const { return m_aspectRatioNumerator; }
    qint32 aspectRatioDenominator() const { return m_aspectRatioDenominator; }
    QList<int> videoLineMap() const { return m_videoLineMap; }

    //! The map stored with a clip's video track as "mxf_descriptor_data";
    //! its key names (quirks included) are part of that stored form.
    QVariant toVariant() const;

private:
    qint32 m_length = 0;
    qint32 m_sampleRateNumerator = 0;
    qint32 m_sampleRateDenominator = 0;
    qint32 m_frameSampleSize = 0;
    quint32 m_extraEssenceOffset = 0;
    quint32 m_storedWidth = 0;
    quint32 m_storedHeight = 0;
    quint32 m_sampledWidth = 0;
    quint32 m_sampledHeight = 0;
    quint32 m_sampledXOffset = 0;
    quint32 m_sampledYOffset = 0;
    quint32 m_displayWidth = 0;
    quint32 m_displayHeight = 0;
    quint32 m_displayXOffset = 0;
    quint32 m_displayYOffset = 0;
    qint32 m_imageSize = 0;
    quint32 m_blackRefLevel = 0;
    quint32 m_whiteRefLevel = 0;
    quint32 m_colorRange = 0;
    quint32 m_componentDepth = 0;
    Key m_pictureEssenceCoding;
    quint32 m_resolutionId = 0;
    std::optional<FrameLayout> m_frameLayout;
    std::optional<quint32> m_horizontalSubsampling;
    std::optional<quint32> m_verticalSubsampling;
    std::optional<quint32> m_optionalComponentDepth;
    qint32 m_aspectRatioNumerator = 0;
    qint32 m_aspectRatioDenominator = 0;
    QList<int> m_videoLineMap;
};

} // namespace Mxf
