#include "media/reader/imageconverter.h"

#include "util/syncsubprocess.h"

#include <QBuffer>
#include <QDebug>
#include <QFileInfo>
#include <QImageReader>

namespace Media {

namespace {

// A still larger than this is refused before its pixels are allocated.
constexpr qint64 MaxPixels = qint64(1) << 28;
constexpr int MaxSide = 1 << 14; // MaxSide * MaxSide == MaxPixels

// Both for the converter to start and, again, for it to finish.
constexpr int ConverterTimeoutMs = 30000;

// ImageMagick's command-line converter as the system installs it.
QString imageConverterProgram()
{
    return QStringLiteral("/usr/bin/convert");
}

} // namespace

QImage loadImageWithConverter(const QString &path)
{
    const QFileInfo file(path);
    if (!file.isFile())
        return QImage();
    // An absolute path starts with "/": the converter never takes the file's
    // name for an option ("-..."), a list of files ("@...") or a coder prefix
    // ("format:...").
    // The converter's own limits, whatever the system's policy says (none, on
    // some systems): a picture wider or taller than the bound below is refused
    // before its pixels are made, not after its whole output has been read.
    SyncSubprocess converter(imageConverterProgram(),
                             {QStringLiteral("-limit"), QStringLiteral("width"), QString::number(MaxSide),
                              QStringLiteral("-limit"), QStringLiteral("height"), QString::number(MaxSide),
                              QStringLiteral("-limit"), QStringLiteral("memory"), QStringLiteral("256MiB"),
                              QStringLiteral("-flatten"), file.absoluteFilePath() + QStringLiteral("[0]"),
                              QStringLiteral("%1:-").arg(QStringLiteral("bmp"))});
    if (!converter.run(ConverterTimeoutMs))
        return QImage();
    QByteArray output = converter.standardOutput();
    QBuffer buffer(&output);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > MaxPixels) {
        qWarning() << "loadImageWithConverter: refusing" << size.width() << "x" << size.height() << path;
        return QImage();
    }
    QImage image;
    if (!reader.read(&image)) {
        qWarning() << "loadImageWithConverter: the converter's output is no image" << path << reader.errorString();
        return QImage();
    }
    return image;
}

} // namespace Media
