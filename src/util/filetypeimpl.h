#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace Util {

//! One registered file type: its names and suffixes, its properties and the
//! test of a file's leading bytes. Types live in a process-wide registry and are
//! never destroyed; the constructor registers the type.
class FileTypeImpl
{
public:
    FileTypeImpl(const QString &name, const QStringList &extraSuffixes);
    virtual ~FileTypeImpl();

    FileTypeImpl(const FileTypeImpl &) = delete;
    FileTypeImpl &operator=(const FileTypeImpl &) = delete;

    //! How many leading bytes of a file matches() needs.
    virtual int headerSize() const;
    virtual bool isNull() const;
    virtual bool isMedia() const;
    virtual bool isImage() const;
    virtual bool isRawImage() const;
    //! Whether the content decides between moreSpecificTypes().
    virtual bool isAmbiguous() const;
    virtual QList<const FileTypeImpl *> moreSpecificTypes() const;
    //! Whether the leading bytes are of this type; a pure function of the bytes.
    virtual bool matches(const QByteArray &header) const;

    QString name() const { return m_name; }
    //! The name first, then the extra suffixes.
    QStringList suffixes() const { return m_suffixes; }
    QList<QByteArray> signatures() const { return m_signatures; }

    //! The registered type of a name or suffix; an unknown text gets a plain
    //! type of its own, registered so that the next lookup finds it.
    static const FileTypeImpl *lookup(const QString &text);
    //! The registered type of a name or suffix, or null; never registers.
    static const FileTypeImpl *find(const QString &text);
    //! Every registered type that is not ambiguous.
    static QList<const FileTypeImpl *> allTypes();
    //! type itself when it is not ambiguous; else the first of its more
    //! specific types that accepts the bytes, or the null type.
    static const FileTypeImpl *resolve(const FileTypeImpl *type, const QByteArray &header);

    //! The built-in types, made on first use.
    struct Builtins
    {
        const FileTypeImpl *null, *aiff, *avi, *dv, *kelmRawDir, *mov, *mpegPs, *mpegRaw, *mpegTs, *mp3, *mp4, *mxf,
            *mxfOpAtom, *mxfOp1a, *mxfOp1b, *wav, *wmv, *flv, *vob, *r3d, *bmp, *gif, *jpeg, *jpeg2000, *png, *tiff,
            *dpx, *cineon, *dng, *exr, *arriRaw, *psd, *svg, *ai, *pdf, *raw, *dsStore, *qlmIndex, *mxfOpSonyCustom,
            *braw;
    };
    static const Builtins &builtins();

protected:
    QList<QByteArray> m_signatures;

private:
    static const FileTypeImpl *registered(const QString &text, bool create);

    QString m_name;
    QStringList m_suffixes;
};

class NullFileTypeImpl : public FileTypeImpl
{
public:
    NullFileTypeImpl();
    bool isNull() const override { return true; }
    bool isAmbiguous() const override { return true; }
    QList<const FileTypeImpl *> moreSpecificTypes() const override;
};

class MediaFileTypeImpl : public FileTypeImpl
{
public:
    MediaFileTypeImpl(const QString &name, const QStringList &extraSuffixes = QStringList());
    bool isMedia() const override { return true; }
};

class MxfFileTypeImpl : public MediaFileTypeImpl
{
public:
    MxfFileTypeImpl();
    int headerSize() const override { return 200; }
    bool isAmbiguous() const override { return true; }
    QList<const FileTypeImpl *> moreSpecificTypes() const override;
    bool matches(const QByteArray &header) const override;
};

class MxfOpatomFileTypeImpl : public MediaFileTypeImpl
{
public:
    MxfOpatomFileTypeImpl();
    int headerSize() const override { return 200; }
    bool matches(const QByteArray &header) const override;
};

class MxfOp1aFileTypeImpl : public MediaFileTypeImpl
{
public:
    MxfOp1aFileTypeImpl();
    int headerSize() const override { return 200; }
    bool matches(const QByteArray &header) const override;
};

class MxfOp1bFileTypeImpl : public MediaFileTypeImpl
{
public:
    MxfOp1bFileTypeImpl();
    int headerSize() const override { return 200; }
    bool matches(const QByteArray &header) const override;
};

class MxfOpSonyCustomFileTypeImpl : public MediaFileTypeImpl
{
public:
    MxfOpSonyCustomFileTypeImpl();
    int headerSize() const override { return 200; }
    bool matches(const QByteArray &header) const override;
};

class Mp2PsFileTypeImpl : public MediaFileTypeImpl
{
public:
    Mp2PsFileTypeImpl();
    bool matches(const QByteArray &header) const override;
};

class Mp2TsFileTypeImpl : public MediaFileTypeImpl
{
public:
    Mp2TsFileTypeImpl();
    bool matches(const QByteArray &header) const override;
};

class Mp2RawFileTypeImpl : public MediaFileTypeImpl
{
public:
    Mp2RawFileTypeImpl();
    bool matches(const QByteArray &header) const override;
};

class WavFileTypeImpl : public MediaFileTypeImpl
{
public:
    WavFileTypeImpl();
    bool matches(const QByteArray &header) const override;
};

class AiffFileTypeImpl : public MediaFileTypeImpl
{
public:
    AiffFileTypeImpl();
    bool matches(const QByteArray &header) const override;
};

class MovFileTypeImpl : public MediaFileTypeImpl
{
public:
    MovFileTypeImpl();
    bool matches(const QByteArray &header) const override;
};

class Mp4FileTypeImpl : public MediaFileTypeImpl
{
public:
    Mp4FileTypeImpl();
    bool matches(const QByteArray &header) const override;
};

class AmbiguousMpegFileTypeImpl : public FileTypeImpl
{
public:
    explicit AmbiguousMpegFileTypeImpl(const QString &name);
    bool isMedia() const override { return true; }
    bool isAmbiguous() const override { return true; }
    QList<const FileTypeImpl *> moreSpecificTypes() const override;
};

class SndFileTypeImpl : public FileTypeImpl
{
public:
    SndFileTypeImpl();
    bool isMedia() const override { return true; }
    bool isAmbiguous() const override { return true; }
    QList<const FileTypeImpl *> moreSpecificTypes() const override;
};

class ImageFileTypeImpl : public FileTypeImpl
{
public:
    ImageFileTypeImpl(const QString &name, const QStringList &extraSuffixes = QStringList(),
                      const QList<QByteArray> &signatures = QList<QByteArray>());
    bool isImage() const override { return true; }
};

class JPEGImageFileTypeImpl : public ImageFileTypeImpl
{
public:
    JPEGImageFileTypeImpl();
    bool matches(const QByteArray &header) const override;
};

class RawImageFileTypeImpl : public ImageFileTypeImpl
{
public:
    RawImageFileTypeImpl();
    bool isRawImage() const override { return true; }
};

class PdfFileTypeImpl : public FileTypeImpl
{
public:
    PdfFileTypeImpl();
    bool matches(const QByteArray &header) const override;
};

class DSStoreFileTypeImpl : public FileTypeImpl
{
public:
    DSStoreFileTypeImpl();
    bool matches(const QByteArray &header) const override;
};

class QlmIndexFileTypeImpl : public FileTypeImpl
{
public:
    QlmIndexFileTypeImpl();
    bool matches(const QByteArray &header) const override;
};

} // namespace Util
