/*
 * Tells the two formats apart by their first four bytes, not by file name, and hands the device to
 * the matching reader. The resulting picture then settles the packing and geometry of the reported
 * encoding.
 */
#include "media/reader/cineonimage.h"

#include "media/encodings.h"
#include "media/reader/cinfile.h"
#include "media/reader/dpxfile.h"

#include <QDebug>
#include <QFile>
#include <QtEndian>

namespace Cineon {

namespace {

bool isMagic(quint32 word, quint32 magic)
{
    // Either byte order counts: 0x802A5FD7 stored the other way round reads as 0xD75F2A80 and
    // still matches.
    return word == magic || qbswap(word) == magic;
}

} // namespace

Media::ImageFileInfo loadImageFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "failed to open file" << path;
        return Media::ImageFileInfo();
    }
    return loadImage(file);
}

Media::ImageFileInfo loadImage(QIODevice &file)
{
    const QByteArray head = file.read(4);
    if (head.size() != 4)
        return Media::ImageFileInfo();
    const quint32 magic = qFromLittleEndian<quint32>(head.constData());
    Media::ImageFileInfo info;
    if (isMagic(magic, CINFile::Magic)) {
        CINFile cineon(&file);
        info.picture = cineon.load();
        if (info.picture.isNull())
            return Media::ImageFileInfo();
        info.fileType = Util::FileType::cineon();
        info.encoding = Media::Encodings::cineon();
    } else if (isMagic(magic, DPXFile::Magic)) {
        DPXFile dpx(&file);
        // The reader gets the whole info to fill in, as this branch sets no encoding itself. On
        // failure a fresh info is returned, so nothing half filled escapes.
        info.picture = dpx.load(info);
        if (info.picture.isNull())
            return Media::ImageFileInfo();
        info.fileType = Util::FileType::dpx();
    } else {
        return Media::ImageFileInfo();
    }
    const Media::Picture &picture = info.picture.picture();
    info.encoding.setPixelPacking(picture.packing(), false);
    info.encoding.setGeometry(picture.geometry(), false);
    return info;
}

} // namespace Cineon
