#include "assetio/catdvcatalogueindex.h"

#include "util/dom.h"

#include <QDebug>
#include <QRegularExpression>
#include <QTextCodec>
#include <QXmlStreamReader>

namespace AssetIO {

namespace {

// The tag that opens at or just before \a from, up to \a to; null when it
// does not begin with \a opening, so the index is dropped rather than built
// from a wrong cut. The reader's offset after a text token may already be
// past the next "<", and it does not report the blanks before the root.
QString markup(const QString &text, qint64 from, qint64 to, const QString &opening)
{
    if (from < 0 || to > text.size() || to <= from)
        return QString();
    qint64 start = from;
    while (start < to && text.at(int(start)).isSpace())
        ++start;
    if (text.at(int(start)) != QLatin1Char('<'))
        start = text.lastIndexOf(QLatin1Char('<'), int(start));
    if (start < 0)
        return QString();
    const QString piece = text.mid(int(start), int(to - start));
    if (!piece.startsWith(opening) || !piece.endsWith(QLatin1Char('>')))
        return QString();
    return piece;
}

QTextCodec *documentCodec(const QByteArray &bytes)
{
    QTextCodec *codec = QTextCodec::codecForName("UTF-8");
    QXmlStreamReader probe(bytes);
    if (probe.readNext() == QXmlStreamReader::StartDocument && !probe.documentEncoding().isEmpty())
        codec = QTextCodec::codecForName(probe.documentEncoding().toLatin1());
    return codec ? QTextCodec::codecForUtfText(bytes, codec) : nullptr;
}

} // namespace

CatDVCatalogueIndex::CatDVCatalogueIndex(const QByteArray &bytes)
{
    // Left invalid: the whole file's reading refuses it.
    if (!Util::Dom::attributesWithinBound(bytes))
        return;
    QTextCodec *codec = documentCodec(bytes);
    if (!codec)
        return;
    // Offsets are taken in the decoded text, and the pieces are written back
    // as UTF-8 without the file's declaration.
    const QString text = codec->toUnicode(bytes);
    QXmlStreamReader reader(text);
    int depth = 0;
    bool cutsFit = true;
    while (!reader.atEnd() && cutsFit) {
        const qint64 before = reader.characterOffset();
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            return;
        case QXmlStreamReader::StartElement:
            if (++depth == 1) {
                m_rootStart = markup(text, before, reader.characterOffset(),
                                     QStringLiteral("<") + reader.qualifiedName().toString());
                cutsFit = !m_rootStart.isNull();
            } else if (depth == 2 && reader.name() == QLatin1String("CLIP")) {
                const bool indexed = reader.attributes().hasAttribute(QString(), QStringLiteral("INDEX"));
                const QString index = reader.attributes().value(QString(), QStringLiteral("INDEX")).toString();
                const QString qualified = reader.qualifiedName().toString();
                reader.skipCurrentElement();
                --depth;
                const QString clip = markup(text, before, reader.characterOffset(), QStringLiteral("<") + qualified);
                cutsFit = !clip.isNull();
                if (indexed)
                    m_clips[index] += clip;
            }
            break;
        case QXmlStreamReader::EndElement:
            if (--depth == 0) {
                // A root written as one empty tag has no end tag of its own.
                m_rootEnd = reader.characterOffset() == before ? QString()
                                                               : markup(text, before, reader.characterOffset(),
                                                                        QStringLiteral("</") + reader.qualifiedName().toString());
                cutsFit = reader.characterOffset() == before || !m_rootEnd.isNull();
            }
            break;
        default:
            break;
        }
    }
    if (reader.hasError() || !cutsFit || m_rootStart.isEmpty()) {
        if (!reader.hasError())
            qWarning() << "CatDV catalogue: clips could not be cut out; each clip reads the whole file";
        m_clips.clear();
        return;
    }
    m_valid = true;
}

QByteArray CatDVCatalogueIndex::clipDocument(const QString &index) const
{
    if (!m_valid)
        return QByteArray();
    return (m_rootStart + m_clips.value(index) + m_rootEnd).toUtf8();
}

bool CatDVCatalogueIndex::staysInClip(const QString &query)
{
    // Steps are plain name tests, "*", "text()", "node()" or "."; predicates
    // hold no "/", no bracket, no call, no variable, no axis and no "..".
    static const QRegularExpression shape([] {
        const QString name = QStringLiteral("[A-Za-z_][A-Za-z0-9_.\\-]*");
        const QString qname = QStringLiteral("(?:(?:%1:)?(?:%1|\\*)|\\*)").arg(name);
        const QString predicate = QStringLiteral("\\[(?:[^\\[\\]/()$\"':.]|\\.(?!\\.)|\"[^\"]*\"|'[^']*')*\\]");
        const QString step = QStringLiteral("@?(?:%1|text\\(\\)|node\\(\\)|\\.)(?:%2)*").arg(qname, predicate);
        return QRegularExpression(
            QStringLiteral("^/%1/CLIP\\[@INDEX=\"[0-9]+\"\\]//?%2(?://?%2)*$").arg(qname, step));
    }());
    return shape.match(query).hasMatch();
}

} // namespace AssetIO
