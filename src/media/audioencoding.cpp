/*
 * Keeps the table of known audio encodings and finds them by id, internal name or PCM layout. The
 * named factories read the static rows directly, while the searches run over a map filled from the
 * same rows on first use. A search must match exactly one entry; otherwise it warns and gives the
 * null encoding. Labels and sample layouts are worked out from the family and the id numbers, and
 * streams carry just the internal name, so reading one is again a search.
 */
#include "media/audioencoding.h"

#include <QDataStream>
#include <QDebug>
#include <QMap>
#include <QMutex>
#include <QMutexLocker>

#include <functional>

namespace {

// Holds plain values and a literal name, so the table needs no constructors to run before it can
// be read.
struct Row
{
    int id;
    AudioEncoding::Family family;
    int bits;
    const char *name;
};

using F = AudioEncoding;
// Ids and names must stay unique: a repeated id would replace a map entry, and a repeated name
// would make its lookup ambiguous. Names are also what streams store, so renaming a row stops
// older data from resolving. audioPacking, displayName and familyName test ids by number, so a new
// row may need a case there too.
const Row rows[] = {
    {1, F::FamilyUnknown, 0, "unknown"},     {100, F::FamilyPcm, 8, "pcm8s"},
    {101, F::FamilyPcm, 8, "pcm8u"},         {200, F::FamilyPcm, 16, "pcm16le"},
    {250, F::FamilyPcm, 16, "pcm16be"},      {300, F::FamilyPcm, 24, "pcm24le"},
    {301, F::FamilyPcm, 24, "pcm24in32le"},  {350, F::FamilyPcm, 24, "pcm24be"},
    {351, F::FamilyPcm, 24, "pcm24in32be"},  {400, F::FamilyPcm, 32, "pcm32le"},
    {450, F::FamilyPcm, 32, "pcm32be"},      {500, F::FamilyPcm, 64, "pcm64le"},
    {550, F::FamilyPcm, 64, "pcm64be"},      {600, F::FamilyPcm, 16, "pcmf16le"},
    {601, F::FamilyPcm, 24, "pcmf24le"},     {602, F::FamilyPcm, 32, "pcmf32le"},
    {603, F::FamilyPcm, 64, "pcmf64le"},     {650, F::FamilyPcm, 32, "pcmf32be"},
    {700, F::FamilyALaw, 8, "alaw"},         {800, F::FamilyMuLaw, 8, "mulaw"},
    {900, F::FamilyAes3, 16, "aes316"},      {901, F::FamilyAes3, 20, "aes320"},
    {902, F::FamilyAes3, 24, "aes324"},      {1000, F::FamilyMpeg, 16, "mp1"},
    {1001, F::FamilyMpeg, 16, "mp2"},        {1002, F::FamilyMpeg, 16, "mp3"},
    {1100, F::FamilyWma, 16, "wma"},         {1200, F::FamilyAac, 16, "aac"},
    {1300, F::FamilyNdi, 32, "ndiFloat"},    {1400, F::FamilyAc3, 16, "ac3"},
    {1401, F::FamilyAc3, 16, "eac3"},
};

AudioEncoding fromRow(int id)
{
    // Scans the rows without touching the map or its lock. An id with no row gives the null
    // encoding.
    for (const Row &row : rows) {
        if (row.id == id)
            return AudioEncoding(row.id, row.family, row.bits, QString::fromLatin1(row.name));
    }
    return AudioEncoding();
}

QMutex registryMutex;
QMap<int, AudioEncoding> registry;

const QMap<int, AudioEncoding> &builtRegistry()
{
    // The lock covers the filling only, and callers read the returned reference after it is
    // released. That holds because the map is not changed once filled; code that altered it later
    // would have to guard the readers as well.
    QMutexLocker lock(&registryMutex);
    if (registry.isEmpty()) {
        for (const Row &row : rows)
            registry.insert(row.id, fromRow(row.id));
    }
    return registry;
}

//! The one entry that matches, or the null encoding with the operation's warning.
AudioEncoding findOne(const char *operation, const std::function<bool(const AudioEncoding &)> &matches,
                      const std::function<void(QDebug &)> &describe)
{
    // All matches are gathered instead of stopping at the first, so that an ambiguous search is
    // told apart from a unique one and refused.
    QList<AudioEncoding> found;
    for (const AudioEncoding &encoding : builtRegistry()) {
        if (matches(encoding))
            found << encoding;
    }
    if (found.size() == 1)
        return found.first();
    // Kept in a variable so that describe can add the searched value to the same message, which is
    // put out when the object is destroyed on return. The text is streamed as a char pointer
    // because QDebug would put a QString in quotes.
    QDebug warning = qWarning();
    warning << (QString::fromLatin1("AudioEncoding::") + QLatin1String(operation)
                + QLatin1String(found.isEmpty() ? ": can't find" : ": multiple entries for"))
                   .toUtf8()
                   .constData();
    describe(warning);
    return AudioEncoding();
}

bool isOneOf(int id, std::initializer_list<int> ids)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

const QString muLaw = QString(QChar(0x03bc)) + QLatin1String("-law");

} // namespace

// Each use defines one factory that looks its row up at run time, so a wrong id compiles and
// yields the null encoding. Rows 301, 351 and 1300 have no factory and are reached through the
// searches or all().
#define KELM_AUDIO_FACTORY(name, id) \
    AudioEncoding AudioEncoding::name() { return fromRow(id); }
KELM_AUDIO_FACTORY(unknown, 1)
KELM_AUDIO_FACTORY(pcm8s, 100)
KELM_AUDIO_FACTORY(pcm8u, 101)
KELM_AUDIO_FACTORY(pcm16le, 200)
KELM_AUDIO_FACTORY(pcm16be, 250)
KELM_AUDIO_FACTORY(pcm24le, 300)
KELM_AUDIO_FACTORY(pcm24be, 350)
KELM_AUDIO_FACTORY(pcm32le, 400)
KELM_AUDIO_FACTORY(pcm32be, 450)
KELM_AUDIO_FACTORY(pcm64le, 500)
KELM_AUDIO_FACTORY(pcm64be, 550)
KELM_AUDIO_FACTORY(pcmf16le, 600)
KELM_AUDIO_FACTORY(pcmf24le, 601)
KELM_AUDIO_FACTORY(pcmf32le, 602)
KELM_AUDIO_FACTORY(pcmf64le, 603)
KELM_AUDIO_FACTORY(pcmf32be, 650)
KELM_AUDIO_FACTORY(alaw, 700)
KELM_AUDIO_FACTORY(mulaw, 800)
KELM_AUDIO_FACTORY(aes316, 900)
KELM_AUDIO_FACTORY(aes320, 901)
KELM_AUDIO_FACTORY(aes324, 902)
KELM_AUDIO_FACTORY(mp1, 1000)
KELM_AUDIO_FACTORY(mp2, 1001)
KELM_AUDIO_FACTORY(mp3, 1002)
KELM_AUDIO_FACTORY(wma, 1100)
KELM_AUDIO_FACTORY(aac, 1200)
KELM_AUDIO_FACTORY(ac3, 1400)
KELM_AUDIO_FACTORY(eac3, 1401)
#undef KELM_AUDIO_FACTORY

AudioEncoding AudioEncoding::aes3302m(int bits)
{
    // Equality compares ids alone, so two of these with different depths are equal; compare bits()
    // to tell them apart. With no row for 903, fromInternalName does not find the name.
    return AudioEncoding(903, FamilyAes3, bits, QStringLiteral("aes3302m%1").arg(bits));
}

AudioEncoding AudioEncoding::fromInternalName(const QString &name)
{
    // The comparison is exact and case-sensitive: "pcm16le" is found, "PCM16LE" is not.
    return findOne(
        "fromInternalName", [&name](const AudioEncoding &e) { return e.internalName() == name; },
        [&name](QDebug &d) { d << name; });
}

AudioEncoding AudioEncoding::fromAudioPacking(const Media::AudioPacking &packing)
{
    // The family test is needed because audioPacking gives the same default packing for every
    // non-PCM encoding, and those would all match a default packing.
    return findOne(
        "fromAudioPacking",
        [&packing](const AudioEncoding &e) { return e.family() == FamilyPcm && e.audioPacking() == packing; },
        [&packing](QDebug &d) { d << packing; });
}

QList<AudioEncoding> AudioEncoding::all()
{
    return builtRegistry().values();
}

Media::AudioPacking AudioEncoding::audioPacking() const
{
    if (m_family != FamilyPcm)
        return Media::AudioPacking();
    // Eight-bit PCM has no byte order, so the order tells the two apart the
    // way the file formats do: big-endian AIFF stores signed bytes,
    // little-endian WAV unsigned ones.
    const bool bigEndian = isOneOf(m_id, {100, 250, 350, 351, 450, 550, 650});
    // Ids 301 and 351 carry 24 bits in a 32-bit container; for the others the container is as wide
    // as the sample.
    const int container = isOneOf(m_id, {301, 351}) ? 32 : m_bits;
    const bool isFloat = (m_id >= 600 && m_id <= 603) || m_id == 650;
    // Id 351 gives 24 bits, big-endian, container 32, integer; id 602 gives 32 bits,
    // little-endian, container 32, float. The four values together differ for every PCM row, which
    // fromAudioPacking needs to find a single match.
    return Media::AudioPacking(m_bits, bigEndian ? 1 : 0, container, isFloat ? 1 : 0);
}

QString AudioEncoding::displayName() const
{
    switch (m_family) {
    // A default-constructed encoding does not come here: its family is FamilyUnknown, so it shows
    // as "Unknown".
    case FamilyNull:
        return QStringLiteral("Null");
    case FamilyPcm: {
        // Stays in use for a PCM encoding whose id none of the branches names. The bit depth fills
        // %1, so id 301 reads "PCM 24/32 bit little-endian".
        const char *text = "PCM %1 bit unknown";
        if (m_id == 100)
            return QStringLiteral("PCM 8 bit signed");
        if (m_id == 101)
            return QStringLiteral("PCM 8 bit unsigned");
        if (isOneOf(m_id, {200, 300, 400, 500}))
            text = "PCM %1 bit little-endian";
        else if (isOneOf(m_id, {250, 350, 450, 550}))
            text = "PCM %1 bit big-endian";
        else if (m_id == 301)
            text = "PCM %1/32 bit little-endian";
        else if (m_id == 351)
            text = "PCM %1/32 bit big-endian";
        else if (m_id >= 600 && m_id <= 603)
            text = "PCM %1 bit float little-endian";
        else if (m_id == 650)
            text = "PCM %1 bit float big-endian";
        return QString::fromLatin1(text).arg(m_bits);
    }
    case FamilyALaw:
        return QStringLiteral("A-law");
    case FamilyMuLaw:
        return muLaw;
    case FamilyAes3:
        switch (m_id) {
        case 900:
            return QStringLiteral("AES3 16-bit eight-channel");
        case 901:
            return QStringLiteral("AES3 20-bit eight-channel");
        case 902:
            return QStringLiteral("AES3 24-bit eight-channel");
        // Encodings from aes3302m, with id 903, land here whatever their depth.
        default:
            return QStringLiteral("AES3 other");
        }
    case FamilyMpeg:
        switch (m_id) {
        case 1000:
            return QStringLiteral("MPEG layer 1");
        case 1001:
            return QStringLiteral("MPEG layer 2");
        case 1002:
            return QStringLiteral("MP3");
        default:
            return QStringLiteral("MPEG unknown");
        }
    case FamilyWma:
        return QStringLiteral("WMA");
    case FamilyAac:
        return QStringLiteral("AAC");
    case FamilyNdi:
        return QStringLiteral("NDI float");
    case FamilyAc3:
        return m_id == 1400 ? QStringLiteral("AC3") : m_id == 1401 ? QStringLiteral("EAC3") : QStringLiteral("AC3 unknown");
    default:
        return QStringLiteral("Unknown");
    }
}

QString AudioEncoding::familyName() const
{
    // Not one name per family: MPEG and AC3 encodings are told apart by id, so 1001 gives "MP2"
    // and 1401 "EAC3". Code that groups by family should compare family() instead.
    switch (m_family) {
    case FamilyPcm:
        return QStringLiteral("PCM");
    case FamilyALaw:
        return QStringLiteral("A-law");
    case FamilyMuLaw:
        return muLaw;
    case FamilyAes3:
        return QStringLiteral("AES");
    case FamilyMpeg:
        return m_id == 1000 ? QStringLiteral("MP1")
            : m_id == 1001  ? QStringLiteral("MP2")
            : m_id == 1002  ? QStringLiteral("MP3")
                            : QStringLiteral("MP?");
    case FamilyWma:
        return QStringLiteral("WMA");
    case FamilyAac:
        return QStringLiteral("AAC");
    case FamilyNdi:
        return QStringLiteral("NDI");
    case FamilyAc3:
        return m_id == 1400 ? QStringLiteral("AC3") : m_id == 1401 ? QStringLiteral("EAC3") : QStringLiteral("AC3?");
    default:
        return QStringLiteral("Unknown");
    }
}

QDataStream &operator<<(QDataStream &stream, const AudioEncoding &encoding)
{
    return stream << encoding.internalName();
}

QDataStream &operator>>(QDataStream &stream, AudioEncoding &encoding)
{
    QString name;
    stream >> name;
    // An unknown name leaves the stream's status alone and yields the null encoding with a
    // warning, so readers check isNull.
    encoding = AudioEncoding::fromInternalName(name);
    return stream;
}

QDebug operator<<(QDebug debug, const AudioEncoding &encoding)
{
    // Puts the caller's quoting setting back on return; without it, noquote would also apply to
    // whatever is streamed next.
    QDebugStateSaver saver(debug);
    debug.noquote() << encoding.internalName();
    return debug;
}
