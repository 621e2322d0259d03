/*
 * Keeps the process-wide lookup tables for encodings and family names and streams encodings by id.
 * The first lookup builds its map under a mutex, taking the registered rows from the catalogue;
 * the maps are read after the lock is released. Writing stores id and geometry, and reading
 * resolves the id here and then checks the geometry or fills it in.
 */
#include "media/encoding.h"
#include "media/encodingcatalogue_p.h"

#include <QDataStream>
#include <QDebug>
#include <QMap>
#include <QMutex>
#include <QMutexLocker>

namespace Media {

namespace {

const int registeredEncoding = qRegisterMetaType<Encoding>("Media::Encoding");

// One mutex guards the one-time build of both maps; afterwards they are only read.
QMutex registryMutex;
QMap<qint32, Encoding> encodings;
QMap<Encoding::Family, QString> familyNameMap;

void registerEncoding(const Encoding &encoding)
{
    // insert replaces an entry with the same id, so ids have to be unique in the catalogue.
    encodings.insert(encoding.id(), encoding);
}

void buildRegistry()
{
    // The null encoding under id 0 makes fromId(0) a regular hit; all() therefore lists it too.
    registerEncoding(Encoding());
    for (const Encodings::CatalogueEntry &entry : Encodings::catalogue()) {
        if (entry.registered)
            registerEncoding(entry.encoding);
    }
}

// Runs with registryMutex held, like buildRegistry. The mutex is not recursive, so neither may
// call the locking helpers below.
void buildFamilyNames()
{
    struct Row { Encoding::Family family; const char *name; };
    static const Row rows[] = {
        {0, "Null"},          {1, "Unknown"},        {2, "Avid Uncompressed"},
        {3, "Avid Packed Codec"}, {4, "Avid 1:1x"},  {5, "QuickTime Uncompressed"},
        {6, "AJA Uncompressed"}, {9, "JFIF"},        {10, "DV"},
        {11, "IMX"},          {12, "DNxHD"},         {13, "Mpeg1"},
        {14, "XDCAM"},        {15, "AVC-Intra"},     {16, "XAVC"},
        {17, "ProRes"},       {18, "Mpeg4"},         {19, "H.264"},
        {20, "RLE"},          {21, "WMV"},           {24, "Mjpg"},
        {25, "SVQ3"},         {26, "MiscAvCodec"},   {27, "GoPro CineForm Codec"},
        {28, "R3D"},          {29, "Avid Proxy"},    {30, "DNxHR"},
        {31, "Cineon"},       {32, "Digital Picture Exchange (DPX)"}, {33, "Digital Negative (DNG)"},
        {34, "OpenEXR"},      {35, "ArriRaw"},       {36, "BMP"},
        {37, "PNG"},          {38, "JPEG"},          {39, "JPEG 2000"},
        {40, "TIFF"},         {41, "Targa"},         {45, "DNxHDx"},
        {46, "Blackmagic RAW"}, {47, "HEVC"},        {49, "Uncompressed RGB16"},
        {50, "Newtek SpeedHQ"},
    };
    for (const Row &row : rows)
        familyNameMap.insert(row.family, QString::fromLatin1(row.name));
}

const QMap<qint32, Encoding> &builtEncodings()
{
    QMutexLocker lock(&registryMutex);
    if (encodings.isEmpty())
        buildRegistry();
    return encodings;
}

const QMap<Encoding::Family, QString> &builtFamilyNames()
{
    QMutexLocker lock(&registryMutex);
    if (familyNameMap.isEmpty())
        buildFamilyNames();
    return familyNameMap;
}

} // namespace

Encoding Encoding::fromId(qint32 id)
{
    return builtEncodings().value(id);
}

QList<Encoding> Encoding::all()
{
    return builtEncodings().values();
}

QStringList Encoding::familyNames()
{
    {
        QMutexLocker lock(&registryMutex);
        if (encodings.isEmpty())
            buildRegistry();
        if (familyNameMap.isEmpty())
            buildFamilyNames();
    }
    QStringList names = familyNameMap.values();
    // values() comes in family-number order, so the names are sorted afterwards.
    names.sort(Qt::CaseSensitive);
    return names;
}

QString Encoding::familyName(Family family)
{
    return builtFamilyNames().value(family);
}

QDataStream &operator<<(QDataStream &stream, const Encoding &encoding)
{
    return stream << qint32(encoding.id()) << encoding.geometry();
}

QDataStream &operator>>(QDataStream &stream, Encoding &encoding)
{
    qint32 id = 0;
    FrameGeometry geometry;
    stream >> id >> geometry;
    // A short or corrupt read leaves a null encoding instead of half-read values.
    if (stream.status() != QDataStream::Ok) {
        encoding = Encoding();
        return stream;
    }
    encoding = Encoding::fromId(id);
    if (encoding.isNull()) {
        // Id 0 is what a null encoding writes, so reading it back is no error.
        if (id != 0)
            qWarning() << "unknown encoding from stream";
        return stream;
    }
    if (encoding.geometry().isNull() || encoding.pixelPacking() == PackingInvalid) {
        // An entry without a raster, such as ProRes, takes the one from the stream.
        encoding.setGeometry(geometry, false);
        return stream;
    }
    // A fixed raster has to match: id 901 written with 1440 x 1080 reads back as null, since its
    // entry is 1920 x 1080.
    if (geometry != encoding.geometry()) {
        qWarning() << "unexpected encoding geometry from stream" << encoding.displayName();
        encoding = Encoding();
    }
    return stream;
}

} // namespace Media
