#pragma once

#include "util/binaryreader.h"

#include <memory>
#include <optional>

namespace Mov {

//! The MPEG-4 elementary stream descriptor of an "esds" atom: the object
//! type of the stream and, for AAC, the sample rate and channel count of
//! its audio specific configuration.
class EsDescriptor
{
public:
    explicit EsDescriptor(quint8 objectType) : m_objectType(objectType) {}
    virtual ~EsDescriptor() = default;

    //! Reads an "esds" payload; null, with a warning, when it cannot be used.
    static std::unique_ptr<EsDescriptor> read(Binary::Reader &reader);

    quint8 objectType() const { return m_objectType; }
    std::optional<qint32> sampleRate() const { return m_sampleRate; }
    std::optional<qint32> channelCount() const { return m_channelCount; }

private:
    void readAudioDecoderConfig(Binary::Reader &reader);

    quint8 m_objectType = 0;
    std::optional<qint32> m_sampleRate;
    std::optional<qint32> m_channelCount;
};

} // namespace Mov
