/*
 * Gets an H.264 decoder its SPS and PPS when the packets may not carry them. Initialisation
 * searches the start of incoming packets and, once the search limit is passed, falls back on a
 * stock header picked by encoding and frame rate. Whichever header is found stays in m_header,
 * while m_headerFed tells whether the decoder has it since the last reset. A reset clears just
 * that flag, so the next decode feeds the header before its packet.
 */
#include "media/reader/codec/avcintradecoder.h"

#include "media/encodings.h"
#include "media/reader/codec/avcodecstream.h"
#include "media/frameancpacket.h"

#include <QDebug>
#include <QFile>

// Q_INIT_RESOURCE declares a function of its own and so cannot be used inside a namespace; that is
// why this helper stands outside Media.
static void registerAvcIntraHeaders()
{
    Q_INIT_RESOURCE(avcintraheaders);
}

namespace Media {

namespace {

struct PrefixRow
{
    Encoding encoding;
    const char *prefix;
};

// Encodings may share a prefix, and so a stock header: the two xavclong50 rows use the same
// resources as avc50. The table is built on first use, not during static initialisation.
const QVector<PrefixRow> &prefixTable()
{
    static const QVector<PrefixRow> rows{
        {Encodings::avc50_1080i(), "50-1080i"},       {Encodings::avc50_1080p(), "50-1080p"},
        {Encodings::xavclong50_1080i(), "50-1080i"},  {Encodings::xavclong50_1080p(), "50-1080p"},
        {Encodings::avc50_720p(), "50-720p"},         {Encodings::avc100_1080i(), "100-1080i"},
        {Encodings::avc100_1080p(), "100-1080p"},     {Encodings::avc100_720p(), "100-720p"},
        {Encodings::avc_high(), "xavc"},              {Encodings::avc_long_high(), "xavc"},
        {Encodings::avc_high_444(), "avci444"},
    };
    return rows;
}

Mem::Section sectionOf(const QByteArray &bytes, Mem::BlockPtr &keeper)
{
    keeper = Mem::Section::wrap(const_cast<char *>(bytes.constData()), quint32(bytes.size()));
    return Mem::Section::whole(keeper);
}

} // namespace

AvcIntraDecoder::AvcIntraDecoder(const Encoding &encoding, const FrameRate &rate)
    : H264DecoderBase(QStringLiteral("MainConceptAvcIntraDecoder"), encoding)
    , m_rate(rate)
{
    // The static initialiser runs once per process, with the first decoder constructed, however
    // many follow.
    static const bool registered = (registerAvcIntraHeaders(), true);
    Q_UNUSED(registered)
}

AvcIntraDecoder::~AvcIntraDecoder() = default;

std::unique_ptr<CodecStream> AvcIntraDecoder::createVideoStream()
{
    AvCodecStream::Options options;
    options.wholeFrames = true;
    return AvCodecStream::open(AvCodecStream::H264, callbacks(), options);
}

quint32 AvcIntraDecoder::decoderOptions() const
{
    const qint32 id = effectiveEncoding().id();
    if (id == Encodings::xavclong50_1080i().id() || id == Encodings::xavclong50_1080p().id()
        || id == Encodings::avc_long_high().id())
        return 16;
    return 0;
}

// Returns what feedSection returns; decode() takes 0 as a failure.
int AvcIntraDecoder::feedHeader()
{
    Mem::BlockPtr keeper;
    int used = 0, errors = 0;
    return feedSection(sectionOf(m_header, keeper), used, errors);
}

int AvcIntraDecoder::initializeWithData(const Mem::Section &packet, int &used)
{
    // A packet shorter than 512 bytes is not searched at all, but still counts as a try below.
    if (packet.size() >= quint32(HeaderSize) && packet.constData()
        && hasSpsAndPps(packet.left(HeaderSize).toRawByteArray())) {
        // The whole packet is fed, not just its header, so a picture behind the parameter sets is
        // not lost.
        int errors = 0;
        feedSection(packet, used, errors);
        if (spsSeen()) {
            m_header = packet.left(HeaderSize).toByteArray();
            m_headerFed = true;
            return Ready;
        }
        qWarning() << "MainConceptAvcIntraDecoder::initializeWithData: Found SPS/PPS on frame but decoder was unable "
                      "to parse it";
        return Failed;
    }
    ++m_tries;
    // A packet without parameter sets is reported as fully used, so the caller moves on to the
    // next one.
    used = int(packet.size());
    // Packets 1 to 20 ask for more data; the 21st without a header goes on to the stock one.
    if (m_tries <= MaxSearchPackets)
        return NeedsData;
    qWarning() << "MainConceptAvcIntraDecoder::initializeWithData: unable to find the SPS/PPS headers after "
               << MaxSearchPackets << " tries."
               << "Trying to use stock headers";
    m_header = getSPSPPSHeader(m_rate, effectiveEncoding());
    // With no stock header the search stays open: a later packet may still bring its own SPS and
    // PPS, and each one without them tries the stock header again.
    if (m_header.isEmpty())
        return NeedsData;
    feedHeader();
    if (spsSeen()) {
        m_headerFed = true;
        return Ready;
    }
    qWarning() << "MainConceptAvcIntraDecoder::initializeWithData: Unable to initialized AVCIntra decoder with stock "
                  "headers";
    return Failed;
}

int AvcIntraDecoder::decode(const Mem::Section &packet, int &used, int &lost)
{
    if (!m_header.isEmpty() && !m_headerFed) {
        // Set before feeding, so a header that fails gives one DecodeError and is not tried again
        // until the next reset.
        m_headerFed = true;
        if (feedHeader() == 0)
            return DecodeError;
    }
    return H264DecoderBase::decode(packet, used, lost);
}

void AvcIntraDecoder::reset()
{
    // m_header and m_tries survive the reset, so a seek does not start the search again.
    H264DecoderBase::reset();
    m_headerFed = false;
}

QString AvcIntraDecoder::resNameForEncoding(const Encoding &encoding)
{
    for (const PrefixRow &row : prefixTable()) {
        if (row.encoding == encoding)
            return QLatin1String(row.prefix);
    }
    // The factory makes this decoder only for the table's encodings; another
    // one reaching here is reported, not fatal.
    qWarning() << "MainConceptAvcIntraDecoder::resNameForEncoding: resource missing for " << encoding.internalName();
    return QString();
}

QString AvcIntraDecoder::resourceSPSName(const FrameRate &rate, const Encoding &encoding)
{
    // The part follows the nominal rate, so every rate whose nominal value is 24 shares the
    // "23976" resource. For example, avc50_1080i at nominal 25 gives "50-1080i25.bin".
    QString part;
    switch (rate.nominalFps()) {
    case 24: part = QStringLiteral("23976"); break;
    case 25: part = QStringLiteral("25"); break;
    case 30: part = QStringLiteral("30"); break;
    case 50: part = QStringLiteral("50"); break;
    case 60: part = QStringLiteral("60"); break;
    default:
        qWarning() << "MainConceptAvcIntraDecoder::resourceSPSName: unhandled rate";
        return QString();
    }
    const QString prefix = resNameForEncoding(encoding);
    if (prefix.isEmpty())
        return QString();
    return prefix + part + QStringLiteral(".bin");
}

QByteArray AvcIntraDecoder::getSPSPPSHeader(const FrameRate &rate, const Encoding &encoding)
{
    const QString name = resourceSPSName(rate, encoding);
    if (name.isEmpty()) {
        qWarning() << "MainConceptAvcIntraDecoder::getSPSPPSHeader: Unable to resolve resource name for rate " << rate
                   << " and encoding " << encoding;
        return QByteArray();
    }
    QFile file(QStringLiteral(":/avc-intra-headers/") + name);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "MainConceptAvcIntraDecoder::getStockSPSPPSHeader: failed to open initdata resource:"
                   << file.fileName();
        return QByteArray();
    }
    // Reads at most 512 bytes; a shorter resource is returned at its own length.
    const QByteArray bytes = file.read(HeaderSize);
    if (bytes.isEmpty()) {
        qWarning() << "MainConceptAvcIntraDecoder::getSPSPPSHeader: resource file was empty for rate " << rate
                   << " and encoding " << encoding;
    }
    return bytes;
}

} // namespace Media
