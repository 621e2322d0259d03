#pragma once

#include "media/reader/audioonlycontainer.h"

#include <memory>

class QIODevice;

namespace Media {

class SingleBlockAudioStream;

//! An AIFF or AIFF-C file played as an audio-only clip.
class AiffContainer : public AudioOnlyContainer
{
public:
    explicit AiffContainer(const OpenSpec &spec);
    ~AiffContainer() override;

    bool initialize() override;
    int audioStreamCount() const override;
    AudioStream *audioStream(int index) override;
    bool seekAudio(qint64 position) override;
    QString clipName() const override;
    QString sourceName() const override;
    QString comment() const override;
    QDateTime creationDate() const override;
    QDateTime modificationDate() const override;

    //! The encoding of a compression code and bit depth; the unknown encoding
    //! (with a warning) for combinations no decoder reads.
    static AudioEncoding encodingFor(int compression, int bits);

private:
    std::unique_ptr<QIODevice> m_device;
    std::unique_ptr<SingleBlockAudioStream> m_stream;
};

} // namespace Media
