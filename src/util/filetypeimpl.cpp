/*
 * Works out what type a file is from a name or suffix and, where that leaves several
 * possibilities, from its leading bytes. Names go through find() or lookup() into one shared
 * registry, which builtins() fills on first use and lookup() extends with unknown texts. resolve()
 * takes a type and the file's first bytes: an unambiguous type comes back unchanged, otherwise the
 * candidates from moreSpecificTypes() are asked in order and the first whose matches() accepts
 * wins. Reads of the registry call builtins() first and then take the mutex.
 */
#include "util/filetypeimpl.h"

#include <QDebug>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <cstring>

namespace Util {

namespace {

// Several keys may lead to one type, as jpeg and jpg do, while the list holds each registered type
// once.
struct Registry
{
    // Not recursive: code that holds it must not call find(), lookup() or allTypes().
    QMutex mutex;
    QHash<QString, const FileTypeImpl *> keys;
    QList<const FileTypeImpl *> types; // in registration order
};

// Types are never destroyed, and neither is the registry that holds them:
// FileType values may still be used while static objects are torn down.
Registry &registry()
{
    static Registry *instance = new Registry;
    return *instance;
}

// Leading-byte tests: a comparison that reaches past the bytes handed in fails.
bool bytesAt(const QByteArray &header, int offset, const char *expected, int length)
{
    // The length is passed explicitly because some patterns contain zero bytes, where a C string
    // comparison would stop.
    return offset >= 0 && header.size() >= offset + length
        && std::memcmp(header.constData() + offset, expected, size_t(length)) == 0;
}

int byteAt(const QByteArray &header, int offset)
{
    // The quint8 cast keeps bytes from 0x80 up positive: 0xff gives 255 and cannot be confused
    // with the -1 for an offset outside the header.
    return offset >= 0 && offset < header.size() ? quint8(header.at(offset)) : -1;
}

// The start of a header partition pack key.
const char mxfHeaderKey[] = "\x06\x0e\x2b\x34\x02\x05\x01\x01\x0d\x01\x02\x01\x01\x02";
// The key has 16 bytes; the last two are left out, so the partition's status does not matter.
// sizeof would give 15 here, counting the terminating zero.
constexpr int mxfHeaderKeySize = 14;
constexpr int mxfHeaderSize = 200;

// The offset of the operational-pattern label: the first universal label key
// prefix at or after start, within the header bytes the MXF tests look at.
int mxfLabelOffset(const QByteArray &header, int start)
{
    for (int i = start; i < mxfHeaderSize; ++i) {
        if (bytesAt(header, i, "\x06\x0e\x2b\x34", 4))
            return i;
    }
    return -1;
}

// Bytes 12 and 13 of the label are its item and package complexity.
bool mxfLabelIs(const QByteArray &header, int keyOffset, int itemComplexity, int packageComplexity)
{
    // A negative packageComplexity accepts any value in byte 13 of the label.
    if (!bytesAt(header, keyOffset, mxfHeaderKey, mxfHeaderKeySize))
        return false;
    // The search has to start behind the 16-byte key, which begins with the same four bytes and
    // would be found itself. With the key at 0 it starts at 16; for a label found at 84, bytes 96
    // and 97 are compared.
    const int i = mxfLabelOffset(header, keyOffset + 16);
    if (i < 0)
        return false;
    if (packageComplexity < 0)
        return i + 12 < mxfHeaderSize && byteAt(header, i + 12) == itemComplexity;
    return i + 13 < mxfHeaderSize && byteAt(header, i + 12) == itemComplexity
        && byteAt(header, i + 13) == packageComplexity;
}

} // namespace

// Publishes this object in the registry, which keeps the pointer for good, so types must be made
// with new and not on the stack. Locking here would deadlock under lookup().
FileTypeImpl::FileTypeImpl(const QString &name, const QStringList &extraSuffixes)
    : m_name(name)
{
    // Called while the built-in types are made, or by lookup() holding the registry mutex.
    Registry &reg = registry();
    // When the name is taken, the earlier type stays and this object remains unregistered, with an
    // empty suffix list.
    if (reg.keys.contains(name))
        return;
    reg.keys.insert(name, this);
    // Unlike the name, a suffix is not checked: insert() would take it away from a type that
    // already had it.
    for (const QString &suffix : extraSuffixes)
        reg.keys.insert(suffix, this);
    reg.types.append(this);
    m_suffixes = QStringList(name) + extraSuffixes;
}

FileTypeImpl::~FileTypeImpl() = default;

// The tests in this file other than the MXF ones look no further than the first 12 bytes. A type
// whose test reaches past 16 must override this.
int FileTypeImpl::headerSize() const
{
    return 16;
}

bool FileTypeImpl::isNull() const
{
    return false;
}

bool FileTypeImpl::isMedia() const
{
    return false;
}

bool FileTypeImpl::isImage() const
{
    return false;
}

bool FileTypeImpl::isRawImage() const
{
    return false;
}

bool FileTypeImpl::isAmbiguous() const
{
    return false;
}

// Reached when a subclass overrides isAmbiguous() without this method; the empty list makes
// resolve() return the null type.
QList<const FileTypeImpl *> FileTypeImpl::moreSpecificTypes() const
{
    qWarning() << "FileTypeImpl::moreSpecificTypes not overridden for ambiguous type";
    return {};
}

// A type without signatures that does not override this accepts nothing, so content cannot select
// it. That holds for the plain types lookup() adds.
bool FileTypeImpl::matches(const QByteArray &header) const
{
    for (const QByteArray &signature : m_signatures) {
        // Every header starts with an empty signature, so one would accept any file if it were not
        // skipped.
        if (!signature.isEmpty() && header.startsWith(signature))
            return true;
    }
    return false;
}

// The static is initialised once while other threads wait, which lets the constructors fill the
// registry without the mutex. No constructor called here may call builtins(), since that would
// re-enter the initialisation.
const FileTypeImpl::Builtins &FileTypeImpl::builtins()
{
    // The order is the registration order, which decides nothing today because
    // no key repeats, but keeps allTypes() stable.
    static const Builtins types = [] {
        // The pointers have no default value, so a field added to Builtins must also be assigned
        // below.
        Builtins b;
        b.null = new NullFileTypeImpl;
        b.aiff = new AiffFileTypeImpl;
        b.avi = new MediaFileTypeImpl(QStringLiteral("avi"));
        b.dv = new MediaFileTypeImpl(QStringLiteral("dv"), {QStringLiteral("dif")});
        b.kelmRawDir = new MediaFileTypeImpl(QStringLiteral("kelm-raw-dir"));
        b.mov = new MovFileTypeImpl;
        b.mpegPs = new Mp2PsFileTypeImpl;
        b.mpegRaw = new Mp2RawFileTypeImpl;
        b.mpegTs = new Mp2TsFileTypeImpl;
        b.mp3 = new MediaFileTypeImpl(QStringLiteral("mp3"));
        b.mp4 = new Mp4FileTypeImpl;
        b.mxf = new MxfFileTypeImpl;
        b.mxfOpAtom = new MxfOpatomFileTypeImpl;
        b.mxfOp1a = new MxfOp1aFileTypeImpl;
        b.mxfOp1b = new MxfOp1bFileTypeImpl;
        b.wav = new WavFileTypeImpl;
        b.wmv = new MediaFileTypeImpl(QStringLiteral("wmv"));
        b.flv = new MediaFileTypeImpl(QStringLiteral("flv"));
        b.vob = new MediaFileTypeImpl(QStringLiteral("vob"));
        b.r3d = new MediaFileTypeImpl(QStringLiteral("r3d"));
        // These types and snd have no field in Builtins; they are reached through the registry by
        // their suffix.
        for (const char *name : {"mpg", "mpeg", "m2v", "mpv", "m2t", "m2ts", "ts", "mts", "m4v"})
            new AmbiguousMpegFileTypeImpl(QLatin1String(name));
        new SndFileTypeImpl;
        b.bmp = new ImageFileTypeImpl(QStringLiteral("bmp"));
        b.gif = new ImageFileTypeImpl(QStringLiteral("gif"));
        b.jpeg = new JPEGImageFileTypeImpl;
        b.jpeg2000 = new ImageFileTypeImpl(QStringLiteral("jp2"), {QStringLiteral("j2k")});
        b.png = new ImageFileTypeImpl(QStringLiteral("png"), {}, {QByteArray("\x89PNG\r\n\x1a\n", 8)});
        // The explicit sizes keep the zero bytes: without one, the second signature would shrink
        // to "MM" and accept far more files. The two forms are the little-endian and big-endian
        // headers.
        b.tiff = new ImageFileTypeImpl(QStringLiteral("tiff"), {QStringLiteral("tif")},
                                       {QByteArray("II\x2a\x00", 4), QByteArray("MM\x00\x2a", 4)});
        b.dpx = new ImageFileTypeImpl(QStringLiteral("dpx"));
        b.cineon = new ImageFileTypeImpl(QStringLiteral("cin"));
        b.dng = new ImageFileTypeImpl(QStringLiteral("dng"));
        b.exr = new ImageFileTypeImpl(QStringLiteral("exr"));
        b.arriRaw = new ImageFileTypeImpl(QStringLiteral("ari"));
        b.psd = new ImageFileTypeImpl(QStringLiteral("psd"));
        b.svg = new ImageFileTypeImpl(QStringLiteral("svg"));
        b.ai = new ImageFileTypeImpl(QStringLiteral("ai"));
        b.pdf = new PdfFileTypeImpl;
        b.raw = new RawImageFileTypeImpl;
        b.dsStore = new DSStoreFileTypeImpl;
        b.qlmIndex = new QlmIndexFileTypeImpl;
        b.mxfOpSonyCustom = new MxfOpSonyCustomFileTypeImpl;
        b.braw = new MediaFileTypeImpl(QStringLiteral("braw"));
        return b;
    }();
    return types;
}

const FileTypeImpl *FileTypeImpl::find(const QString &text)
{
    return registered(text, false);
}

const FileTypeImpl *FileTypeImpl::lookup(const QString &text)
{
    return registered(text, true);
}

const FileTypeImpl *FileTypeImpl::registered(const QString &text, bool create)
{
    // Must come before the lock: the built-in types have to be registered before the search, or a
    // built-in suffix would be taken for an unknown one.
    builtins();
    // Keys are stored as the constructors receive them, so a built-in name or suffix must be
    // written in lower case to be found. "JPG" is searched as "jpg" and gives the jpeg type.
    const QString key = text.isNull() ? QString(QLatin1String("")) : text.toLower();
    Registry &reg = registry();
    QMutexLocker locker(&reg.mutex);
    if (const FileTypeImpl *type = reg.keys.value(key, nullptr))
        return type;
    // Still under the mutex, so two threads asking for the same unknown text get the same object.
    // The constructor registers it, and the registry then owns it.
    return create ? new FileTypeImpl(key, QStringList()) : nullptr;
}

// Returns a copy of the list, so callers walk it and run matches() without holding the mutex. The
// pointers stay valid because types are not destroyed.
QList<const FileTypeImpl *> FileTypeImpl::allTypes()
{
    builtins();
    Registry &reg = registry();
    QMutexLocker locker(&reg.mutex);
    QList<const FileTypeImpl *> result;
    for (const FileTypeImpl *type : qAsConst(reg.types)) {
        if (!type->isAmbiguous())
            result.append(type);
    }
    return result;
}

const FileTypeImpl *FileTypeImpl::resolve(const FileTypeImpl *type, const QByteArray &header)
{
    if (!type->isAmbiguous())
        return type;
    const QList<const FileTypeImpl *> candidates = type->moreSpecificTypes();
    for (const FileTypeImpl *candidate : candidates) {
        if (candidate->matches(header))
            return candidate;
    }
    // An ambiguous type is not a fallback for itself: if no candidate accepts the bytes, its own
    // properties, such as isMedia(), are lost with it.
    return builtins().null;
}

NullFileTypeImpl::NullFileTypeImpl()
    : FileTypeImpl(QString(QLatin1String("")), QStringList())
{
}

// Candidates come in registration order, so the earlier type wins if two accept the same bytes.
// Ambiguous types are left out of the list, this one included.
QList<const FileTypeImpl *> NullFileTypeImpl::moreSpecificTypes() const
{
    return allTypes();
}

MediaFileTypeImpl::MediaFileTypeImpl(const QString &name, const QStringList &extraSuffixes)
    : FileTypeImpl(name, extraSuffixes)
{
}

MxfFileTypeImpl::MxfFileTypeImpl()
    : MediaFileTypeImpl(QStringLiteral("mxf"))
{
}

// A header whose label fits none of these four patterns resolves to the null type, not back to
// mxf.
QList<const FileTypeImpl *> MxfFileTypeImpl::moreSpecificTypes() const
{
    const Builtins &b = builtins();
    return {b.mxfOpAtom, b.mxfOp1a, b.mxfOp1b, b.mxfOpSonyCustom};
}

bool MxfFileTypeImpl::matches(const QByteArray &header) const
{
    return bytesAt(header, 0, mxfHeaderKey, mxfHeaderKeySize);
}

MxfOpatomFileTypeImpl::MxfOpatomFileTypeImpl()
    : MediaFileTypeImpl(QStringLiteral("mxfopatom"))
{
}

bool MxfOpatomFileTypeImpl::matches(const QByteArray &header) const
{
    // Only the item complexity counts here; the package complexity may be anything.
    return mxfLabelIs(header, 0, 0x10, -1);
}

MxfOp1aFileTypeImpl::MxfOp1aFileTypeImpl()
    : MediaFileTypeImpl(QStringLiteral("mxfop1a"))
{
}

bool MxfOp1aFileTypeImpl::matches(const QByteArray &header) const
{
    return mxfLabelIs(header, 0, 0x01, 0x01);
}

MxfOp1bFileTypeImpl::MxfOp1bFileTypeImpl()
    : MediaFileTypeImpl(QStringLiteral("mxfop1b"))
{
}

bool MxfOp1bFileTypeImpl::matches(const QByteArray &header) const
{
    return mxfLabelIs(header, 0, 0x01, 0x02);
}

MxfOpSonyCustomFileTypeImpl::MxfOpSonyCustomFileTypeImpl()
    : MediaFileTypeImpl(QStringLiteral("mxfopsonycustom"))
{
}

bool MxfOpSonyCustomFileTypeImpl::matches(const QByteArray &header) const
{
    // These files carry eight bytes of run-in before the header partition.
    return bytesAt(header, 0, "\0\0\0\0\0\0\0\0", 8) && mxfLabelIs(header, 8, 0x40, 0x01);
}

Mp2PsFileTypeImpl::Mp2PsFileTypeImpl()
    : MediaFileTypeImpl(QStringLiteral("mp2ps"))
{
}

bool Mp2PsFileTypeImpl::matches(const QByteArray &header) const
{
    return bytesAt(header, 0, "\x00\x00\x01\xba", 4);
}

Mp2TsFileTypeImpl::Mp2TsFileTypeImpl()
    : MediaFileTypeImpl(QStringLiteral("mp2ts"))
{
}

bool Mp2TsFileTypeImpl::matches(const QByteArray &header) const
{
    // Plain transport packets, or packets with a 4-byte time code prefix.
    return byteAt(header, 0) == 0x47 || byteAt(header, 4) == 0x47;
}

Mp2RawFileTypeImpl::Mp2RawFileTypeImpl()
    : MediaFileTypeImpl(QStringLiteral("mp2raw"))
{
}

bool Mp2RawFileTypeImpl::matches(const QByteArray &header) const
{
    return bytesAt(header, 0, "\x00\x00\x01\xb3", 4);
}

WavFileTypeImpl::WavFileTypeImpl()
    : MediaFileTypeImpl(QStringLiteral("wav"), {QStringLiteral("bwf")})
{
}

bool WavFileTypeImpl::matches(const QByteArray &header) const
{
    // Bytes 4 to 7 hold the chunk size, which differs from file to file and is therefore not
    // compared. AIFF below has the same layout.
    return bytesAt(header, 0, "RIFF", 4) && bytesAt(header, 8, "WAVE", 4);
}

AiffFileTypeImpl::AiffFileTypeImpl()
    : MediaFileTypeImpl(QStringLiteral("aiff"), {QStringLiteral("aif"), QStringLiteral("afc"), QStringLiteral("aifc")})
{
}

bool AiffFileTypeImpl::matches(const QByteArray &header) const
{
    return bytesAt(header, 0, "FORM", 4) && (bytesAt(header, 8, "AIFF", 4) || bytesAt(header, 8, "AIFC", 4));
}

MovFileTypeImpl::MovFileTypeImpl()
    : MediaFileTypeImpl(QStringLiteral("mov"))
{
}

bool MovFileTypeImpl::matches(const QByteArray &header) const
{
    // The first four bytes are the size of the first atom, so its type starts at 4. A file may
    // open with moov directly, without a ftyp atom.
    return bytesAt(header, 4, "ftypqt", 6) || bytesAt(header, 4, "moov", 4);
}

Mp4FileTypeImpl::Mp4FileTypeImpl()
    : MediaFileTypeImpl(QStringLiteral("mp4"), {QStringLiteral("m4a"), QStringLiteral("m4av")})
{
}

bool Mp4FileTypeImpl::matches(const QByteArray &header) const
{
    // The M4A and M4V brands are compared without their fourth character.
    return bytesAt(header, 4, "ftypmp42", 8) || bytesAt(header, 4, "ftypM4A", 7) || bytesAt(header, 4, "ftypM4V", 7);
}

AmbiguousMpegFileTypeImpl::AmbiguousMpegFileTypeImpl(const QString &name)
    : FileTypeImpl(name, QStringList())
{
}

// The order sets the precedence. A .m4v file starting with 00 00 00 20 and ftypM4V fails the
// transport, program and raw stream tests and ends as mp4.
QList<const FileTypeImpl *> AmbiguousMpegFileTypeImpl::moreSpecificTypes() const
{
    const Builtins &b = builtins();
    return {b.mpegTs, b.mpegPs, b.mpegRaw, b.mp3, b.mp4, b.mov};
}

SndFileTypeImpl::SndFileTypeImpl()
    : FileTypeImpl(QStringLiteral("snd"), QStringList())
{
}

QList<const FileTypeImpl *> SndFileTypeImpl::moreSpecificTypes() const
{
    const Builtins &b = builtins();
    return {b.aiff, b.wav};
}

ImageFileTypeImpl::ImageFileTypeImpl(const QString &name, const QStringList &extraSuffixes,
                                     const QList<QByteArray> &signatures)
    : FileTypeImpl(name, extraSuffixes)
{
    // The base constructor has already registered this object. The signatures may follow because
    // builtins() is still initialising and no other thread can reach the type yet.
    m_signatures = signatures;
}

JPEGImageFileTypeImpl::JPEGImageFileTypeImpl()
    : ImageFileTypeImpl(QStringLiteral("jpeg"), {QStringLiteral("jpg")})
{
}

bool JPEGImageFileTypeImpl::matches(const QByteArray &header) const
{
    // Three openings are accepted: a quantisation table right after the start marker, a JFIF
    // segment of major version 1, or an Exif segment. Bytes 4 and 5 of the latter two are the
    // segment length and are skipped.
    if (bytesAt(header, 0, "\xff\xd8\xff\xdb", 4))
        return true;
    if (bytesAt(header, 0, "\xff\xd8\xff\xe0", 4) && bytesAt(header, 6, "JFIF\x00\x01", 6))
        return true;
    return bytesAt(header, 0, "\xff\xd8\xff\xe1", 4) && bytesAt(header, 6, "Exif\x00\x00", 6);
}

// All these camera suffixes share one type whose name is raw, so FileType values made from cr2 and
// nef compare equal.
RawImageFileTypeImpl::RawImageFileTypeImpl()
    : ImageFileTypeImpl(QStringLiteral("raw"),
                        {QStringLiteral("cr2"), QStringLiteral("raf"), QStringLiteral("dcr"), QStringLiteral("x3f"),
                         QStringLiteral("arw"), QStringLiteral("crw"), QStringLiteral("nef")})
{
}

PdfFileTypeImpl::PdfFileTypeImpl()
    : FileTypeImpl(QStringLiteral("pdf"), QStringList())
{
}

// No list written out above names this type; content finds it through the null type's candidates,
// as it does the two types below.
bool PdfFileTypeImpl::matches(const QByteArray &header) const
{
    return bytesAt(header, 0, "%PDF", 4);
}

DSStoreFileTypeImpl::DSStoreFileTypeImpl()
    : FileTypeImpl(QStringLiteral("dsstore"), QStringList())
{
}

bool DSStoreFileTypeImpl::matches(const QByteArray &header) const
{
    return bytesAt(header, 4, "Bud1", 4);
}

QlmIndexFileTypeImpl::QlmIndexFileTypeImpl()
    : FileTypeImpl(QStringLiteral("qlmindex"), QStringList())
{
}

bool QlmIndexFileTypeImpl::matches(const QByteArray &header) const
{
    return bytesAt(header, 0, "QLIX", 4);
}

} // namespace Util
