/*
 * Turns log entries into CSV, HTML, XML or a plain-text transcript. For the first three, one
 * function fills a table or document given by the caller, adding nothing if the list is empty or
 * log entries are switched off, and another wraps it into complete output. Custom columns follow
 * the field-name map in headings and rows alike, so both must be given the same options. The
 * transcript ignores the options and leaves out entries that have no valid in time or no text.
 */
#include "assetio/logentryexport.h"

#include "assetio/colournames.h"
#include "assetio/kelmxml.h"
#include "assetio/thumbnailurl.h"
#include "util/dom.h"

#include <QDateTime>

namespace {

QString timeText(const Media::Timecode &time, bool withRate)
{
    return time.toString(withRate ? Media::Timecode::FormatWithRate : Media::Timecode::FormatColons);
}

QString colourText(const QColor &colour)
{
    return colour.isValid() ? AssetIO::markerColourName(colour) : QString();
}

// The frame field is cut off, not rounded: 00:00:09:24 gives 00:00:09.
QString secondsText(const Media::Timecode &time)
{
    return QString::asprintf("%02d:%02d:%02d", time.hours(), time.minutes(), time.seconds());
}

} // namespace

namespace AssetIO {

QString exportTitle(const ExportOptions &options)
{
    const QString title = QStringLiteral("KELM Export of Markers");
    return options.name.isEmpty() ? title : title + QStringLiteral(" from ") + options.name;
}

// A field the record lacks gives empty text, so callers can still write its cell and keep the
// columns in line. The joiner applies to lists alone: "a" and "b" with a comma give "a,b".
QString customValueText(const Kelm::CustomSystemData &record, const QString &field, const QString &joiner)
{
    const auto it = record.custom().constFind(field);
    if (it == record.custom().constEnd())
        return QString();
    const int type = it->userType();
    if (type == QMetaType::QStringList || type == QMetaType::QVariantList)
        return it->toStringList().join(joiner);
    return it->toString();
}

// The time of the export is in UTC, so the text does not depend on the machine's time zone.
void logEntriesCSVComments(TextTable &table, const ExportOptions &options)
{
    table.addComment(QString());
    table.addComment(exportTitle(options));
    table.addComment(QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
    table.addComment(QString());
}

void logEntriesCSVHeadings(TextTable &table, const ExportOptions &options)
{
    QStringList headings{QStringLiteral("In"),     QStringLiteral("Out"),    QStringLiteral("Name"),
                         QStringLiteral("Comment"), QStringLiteral("Rating"), QStringLiteral("Color")};
    // The names come in the order of their keys, the same order in which logEntryCSVLine walks the
    // map. Changing one without the other would put values under the wrong headings.
    if (options.customMetadata)
        headings += options.logEntryFieldNames.values();
    table.addFields(headings);
}

void logEntryCSVLine(TextTable &table, const Kelm::LogEntryData &entry, const ExportOptions &options)
{
    QStringList fields{timeText(entry.inTime(), options.frameRates), timeText(entry.outTime(), options.frameRates),
                       entry.name(),
                       entry.comment(),
                       QString::number(entry.rating()),
                       colourText(entry.color())};
    if (options.customMetadata) {
        // Walks the known field names, not the entry's own values: each row gets the same number
        // of cells, and a value whose field has no name in the options is not exported.
        for (auto it = options.logEntryFieldNames.constBegin(); it != options.logEntryFieldNames.constEnd(); ++it)
            fields.append(customValueText(entry, it.key(), QStringLiteral(",")));
    }
    table.addFields(fields);
}

void logEntriesCSVTable(TextTable &table, const QList<Kelm::LogEntryData> &entries, const ExportOptions &options)
{
    // Leaving before the comments and headings keeps the table without lines, which
    // logEntriesToCSV uses to recognise an empty export.
    if (entries.isEmpty() || !options.logEntries)
        return;
    if (options.comments)
        logEntriesCSVComments(table, options);
    logEntriesCSVHeadings(table, options);
    for (const Kelm::LogEntryData &entry : entries)
        logEntryCSVLine(table, entry, options);
}

QByteArray logEntriesToCSV(const QList<Kelm::LogEntryData> &entries, const ExportOptions &options)
{
    TextTable table;
    table.setSeparator(QLatin1Char(','));
    logEntriesCSVTable(table, entries, options);
    // Returning here keeps an empty export at zero bytes; otherwise write would be asked for a
    // byte order mark with nothing after it.
    if (table.lines().isEmpty())
        return QByteArray();
    return table.write(options.byteOrderMark);
}

void logEntriesHtmlTable(HtmlTable &table, const QList<Kelm::LogEntryData> &entries, const ExportOptions &options)
{
    if (entries.isEmpty() || !options.logEntries)
        return;
    table.title = exportTitle(options);
    QStringList headings{QStringLiteral("Thumbnail"), QStringLiteral("In"),     QStringLiteral("Out"),
                         QStringLiteral("Name"),      QStringLiteral("Comment"), QStringLiteral("Rating"),
                         QStringLiteral("Color")};
    if (options.customMetadata)
        headings += options.logEntryFieldNames.values();
    for (const QString &heading : headings)
        table.headings.append({false, heading});
    for (const Kelm::LogEntryData &entry : entries) {
        QList<HtmlTable::Cell> row;
        const QString url = thumbnailUrl(entry.thumbnailName());
        // The thumbnail is the one cell whose flag can be true, and then only with a URL. Without
        // one an empty cell is still added, so that the cells after it stay under their headings.
        row.append({!url.isEmpty(), url});
        // The rate is written here whatever options.frameRates says; that option governs the CSV
        // times.
        row.append({false, timeText(entry.inTime(), true)});
        row.append({false, timeText(entry.outTime(), true)});
        row.append({false, entry.name()});
        row.append({false, entry.comment()});
        row.append({false, QString::number(entry.rating())});
        row.append({false, colourText(entry.color())});
        if (options.customMetadata) {
            for (auto it = options.logEntryFieldNames.constBegin(); it != options.logEntryFieldNames.constEnd(); ++it)
                row.append({false, customValueText(entry, it.key(), QStringLiteral(", "))});
        }
        table.rows.append(row);
    }
}

QByteArray logEntriesToHtml(const QList<Kelm::LogEntryData> &entries, const ExportOptions &options)
{
    HtmlTable table;
    logEntriesHtmlTable(table, entries, options);
    // Runs for an empty list too, so unlike the CSV export this has no early return of empty
    // bytes.
    return table.toHtml();
}

QByteArray logEntriesToTranscript(const QList<Kelm::LogEntryData> &entries, const ExportOptions &)
{
    QString text = QStringLiteral("KELM Export of Markers\nGenerated ")
                   + QDateTime::currentDateTimeUtc().toString(Qt::ISODate) + QStringLiteral("\n\n");
    for (const Kelm::LogEntryData &entry : entries) {
        // An entry needs a place in time and something to say; one with just a rating or a colour
        // is passed over.
        if (!entry.inTime().frameRate().isValid() || (entry.name().isEmpty() && entry.comment().isEmpty()))
            continue;
        // An entry "Goal" from 00:01:05 to 00:01:09 with the comment "Header" gives "00:01:05
        // [Goal]", a blank line, "Header", a blank line, "00:01:09" and a blank line. Without an
        // out time, the block ends after the comment.
        text += secondsText(entry.inTime());
        if (!entry.name().isEmpty())
            text += QStringLiteral(" [") + entry.name() + QLatin1Char(']');
        text += QLatin1Char('\n');
        if (!entry.comment().isEmpty())
            text += QLatin1Char('\n') + entry.comment() + QLatin1Char('\n');
        if (entry.outTime().frameRate().isValid())
            text += QLatin1Char('\n') + secondsText(entry.outTime()) + QLatin1Char('\n');
        text += QLatin1Char('\n');
    }
    return text.toUtf8();
}

void logEntryToXML(QDomDocument &document, QDomElement &parent, const Kelm::LogEntryData &entry,
                   const ExportOptions &options)
{
    using namespace Util::Dom;
    QDomElement marker = appendElement(document, parent, QStringLiteral("marker"));
    appendTextElement(document, marker, QStringLiteral("thumbnail"), thumbnailUrl(entry.thumbnailName()));
    appendTextElement(document, marker, QStringLiteral("in"), timeText(entry.inTime(), true));
    appendTextElement(document, marker, QStringLiteral("out"), timeText(entry.outTime(), true));
    appendTextElement(document, marker, QStringLiteral("name"), entry.name());
    appendTextElement(document, marker, QStringLiteral("comment"), entry.comment());
    appendNumberElement(document, marker, QStringLiteral("rating"), entry.rating());
    // An entry without a valid colour gets no element, where the CSV and HTML rows keep an empty
    // cell to hold the column.
    if (entry.color().isValid())
        appendTextElement(document, marker, QStringLiteral("color"), markerColourName(entry.color()));
    if (options.customMetadata)
        customToXML(document, marker, entry, options.logEntryFieldNames);
}

void logEntriesXMLBlock(QDomDocument &document, QDomElement &parent, const QList<Kelm::LogEntryData> &entries,
                        const ExportOptions &options)
{
    if (entries.isEmpty() || !options.logEntries)
        return;
    QDomElement block = Util::Dom::appendElement(document, parent, QStringLiteral("markers"));
    // The first entry speaks for the whole block, so callers should pass entries of a single
    // capture. An id of 0 or less writes no capture element.
    if (entries.first().captureID() > 0)
        Util::Dom::appendNumberElement(document, block, QStringLiteral("capture"), entries.first().captureID());
    for (const Kelm::LogEntryData &entry : entries)
        logEntryToXML(document, block, entry, options);
}

QByteArray logEntriesToXML(const QList<Kelm::LogEntryData> &entries, const ExportOptions &options)
{
    QDomDocument document(QStringLiteral("kelm"));
    // The root is made before the block is tried, so an export without entries is still a document
    // with a versioned root.
    QDomElement root = createRootElement(document);
    logEntriesXMLBlock(document, root, entries, options);
    return xmlDocumentBytes(document);
}

} // namespace AssetIO
