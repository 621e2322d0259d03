/*
 * Copies the sound items of a local set into members once, in the constructor; the getters and
 * toVariant() then work from those members alone. toVariant() builds the map that
 * DetailsReader::audioDescriptors() puts into each audio descriptor.
 */
#include "media/reader/mxf/audioessencedescriptor.h"

#include "media/reader/mxf/localset.h"
#include "media/reader/mxf/localtags.h"
#include "media/reader/mxf/primer.h"

namespace Mxf {

AudioEssenceDescriptor::AudioEssenceDescriptor(const Primer &, const LocalSet &set)
{
    m_length = set.value<qint64>(Tags::ContainerDuration).value_or(0);
    m_bitsPerSample = set.value<quint32>(Tags::QuantizationBits).value_or(0);
    m_channels = set.value<quint32>(Tags::ChannelCount).value_or(0);
    // The rate is a rational packed into 64 bits with the numerator in the high half:
    // 0x0000BB8000000001 is 48000/1. Without the item both halves stay 0.
    if (const std::optional<qint64> rate = set.value<qint64>(Tags::AudioSamplingRate)) {
        m_sampleRateNumerator = qint32(quint64(*rate) >> 32);
        m_sampleRateDenominator = qint32(quint32(*rate));
    }
    m_blockAlignment = set.value<quint16>(Tags::BlockAlign).value_or(0);
    m_locked = set.value<bool>(Tags::Locked).value_or(false);
    m_audioRefLevel = set.value<qint8>(Tags::AudioRefLevel).value_or(0);
    m_dialNorm = set.value<qint8>(Tags::DialNorm).value_or(0);
    m_electroSpatialFormulation = set.value<quint8>(Tags::ElectroSpatialFormulation).value_or(0);
    m_averageBytesPerSecond = set.value<quint32>(Tags::AvgBps).value_or(0);
}

AudioEssenceDescriptor::~AudioEssenceDescriptor() = default;

QVariant AudioEssenceDescriptor::toVariant() const
{
    QVariantMap map;
    map.insert(QStringLiteral("channels"), int(m_channels));
    map.insert(QStringLiteral("bitsPerSample"), int(m_bitsPerSample));
    map.insert(QStringLiteral("blockAlignment"), int(m_blockAlignment));
    map.insert(QStringLiteral("locked"), m_locked);
    map.insert(QStringLiteral("audioRefLevel"), int(m_audioRefLevel));
    map.insert(QStringLiteral("dialNorm"), int(m_dialNorm));
    map.insert(QStringLiteral("electroSpatialFormulation"), int(m_electroSpatialFormulation));
    // A whole rate is stored as an int and a fractional one as a float, so the type of this value
    // varies. A denominator of 0 also takes the int branch, which avoids a division by zero.
    if (m_sampleRateDenominator > 1)
        map.insert(QStringLiteral("sampleRate"), float(m_sampleRateNumerator) / float(m_sampleRateDenominator));
    else
        map.insert(QStringLiteral("sampleRate"), int(m_sampleRateNumerator));
    map.insert(QStringLiteral("length"), m_length);
    // Unlike sampleRate, this is a float even for 48000/1, and the key is absent when the
    // denominator is not positive.
    if (m_sampleRateDenominator > 0)
        map.insert(QStringLiteral("editRate"), float(m_sampleRateNumerator) / float(m_sampleRateDenominator));
    map.insert(QStringLiteral("audioCodingFormat"), 1);
    map.insert(QStringLiteral("averageBytesPerSecond"), int(m_averageBytesPerSecond));
    return map;
}

} // namespace Mxf
