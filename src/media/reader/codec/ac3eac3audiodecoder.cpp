/*
 * Runs one or two AC-3 decoders over the same packets, so that a stream can be delivered in the
 * normal format and, if the configuration asks for it, in a second raw one. initialize decides how
 * many are needed; afterwards each packet and each reset goes to all of them in order. They are
 * meant to move in step: differing results while decoding are logged, and the last decoder's
 * result is returned.
 */
#include "media/reader/codec/ac3eac3audiodecoder.h"

#include "media/reader/codec/ac3audiodecoder.h"

#include <QDebug>

namespace Media {

Ac3Eac3AudioDecoder::Ac3Eac3AudioDecoder(int sampleRate, int channelCount, const QVariant &config)
    : AudioDecoder(sampleRate, channelCount)
    , m_config(config.toMap())
{
}

Ac3Eac3AudioDecoder::~Ac3Eac3AudioDecoder() = default;

std::unique_ptr<Ac3AudioDecoder> Ac3Eac3AudioDecoder::makeDecoder(const AudioSpec &spec, const QVariantMap &config)
{
    return std::make_unique<Ac3AudioDecoder>(spec, config);
}

// Takes effect at the next initialize, since decoders already made hold their own copy of the map.
void Ac3Eac3AudioDecoder::setConfig(const QVariant &config)
{
    m_config = config.toMap();
}

int Ac3Eac3AudioDecoder::initialize()
{
    m_initialized = true;
    m_decoders.clear();
    QList<QVariantMap> configs{m_config};
    // The list was emptied first because spec() asks the first decoder if there is one; now it
    // gives the format this object was constructed with.
    QList<AudioSpec> specs{spec()};
    if (!m_config.isEmpty() && m_config.value(QStringLiteral("produce_raw_decoded_audio")).toBool()) {
        const int bits = m_config.value(QStringLiteral("output_sample_size"), 16).toInt();
        const int order = m_config.value(QStringLiteral("byte_order"), 0).toInt();
        const AudioSpec raw(AudioPacking(bits, order), m_sampleRate, m_channelCount);
        // A raw format equal to the normal one needs no second decoder. With neither key set, raw
        // means 16 bits and byte order 0.
        if (raw != specs.first()) {
            qDebug() << "MainConceptDolbyAudioDecoder:initialize() creates a second decoder to output" << raw;
            configs.first().insert(QStringLiteral("produce_raw_decoded_audio"), false);
            configs << m_config;
            specs << raw;
        }
    }
    int result = Failed;
    for (int i = 0; i < specs.size(); ++i) {
        std::unique_ptr<Ac3AudioDecoder> decoder = makeDecoder(specs[i], configs[i]);
        const int state = decoder->initialize();
        if (state == Failed)
            return Failed;
        // Compared for the second decoder only, because on the first pass result still holds its
        // starting value.
        if (i == 1 && state != result) {
            qWarning() << "MainConceptDolbyAudioDecoder:initialize() second internal decoder doesn't return the same "
                          "initialization result as the first one. Initialization failed";
            return Failed;
        }
        result = state;
        m_decoders.push_back(std::move(decoder));
    }
    return result;
}

int Ac3Eac3AudioDecoder::initializeWithData(const Mem::Section &packet, int &byteCount)
{
    int result = Failed;
    int first = 0;
    // Saved because byteCount is overwritten in the loop, while each decoder should start from the
    // caller's value.
    const int offered = byteCount;
    for (size_t i = 0; i < m_decoders.size(); ++i) {
        int consumed = offered;
        const int state = m_decoders[i]->initializeWithData(packet, consumed);
        if (i == 0) {
            first = consumed;
        } else {
            if (consumed != first)
                qWarning() << "MainConceptDolbyAudioDecoder:initializeWithData() second internal decoder doesn't "
                              "return the same bytes consumed as the first one. Warning!!";
            if (state != result)
                qWarning() << "MainConceptDolbyAudioDecoder:initializeWithData() second internal decoder doesn't "
                              "return the same result as the first one. Warning!!";
        }
        byteCount = consumed;
        result = state;
    }
    // Before initialize there is nobody to take data: the result is Failed with no bytes taken.
    if (m_decoders.empty())
        byteCount = 0;
    return result;
}

int Ac3Eac3AudioDecoder::addData(const Mem::Section &packet)
{
    int result = 0;
    for (size_t i = 0; i < m_decoders.size(); ++i) {
        const int taken = m_decoders[i]->addData(packet);
        if (i > 0 && taken != result)
            qWarning() << "MainConceptDolbyAudioDecoder:decodeData() second internal decoder doesn't return the same "
                          "result as the first one. Warning!!";
        result = taken;
    }
    return result;
}

int Ac3Eac3AudioDecoder::samplesReady() const
{
    int result = 0;
    for (size_t i = 0; i < m_decoders.size(); ++i) {
        const int count = m_decoders[i]->samplesReady();
        if (i > 0 && count != result)
            qWarning() << "MainConceptDolbyAudioDecoder:samplesAvailableCount() second internal decoder doesn't "
                          "return the same result as the first one. Warning!!";
        result = count;
    }
    return result;
}

// Each decoder has its own FIFO. With two of them, pass raw on every read: without it the second
// FIFO isn't read, and samplesReady then finds different counts.
void Ac3Eac3AudioDecoder::read(InterleavedAudio &decoded, InterleavedAudio *raw)
{
    if (m_decoders.empty())
        return;
    m_decoders[0]->read(decoded, nullptr);
    if (m_decoders.size() > 1 && raw)
        m_decoders[1]->read(*raw, nullptr);
}

void Ac3Eac3AudioDecoder::reset()
{
    for (const auto &decoder : m_decoders)
        decoder->reset();
}

AudioSpec Ac3Eac3AudioDecoder::spec() const
{
    return m_decoders.empty() ? AudioDecoder::spec() : m_decoders.front()->spec();
}

// With a single decoder, back and front are the same, so the raw format equals spec(). Like
// spec(), it can change when the first header is decoded.
AudioSpec Ac3Eac3AudioDecoder::rawDecodedSpec() const
{
    if (m_decoders.empty())
        return AudioDecoder::spec();
    return m_decoders.back()->spec();
}

} // namespace Media
