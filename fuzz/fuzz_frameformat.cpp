// The stream readers of frame formats and audio descriptions, which peers
// send: any bytes must read without a crash, what reads back must survive its
// own written form, and a picture made from a read format (any packing, any
// size) must be refused or converted without touching memory it does not own.
#include "media/audioinfo.h"
#include "media/frameformat.h"
#include "media/ownedpicture.h"
#include "media/pictureconversion.h"

#include <QBuffer>
#include <QDataStream>

#include <cstdint>
#include <cstdlib>

using namespace Media;

namespace {

void quiet(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg) {
        fprintf(stderr, "fatal: %s\n", qPrintable(message));
        std::abort();
    }
}

void checkFrameFormat(const QByteArray &bytes)
{
    QDataStream in(bytes);
    FrameFormat format;
    in >> format;
    if (in.status() != QDataStream::Ok)
        return;
    QByteArray written;
    {
        QDataStream out(&written, QIODevice::WriteOnly);
        out << format;
    }
    QDataStream again(written);
    FrameFormat back;
    again >> back;
    if (back.frameSize() != format.frameSize() || back.packing() != format.packing()
        || back.dominance() != format.dominance() || !(back.rate() == format.rate()))
        std::abort();

    // Pictures of the read packing and size: small ones are allocated, filled
    // with the input and converted to 4:4:4.
    const FrameSize size = format.frameSize();
    if (size.isNull() || qint64(size.width()) * size.height() > 256 * 256)
        return;
    OwnedPicture owned(format.packing(), format.dominance(), format.physicalDominance(), FrameGeometry(size),
                       ColorTable());
    if (owned.isNull())
        return;
    Mem::Section whole = owned.wholeBuffer();
    for (quint32 i = 0; i < whole.size(); ++i)
        whole.data()[i] = uchar(bytes.at(int(i % quint32(bytes.size()))));
    OwnedPicture yuv(PackingYuv444p, 1, 0, FrameGeometry(size), ColorTable());
    if (!yuv.isNull() && format.packing() != PackingArgb16)
        Picture::convertTo(yuv.picture(), owned.picture());
    OwnedPicture half(PackingYuv420p, 1, 0, FrameGeometry(FrameSize(qMax(2, size.width() / 2), qMax(2, size.height() / 2))),
                      ColorTable());
    if (!yuv.isNull() && !half.isNull())
        scaleAndConvert(half.picture(), yuv.picture());
    // A picture over a buffer that is too small for the format.
    const Picture over(format, FrameGeometry(size), owned.wholeBuffer().left(whole.size() / 2),
                       owned.picture().plane(0).stride(), ColorTable());
    if (!over.isNull() && !yuv.isNull() && format.packing() != PackingArgb16)
        Picture::convertTo(yuv.picture(), over);
}

void checkAudioInfo(const QByteArray &bytes)
{
    QDataStream in(bytes);
    AudioInfo info;
    in >> info;
    if (in.status() != QDataStream::Ok)
        return;
    QByteArray written;
    {
        QDataStream out(&written, QIODevice::WriteOnly);
        out << info;
    }
    QDataStream again(written);
    AudioInfo back;
    again >> back;
    if (back != info || back.channelCount() > 32)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool installed = (qInstallMessageHandler(quiet), true);
    Q_UNUSED(installed);
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    checkFrameFormat(bytes);
    checkAudioInfo(bytes);
    return 0;
}
