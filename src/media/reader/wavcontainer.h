#pragma once

#include "media/reader/audioonlycontainer.h"

#include <memory>

class QIODevice;

namespace Media {

class SingleBlockAudioStream;

//! A WAV or Broadcast WAV file played as an audio-only clip, with the
//! comment, scene, take, tape and project of its "bext" and "iXML" chunks.
class WavContainer : public AudioOnlyContainer
{
public:
    explicit WavContainer(const OpenSpec &spec);
    ~WavContainer() override;

    bool initialize() override;
    int audioStreamCount() const override;
    AudioStream *audioStream(int index) override;
    bool seekAudio(qint64 position) override;
    QString clipName() const override;
    QString sourceName() const override;
    QString comment() const override;
    QString scene() const override;
    QString take() const override;
    QString projectName() const override;
    QDateTime creationDate() const override;
    QDateTime modificationDate() const override;

    //! The encoding of a format's kind and bits; the unknown encoding (with a
    //! warning) for combinations no decoder reads.
    static AudioEncoding encodingFor(int kind, int bits);

private:
    std::unique_ptr<QIODevice> m_device;
    std::unique_ptr<SingleBlockAudioStream> m_stream;
    QString m_comment;
    QString m_scene;
    QString m_take;
    QString m_tape;
    QString m_project;
};

} // namespace Media
