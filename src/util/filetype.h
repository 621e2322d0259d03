#pragma once

#include "util/filetypeimpl.h"

#include <QFileInfo>
#include <QString>
#include <QStringList>

class QDebug;
class QUrl;

namespace Util {

//! Names the kind of a media, image or other file. A small value pointing at a
//! registered FileTypeImpl; the default value is the null type (no type).
class FileType
{
public:
    FileType();
    //! The type of a suffix or type name (any case). Unknown short texts get a
    //! plain type of their own; texts with a dot or slash, and unknown texts of
    //! more than nine characters, give the null type.
    explicit FileType(const QString &text);
    explicit FileType(const FileTypeImpl *impl);

    //! As the text constructor, with a warning when the suffix alone cannot
    //! decide (content must).
    static FileType fromSuffix(const QString &suffix);
    static FileType fromFileName(const QString &path);
    static FileType fromUrl(const QUrl &url);
    static FileType fromFileInfo(const QFileInfo &info);
    //! By suffix, with the content deciding when the suffix is ambiguous or
    //! missing.
    static FileType fromFile(const QFileInfo &info);
    static FileType fromFile(const QString &path) { return fromFile(QFileInfo(path)); }
    //! By content alone.
    static FileType fromContent(const QFileInfo &info);

    static FileType null();
    static FileType aiff();
    static FileType avi();
    static FileType dv();
    static FileType kelmRawDir();
    static FileType mov();
    static FileType mpegPs();
    static FileType mpegRaw();
    static FileType mpegTs();
    static FileType mp4();
    static FileType mxf();
    static FileType mxfOpAtom();
    static FileType mxfOp1a();
    static FileType mxfOp1b();
    static FileType mxfOpSonyCustom();
    static FileType wav();
    static FileType wmv();
    static FileType flv();
    static FileType r3d();
    static FileType braw();
    static FileType bmp();
    static FileType jpeg();
    static FileType jpeg2000();
    static FileType png();
    static FileType tiff();
    static FileType dpx();
    static FileType cineon();
    static FileType dng();
    static FileType exr();
    static FileType arriRaw();
    static FileType qlmIndex();

    QString name() const { return m_impl->name(); }
    QStringList suffixes() const { return m_impl->suffixes(); }
    bool isAmbiguous() const { return m_impl->isAmbiguous(); }
    bool isNull() const { return m_impl->isNull(); }
    bool isMedia() const { return m_impl->isMedia(); }
    bool isImage() const { return m_impl->isImage(); }
    bool isRawImage() const { return m_impl->isRawImage(); }
    int headerSize() const { return m_impl->headerSize(); }
    const FileTypeImpl *impl() const { return m_impl; }

    bool operator==(const FileType &other) const { return name() == other.name(); }
    bool operator!=(const FileType &other) const { return !(*this == other); }

    //! Whether an MXF file's name marks it as audio only (the names editing
    //! systems give the tracks of a clip).
    static bool mxfNamePattern(const QFileInfo &info);
    //! Whether the file is media that stands for a clip of its own.
    static bool isAvidMxf(const QFileInfo &info);

private:
    const FileTypeImpl *m_impl;
};

//! The type itself unless it is ambiguous; else the type the file's leading
//! bytes show, or the null type.
FileType fileTypeFromContent(const FileType &type, const QFileInfo &info);

QDebug operator<<(QDebug debug, const FileType &type);

} // namespace Util
