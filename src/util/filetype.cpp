/*
 * Maps suffixes and the first bytes of files to file types. A FileType is a thin handle on a
 * FileTypeImpl entry, and what cannot be resolved falls back to the null entry. Names, URLs and
 * file infos all lead through fromSuffix to the text constructor; fromFile and fromContent go on
 * to fileTypeFromContent, which opens the file only when the type it starts from is ambiguous.
 */
#include "util/filetype.h"

#include "util/utilities.h"

#include <QDebug>
#include <QFile>
#include <QRegularExpression>
#include <QUrl>

namespace Util {

FileType::FileType()
    : m_impl(FileTypeImpl::builtins().null)
{
}

FileType::FileType(const FileTypeImpl *impl)
    : m_impl(impl ? impl : FileTypeImpl::builtins().null)
{
}

// The type starts as null and stays so when a check turns the text down. A dot or slash is logged,
// but an unregistered text of ten or more characters is dropped silently.
FileType::FileType(const QString &text)
    : m_impl(FileTypeImpl::builtins().null)
{
    // Registered names are always found, whatever their length, so that the
    // names stored in records resolve.
    if (const FileTypeImpl *registered = FileTypeImpl::find(text)) {
        m_impl = registered;
        return;
    }
    // Anything longer is not a suffix; it must not become a type of its own.
    if (text.size() > 9)
        return;
    if (text.contains(QLatin1Char('.'))) {
        qWarning() << "FileType: ignoring suffix with dot" << text;
        return;
    }
    if (text.contains(QLatin1Char('/'))) {
        qWarning() << "FileType: ignoring suffix with slash" << text;
        return;
    }
    m_impl = FileTypeImpl::lookup(text);
}

FileType FileType::fromSuffix(const QString &suffix)
{
    const FileType type(suffix);
    // Only a warning: the ambiguous type is still returned, and a caller that needs certainty has
    // to look at the content.
    if (type.isAmbiguous() && type != mxf())
        qWarning() << "FileType::fromSuffix: used with ambiguous extension:" << suffix;
    return type;
}

FileType FileType::fromFileName(const QString &path)
{
    return fromFileInfo(QFileInfo(path));
}

FileType FileType::fromUrl(const QUrl &url)
{
    // The path leaves out query and fragment, so "clip.mov?x=1" still ends in "mov".
    return fromFileInfo(QFileInfo(url.path()));
}

FileType FileType::fromFileInfo(const QFileInfo &info)
{
    return fromSuffix(info.suffix());
}

FileType FileType::fromFile(const QFileInfo &info)
{
    const QString suffix = info.suffix();
    // Built directly and not through fromSuffix, since an ambiguous suffix is no cause for a
    // warning when the content is about to settle it. An unambiguous suffix wins unread, even if
    // the bytes would say otherwise.
    return fileTypeFromContent(suffix.isEmpty() ? null() : FileType(suffix), info);
}

FileType FileType::fromContent(const QFileInfo &info)
{
    return fileTypeFromContent(null(), info);
}

FileType fileTypeFromContent(const FileType &type, const QFileInfo &info)
{
    if (!type.isAmbiguous())
        return type;
    QFile file(info.filePath());
    // From here on a failure gives the null type, not the ambiguous one passed in.
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "fileTypeFromContent: could not open file:" << info.filePath();
        return FileType::null();
    }
    // The starting type sets how many bytes are needed, and a shorter file is refused before any
    // read.
    const int headerSize = type.headerSize();
    if (file.size() < headerSize) {
        qWarning() << "fileTypeFromContent: file is too small to be media:" << file.size();
        return FileType::null();
    }
    const QByteArray header = file.read(headerSize);
    // The read can still come up short after the size check, through an error or a file cut
    // meanwhile; resolve is given full headers only.
    if (header.size() < headerSize) {
        qWarning() << "fileTypeFromContent: failed to read from file:" << info.filePath();
        return FileType::null();
    }
    const FileType result(FileTypeImpl::resolve(type.impl(), header));
    if (result.isNull()) {
        qDebug() << "unknown magic:" << info.fileName();
        hexDump(header, 16, QString());
    }
    return result;
}

// Each getter wraps the built-in entry of the given field, so mov() is a handle on builtins().mov.
#define KELM_FILETYPE_GETTER(getter, field) \
    FileType FileType::getter() { return FileType(FileTypeImpl::builtins().field); }

KELM_FILETYPE_GETTER(null, null)
KELM_FILETYPE_GETTER(aiff, aiff)
KELM_FILETYPE_GETTER(avi, avi)
KELM_FILETYPE_GETTER(dv, dv)
KELM_FILETYPE_GETTER(kelmRawDir, kelmRawDir)
KELM_FILETYPE_GETTER(mov, mov)
KELM_FILETYPE_GETTER(mpegPs, mpegPs)
KELM_FILETYPE_GETTER(mpegRaw, mpegRaw)
KELM_FILETYPE_GETTER(mpegTs, mpegTs)
KELM_FILETYPE_GETTER(mp4, mp4)
KELM_FILETYPE_GETTER(mxf, mxf)
KELM_FILETYPE_GETTER(mxfOpAtom, mxfOpAtom)
KELM_FILETYPE_GETTER(mxfOp1a, mxfOp1a)
KELM_FILETYPE_GETTER(mxfOp1b, mxfOp1b)
KELM_FILETYPE_GETTER(mxfOpSonyCustom, mxfOpSonyCustom)
KELM_FILETYPE_GETTER(wav, wav)
KELM_FILETYPE_GETTER(wmv, wmv)
KELM_FILETYPE_GETTER(flv, flv)
KELM_FILETYPE_GETTER(r3d, r3d)
KELM_FILETYPE_GETTER(braw, braw)
KELM_FILETYPE_GETTER(bmp, bmp)
KELM_FILETYPE_GETTER(jpeg, jpeg)
KELM_FILETYPE_GETTER(jpeg2000, jpeg2000)
KELM_FILETYPE_GETTER(png, png)
KELM_FILETYPE_GETTER(tiff, tiff)
KELM_FILETYPE_GETTER(dpx, dpx)
KELM_FILETYPE_GETTER(cineon, cineon)
KELM_FILETYPE_GETTER(dng, dng)
KELM_FILETYPE_GETTER(exr, exr)
KELM_FILETYPE_GETTER(arriRaw, arriRaw)
KELM_FILETYPE_GETTER(qlmIndex, qlmIndex)

#undef KELM_FILETYPE_GETTER

bool FileType::mxfNamePattern(const QFileInfo &info)
{
    // The patterns are compiled once and are case-sensitive in the extension: a name ending in
    // ".MXF" matches none of them.
    static const QRegularExpression video(QStringLiteral(R"(.+[Vv][0-9A-Fa-f][0-9A-Fa-f]\..+\.mxf$)"));
    static const QRegularExpression audioHex(QStringLiteral(R"(.+[Aa][0-9A-Fa-f][0-9A-Fa-f]\..+\.mxf$)"));
    static const QRegularExpression audioNumbered(QStringLiteral(R"([Aa][0-9]{1,2}\..+\.mxf$)"));
    static const QRegularExpression audioTrack(QStringLiteral(R"(.*[Aa][0-9]{1,2}\.mxf$)"));
    const QString name = info.fileName();
    // Video is tested first and wins over the audio patterns: "clipV01.A1.x.mxf" would fit
    // audioNumbered too, yet gives false.
    if (video.match(name).hasMatch())
        return false;
    return audioHex.match(name).hasMatch() || audioNumbered.match(name).hasMatch()
        || audioTrack.match(name).hasMatch();
}

bool FileType::isAvidMxf(const QFileInfo &info)
{
    const FileType type = fromSuffix(info.suffix());
    if (!type.isMedia())
        return false;
    // For these types the name decides: "clipA01.mxf" fits audioTrack and gives false,
    // "clipV01.x1.mxf" gives true.
    if (type == mxf() || type == mxfOp1a() || type == mxfOp1b())
        return !mxfNamePattern(info);
    return true;
}

QDebug operator<<(QDebug debug, const FileType &type)
{
    // Puts the stream's quoting back on return, so that noquote does not leak into what the caller
    // prints next.
    const QDebugStateSaver saver(debug);
    if (type.isNull())
        debug << "[no filetype]";
    else
        debug.noquote() << type.name();
    return debug;
}

} // namespace Util
