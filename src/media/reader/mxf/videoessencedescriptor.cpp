/*
 * Reads a picture descriptor from its local set and exports most of it as a variant map. Items
 * with a fixed tag are read directly, while three private ones first need their label turned into
 * a tag by the primer. Most missing numbers become 0; the frame layout, the subsampling values and
 * a second copy of the component depth stay optional, so that absence can be seen.
 */
#include "media/reader/mxf/videoessencedescriptor.h"

#include "media/reader/mxf/localset.h"
#include "media/reader/mxf/localtags.h"
#include "media/reader/mxf/primer.h"

namespace Mxf {

namespace {

// A rational stored as one 64-bit value, numerator in the high half.
void splitRational(const std::optional<qint64> &value, qint32 *numerator, qint32 *denominator)
{
    // An absent value leaves both targets as they were, here their default of 0. Otherwise
    // 0x0000001900000001 splits into 25 and 1.
    if (!value)
        return;
    *numerator = qint32(quint64(*value) >> 32);
    *denominator = qint32(quint32(*value));
}

// A private item found through the primer; the null tag reads as absent.
template<typename T>
std::optional<T> privateItem(const Primer &primer, const LocalSet &set, const Key &label)
{
    // Tags of private items are assigned per partition, so the primer has to come from the same
    // partition as the set; another one could map the label to a different item.
    const LocalTag tag = primer.localTag(label);
    if (tag.isNull())
        return std::nullopt;
    // Still empty when the primer knows the label but this set lacks the item.
    return set.value<T>(tag);
}

} // namespace

VideoEssenceDescriptor::VideoEssenceDescriptor(const Primer &primer, const LocalSet &set)
{
    // The cast keeps the low 32 bits, so a duration of 0x100000005 would read as 5.
    m_length = qint32(set.value<qint64>(Tags::ContainerDuration).value_or(0));
    splitRational(set.value<qint64>(Tags::SampleRate), &m_sampleRateNumerator, &m_sampleRateDenominator);
    m_frameSampleSize = qint32(privateItem<qint64>(primer, set, Key::aafFrameSampleSize()).value_or(0));
    m_extraEssenceOffset = set.value<quint32>(Tags::ExtraEssenceOffset).value_or(0);
    m_storedWidth = set.value<quint32>(Tags::StoredWidth).value_or(0);
    m_storedHeight = set.value<quint32>(Tags::StoredHeight).value_or(0);
    m_sampledWidth = set.value<quint32>(Tags::SampledWidth).value_or(0);
    m_sampledHeight = set.value<quint32>(Tags::SampledHeight).value_or(0);
    m_sampledXOffset = set.value<quint32>(Tags::SampledXOffset).value_or(0);
    m_sampledYOffset = set.value<quint32>(Tags::SampledYOffset).value_or(0);
    m_displayWidth = set.value<quint32>(Tags::DisplayWidth).value_or(0);
    m_displayHeight = set.value<quint32>(Tags::DisplayHeight).value_or(0);
    m_displayXOffset = set.value<quint32>(Tags::DisplayXOffset).value_or(0);
    m_displayYOffset = set.value<quint32>(Tags::DisplayYOffset).value_or(0);
    m_imageSize = qint32(privateItem<qint64>(primer, set, Key::aafImageSize()).value_or(0));
    m_blackRefLevel = set.value<quint32>(Tags::BlackRefLevel).value_or(0);
    m_whiteRefLevel = set.value<quint32>(Tags::WhiteRefLevel).value_or(0);
    m_colorRange = set.value<quint32>(Tags::ColorRange).value_or(0);
    m_componentDepth = set.value<quint32>(Tags::ComponentDepth).value_or(0);
    m_pictureEssenceCoding = set.keyValue(Tags::PictureEssenceCoding);
    m_resolutionId = privateItem<quint32>(primer, set, Key::avidResolutionId()).value_or(0);
    // Stays unset when the item is absent, which lets toVariant() leave the key out instead of
    // storing a made-up layout.
    if (const std::optional<quint32> layout = set.value<quint32>(Tags::FrameLayout))
        m_frameLayout = FrameLayout(qint64(*layout));
    m_horizontalSubsampling = set.value<quint32>(Tags::HorizontalSubsampling);
    m_verticalSubsampling = set.value<quint32>(Tags::VerticalSubsampling);
    // The same tag as m_componentDepth, kept as an optional: componentDepth() can report absence,
    // while toVariant() writes the plain copy with 0 for a missing item.
    m_optionalComponentDepth = set.value<quint32>(Tags::ComponentDepth);
    splitRational(set.value<qint64>(Tags::AspectRatio), &m_aspectRatioNumerator, &m_aspectRatioDenominator);
    m_videoLineMap = set.int32Array(Tags::VideoLineMap);
}

VideoEssenceDescriptor::~VideoEssenceDescriptor() = default;

QVariant VideoEssenceDescriptor::toVariant() const
{
    QVariantMap map;
    QVariantMap aspect;
    // Written even when the item is absent, as 0 and 0, so a user of the map has to check the
    // denominator before dividing.
    aspect.insert(QStringLiteral("numerator"), int(m_aspectRatioNumerator));
    aspect.insert(QStringLiteral("denominator"), int(m_aspectRatioDenominator));
    map.insert(QStringLiteral("aspectRatio"), aspect);
    // The subsampling keys exist only when the file has the items; a missing key means unknown,
    // not 0.
    if (m_horizontalSubsampling)
        map.insert(QStringLiteral("horizontalSubsampling"), int(*m_horizontalSubsampling));
    if (m_verticalSubsampling)
        map.insert(QStringLiteral("verticalSubsampling"), int(*m_verticalSubsampling));
    map.insert(QStringLiteral("storedWidth"), int(m_storedWidth));
    map.insert(QStringLiteral("storedHeight"), int(m_storedHeight));
    map.insert(QStringLiteral("sampledWidth"), int(m_sampledWidth));
    map.insert(QStringLiteral("sampledHeight"), int(m_sampledHeight));
    map.insert(QStringLiteral("sampledXOffset"), int(m_sampledXOffset));
    map.insert(QStringLiteral("sampledYOffset"), int(m_sampledYOffset));
    map.insert(QStringLiteral("displayWidth"), int(m_displayWidth));
    map.insert(QStringLiteral("displayHeight"), int(m_displayHeight));
    map.insert(QStringLiteral("displayXOffset"), int(m_displayXOffset));
    map.insert(QStringLiteral("displayYOffset"), int(m_displayYOffset));
    map.insert(QStringLiteral("didResolutionID"), int(m_resolutionId));
    map.insert(QStringLiteral("didImageSize"), int(m_imageSize));
    map.insert(QStringLiteral("frameSampleSize"), int(m_frameSampleSize));
    map.insert(QStringLiteral("blackRefLevel"), int(m_blackRefLevel));
    map.insert(QStringLiteral("whiteRefLevel"), int(m_whiteRefLevel));
    map.insert(QStringLiteral("colorRange"), int(m_colorRange));
    // The key says width but the value is the component depth. Renaming it would break the match
    // with maps already stored.
    map.insert(QStringLiteral("componentWidth"), int(m_componentDepth));
    if (m_frameLayout)
        map.insert(QStringLiteral("frameLayout"), m_frameLayout->value());
    map.insert(QStringLiteral("length"), int(m_length));
    // An empty line map leaves the key out. Otherwise the numbers are wrapped one by one, keeping
    // their order, to form a list of variants.
    if (!m_videoLineMap.isEmpty()) {
        QVariantList lines;
        for (const int line : m_videoLineMap)
            lines << line;
        map.insert(QStringLiteral("videoLineMap"), lines);
    }
    // A constant in this map, not something read from the descriptor.
    map.insert(QStringLiteral("offsetToRLEFrameIndexes"), -1);
    // The check avoids a division by zero when the sample rate is absent, and the key is then left
    // out. A rate of 30000/1001 is stored as about 29.97.
    if (m_sampleRateDenominator > 0)
        map.insert(QStringLiteral("editRate"), float(m_sampleRateNumerator) / float(m_sampleRateDenominator));
    return map;
}

} // namespace Mxf
