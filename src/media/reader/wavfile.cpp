/*
 * Walks the chunks of a RIFF file once and keeps the sample format, the place of the samples and
 * the clip's text metadata. The getters hold nothing until read() has run. It hands "fmt " to
 * Format, notes the offset and size of "data" without reading the samples, and passes the metadata
 * to readBext() and readIxml(). Both of these write m_comment, so when both supply a text the
 * chunk that comes later in the file wins.
 */
#include "media/reader/wavfile.h"

#include "util/dom.h"
#include "util/iff.h"

#include <QDebug>
#include <QDomDocument>

namespace Wav {

namespace {

// Metadata chunks are small; a larger one is skipped rather than read whole.
constexpr qint64 MaxMetadataChunk = 16 * 1024 * 1024;

QByteArray upToZero(const QByteArray &bytes)
{
    // Only the bytes before the first zero count as text, so zero padding never reaches the
    // strings.
    const int zero = bytes.indexOf('\0');
    return zero < 0 ? bytes : bytes.left(zero);
}

QString firstElementText(const QDomDocument &document, const QString &tag)
{
    // item(0) of an empty list is a null node and so is its firstChild(), so a missing tag falls
    // through to the empty string. So does an element that begins with a child element.
    const QDomNode child = document.elementsByTagName(tag).item(0).firstChild();
    if (child.isText() || child.isCDATASection())
        return child.nodeValue();
    return QString();
}

} // namespace

File::File(QIODevice *device)
    : m_reader(device, Binary::Reader::LittleEndian)
{
}

File::~File() = default;

qint64 File::sampleSetCount() const
{
    // A rejected format is all zero, which makes setBytes 0 and skips the division. 16-bit stereo
    // has sets of 4 bytes: 4003 data bytes give 1000 sets, and the last 3 bytes are left out.
    const qint64 setBytes = m_format ? qint64(m_format->bytesPerSample()) * m_format->channelCount() : 0;
    return setBytes > 0 ? m_dataSize / setBytes : 0;
}

bool File::read()
{
    Binary::IffContainer riff = Binary::Riff(m_reader).topLevelChunk(true);
    if (riff.typeId() != "WAVE") {
        qWarning() << "Wav::File: RIFF type not WAVE but" << riff.typeId();
        return false;
    }
    for (Binary::IffChunk chunk = riff.nextChunk(); !chunk.isNull(); chunk = riff.nextChunk()) {
        const QByteArray id = chunk.id();
        const Binary::Reader data = chunk.reader();
        if (id == "fmt ") {
            m_format = std::make_unique<Format>(data);
        } else if (id == "data") {
            m_dataOffset = data.position();
            m_dataSize = data.size();
        } else if (id == "bext" || id == "BEXT") {
            readBext(data);
        } else if (id == "iXML" || id == "IXML") {
            readIxml(data);
        } else if (id == "junk" || id == "JUNK") {
            qDebug() << "Wav::File: ignoring junk" << id << data.size();
        } else {
            qDebug() << "Wav::File: ignoring chunk" << id << data.size();
        }
    }
    // m_format is set even when Format rejected the chunk and stayed all zero, so after true the
    // kind still has to be checked.
    return m_format && m_dataSize >= 1;
}

void File::readBext(Binary::Reader data)
{
    const QByteArray description = data.readBytes(int(qMin<qint64>(data.size(), 256)));
    m_comment = QString::fromLatin1(upToZero(description));
}

void File::readIxml(Binary::Reader data)
{
    if (data.size() > MaxMetadataChunk) {
        qWarning() << "Wav::File: skipping iXML chunk of" << data.size() << "bytes";
        return;
    }
    const QByteArray bytes = data.readBytes(int(data.size()));
    const QString text = QString::fromUtf8(upToZero(bytes));
    qDebug().noquote() << "iXML:\n" + text;
    QDomDocument document;
    if (text.isEmpty())
        return;
    Util::Dom::ParseError error;
    if (!Util::Dom::parse(document, upToZero(bytes), false, &error)) {
        if (error.refused)
            qWarning() << "Wav::File: skipping iXML chunk:" << error.message;
        return;
    }
    QString comment = firstElementText(document, QStringLiteral("USER"));
    if (comment.isEmpty())
        comment = firstElementText(document, QStringLiteral("NOTE"));
    if (!comment.isEmpty())
        m_comment = comment;
    const struct
    {
        const char *tag;
        std::optional<QString> *field;
    } fields[] = {{"SCENE", &m_scene}, {"TAKE", &m_take}, {"TAPE", &m_tape}, {"PROJECT", &m_project}};
    for (const auto &f : fields) {
        const QString value = firstElementText(document, QLatin1String(f.tag));
        // An absent or empty tag leaves its field as it was, so an unset optional stays unset.
        if (!value.isEmpty())
            *f.field = value;
    }
}

} // namespace Wav
