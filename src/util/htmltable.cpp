#include "util/htmltable.h"

#include "util/dom.h"

namespace {

const char *const styleSheet = "\nbody        { background: #FFFFFF; font-family: Arial,Verdana,Helvetica; color:#666; }\n"
                               "th,td,table { border: 1px solid #CCC; border-collapse: collapse; }\n"
                               "th,tr,td    { padding: 2px 5px; }\n"
                               "th          { background: #FAFAFB; font-weight: 700; }"
                               "img         { vertical-align: middle; padding: 2px; }\n";

} // namespace

QByteArray HtmlTable::toHtml() const
{
    using namespace Util::Dom;
    QDomDocument document(QStringLiteral("HTML"));
    QDomNode html = appendElement(document, document, QStringLiteral("html"));

    QDomNode head = appendElement(document, html, QStringLiteral("head"));
    appendAttributeElement(document, head, QStringLiteral("meta"), QStringLiteral("charset"), QStringLiteral("UTF-8"));
    if (!title.isEmpty())
        appendTextElement(document, head, QStringLiteral("title"), title);
    QDomNode style = appendAttributeElement(document, head, QStringLiteral("style"), QStringLiteral("type"),
                                            QStringLiteral("text/css"));
    appendText(document, style, QString::fromLatin1(styleSheet));

    QDomNode body = appendElement(document, html, QStringLiteral("body"));
    if (!title.isEmpty())
        appendTextElement(document, body, QStringLiteral("h3"), title);
    QDomNode table = appendElement(document, body, QStringLiteral("table"));
    if (!headings.isEmpty()) {
        QDomNode row = appendElement(document, table, QStringLiteral("tr"));
        for (const Cell &heading : headings)
            appendTextElement(document, row, QStringLiteral("th"), heading.text);
    }
    for (const QList<Cell> &cells : rows) {
        QDomNode row = appendElement(document, table, QStringLiteral("tr"));
        for (const Cell &cell : cells) {
            QDomNode td = appendElement(document, row, QStringLiteral("td"));
            if (cell.isImage)
                appendAttributeElement(document, td, QStringLiteral("img"), QStringLiteral("src"), cell.text);
            else
                appendText(document, td, cell.text);
        }
    }
    return Util::Dom::documentBytes(document);
}
