#pragma once

#include <QVariant>

namespace Mxf {

class LocalSet;
class Primer;

//! A sound descriptor set (generic sound, WAVE or AES3). Absent items read 0.
class AudioEssenceDescriptor
{
public:
    //! The primer is not needed by any sound item.
    AudioEssenceDescriptor(const Primer &primer, const LocalSet &set);
    virtual ~AudioEssenceDescriptor();

    qint64 length() const { return m_length; }
    quint32 bitsPerSample() const { return m_bitsPerSample; }
    quint32 channels() const { return m_channels; }
    qint32 sampleRateNumerator() const { return m_sampleRateNumerator; }
    qint32 sampleRateDenominator() const { return m_sampleRateDenominator; }
    quint32 blockAlignment() const { return m_blockAlignment; }
    bool locked() const { return m_locked; }
    qint32 audioRefLevel() const { return m_audioRefLevel; }
    qint32 dialNorm() const { return m_dialNorm; }
    quint32 electroSpatialFormulation() const { return m_electroSpatialFormulation; }
    quint32 averageBytesPerSecond() const { return m_averageBytesPerSecond; }

    //! The map stored with a clip's sound tracks as "mxf_descriptor_data";
    //! its key names are part of that stored form.
    QVariant toVariant() const;

private:
    qint64 m_length = 0;
    quint32 m_bitsPerSample = 0;
    quint32 m_channels = 0;
    qint32 m_sampleRateNumerator = 0;
    qint32 m_sampleRateDenominator = 0;
    quint32 m_blockAlignment = 0;
    bool m_locked = false;
    qint32 m_audioRefLevel = 0;
    qint32 m_dialNorm = 0;
    quint32 m_electroSpatialFormulation = 0;
    quint32 m_averageBytesPerSecond = 0;
};

} // namespace Mxf
