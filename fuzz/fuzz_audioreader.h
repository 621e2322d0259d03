#pragma once

// Shared by the WAV and AIFF targets: the input is served as the file of a
// "fuzz:" URL, opened with Media::Reader::create and read to its end.

#include "media/reader/reader.h"
#include "media/reader/uncompressedaudiostream.h"
#include "media/reader/urlopener.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>

namespace FuzzAudioReader {

inline QByteArray &input()
{
    static QByteArray bytes;
    return bytes;
}

class InputOpener : public Media::UrlOpener
{
public:
    std::unique_ptr<QIODevice> createDevice(const QUrl &url) override
    {
        if (url.scheme() != QLatin1String("fuzz"))
            return nullptr;
        auto buffer = std::make_unique<QBuffer>();
        buffer->setData(input());
        return buffer;
    }
};

inline void quiet(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg) {
        fprintf(stderr, "fatal: %s\n", qPrintable(message));
        __builtin_trap();
    }
}

inline int initialize()
{
    qInstallMessageHandler(quiet);
    Media::UrlOpener::setInstance(new InputOpener);
    return 0;
}

inline void readAll(const uint8_t *bytes, size_t size, const Util::FileType &type)
{
    input() = QByteArray(reinterpret_cast<const char *>(bytes), int(size));
    Media::OpenSpec spec;
    spec.setPrimary(QUrl(QStringLiteral("fuzz:input")));
    spec.setFileType(type);
    std::unique_ptr<Media::Reader> reader = Media::Reader::create(spec);
    if (!reader->initialize() || !reader->audioOutputStream())
        return;
    Media::UncompressedAudioStream *audio = reader->audioOutputStream();
    // The input bounds the samples there are; a file that claims more than it
    // holds must still end.
    const qint64 claimed = audio->duration().value_or(0);
    qint64 left = qMin<qint64>(claimed, qint64(size) + 6000);
    while (left > 0) {
        const int n = int(qMin<qint64>(left, 6000));
        const Media::InterleavedAudio samples = audio->getAudio(n);
        if (samples.isNull() || samples.sampleCount() != n)
            __builtin_trap();
        left -= n;
    }
    reader->useAudioFrameStream();
}

} // namespace FuzzAudioReader
