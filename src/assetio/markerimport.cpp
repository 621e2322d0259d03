/*
 * Reads markers from tab-separated text, CSV and XML, and writes the tab-separated form. In the
 * three marker forms that hold a single time, a marker becomes a log entry with that in time and a
 * null out time, and a row whose time cannot be read is dropped. CSV lists arrive here from
 * logEntriesFromCSV, already surveyed and rewound. XML is parsed as a whole, and its version then
 * decides between log entries and the two shapes of marker.
 */
#include "assetio/markerimport.h"

#include "assetio/colournames.h"
#include "assetio/kelmxml.h"
#include "assetio/logentryimport.h"
#include "assetio/timecodetext.h"
#include "util/dom.h"

#include <QDebug>

namespace {

// An empty text gives an invalid QColor, which stands for no colour.
QColor colourOrNone(const QString &text)
{
    return text.isEmpty() ? QColor() : AssetIO::markerColourFromName(text);
}

//! The first element of the name anywhere in the document, or a null element.
QDomElement firstElement(const QDomDocument &document, const QString &name)
{
    const QDomNodeList list = document.elementsByTagName(name);
    return list.isEmpty() ? QDomElement() : list.at(0).toElement();
}

} // namespace

namespace AssetIO {

QList<Kelm::LogEntryData> markerListFromAvidMarkers(const QByteArray &bytes)
{
    return readLogList(bytes, &markerListFromAvidMarkers);
}

QList<Kelm::LogEntryData> markerListFromAvidMarkers(QIODevice *device)
{
    TextTable::Reader table(device, QLatin1Char('\t'));
    QList<Kelm::LogEntryData> markers;
    TextTable::Line line;
    while (table.next(&line)) {
        // Five fields are needed because the comment is read from index 4. The fields used are
        // name, time, colour and comment at 0, 1, 3 and 4; the one at 2 is ignored.
        if (line.fields.size() < 5) {
            qWarning() << "markerListFromAvidMarkers: not enough values at line" << line.lineNumber;
            continue;
        }
        const Media::Timecode time = timecodeFromString(line.fields.at(1));
        // Unlike a short line, a row without a readable time is passed over silently.
        if (time.isNull())
            continue;
        markers.append(Kelm::LogEntryData(time, Media::Timecode(), line.fields.at(0), line.fields.at(4),
                                          colourOrNone(line.fields.at(3))));
    }
    return markers;
}

// Gives a null array when there is nothing to write or the options leave out log entries, so no
// byte order mark is written then either.
QByteArray markerListToAvidMarkers(const QList<Kelm::LogEntryData> &entries, const ExportOptions &options)
{
    if (entries.isEmpty() || !options.logEntries)
        return QByteArray();
    TextTable table;
    table.setSeparator(QLatin1Char('\t'));
    int number = 0;
    for (const Kelm::LogEntryData &entry : entries) {
        // Counts named entries too, so a made-up name tells the place in the list: "A", "" and ""
        // are written as "A", "Marker 2" and "Marker 3".
        ++number;
        const QString name = entry.name().isEmpty() ? QStringLiteral("Marker %1").arg(number) : entry.name();
        const QString colour = entry.color().isValid() ? avidMarkerColourName(entry.color()) : QString();
        // The first five fields are in the order that markerListFromAvidMarkers reads. An entry
        // without a colour writes an empty field, which is read back as no colour.
        table.addFields({name, entry.inTime().toString(Media::Timecode::FormatColons), QStringLiteral("V1"), colour,
                         entry.comment(), QStringLiteral("1")});
    }
    return table.write(options.byteOrderMark);
}

// The device must stand at the start of the list, with firstLine being its first data line;
// readCSVRecords reads that line again.
QList<Kelm::LogEntryData> markerListFromCSV(QIODevice *device, const TextTable::Line &firstLine)
{
    QList<Kelm::LogEntryData> markers;
    readCSVRecords(device, firstLine, {QStringLiteral("Timecode"), QStringLiteral("Color"), QStringLiteral("Comment")},
                   [&markers](const TextTable &table, const TextTable::Line &line) {
        const Media::Timecode time = timecodeFromString(table.fieldByHeading(QStringLiteral("timecode"), line));
        if (time.isNull())
            return;
        markers.append(Kelm::LogEntryData(time, Media::Timecode(), QString(),
                                          table.fieldByHeading(QStringLiteral("comment"), line),
                                          colourOrNone(table.fieldByHeading(QStringLiteral("color"), line))));
    });
    return markers;
}

QList<Kelm::LogEntryData> logEntriesFromXMLData(const QByteArray &bytes)
{
    QDomDocument document;
    // Text that does not parse gives an empty list, the same result as a document without entries.
    if (!Util::Dom::readXMLFile(document, bytes))
        return {};
    return logEntriesAndMarkersFromDocument(document);
}

QList<Kelm::LogEntryData> logEntriesFromXMLData(QIODevice *device)
{
    return logEntriesFromXMLData(device->readAll());
}

QList<Kelm::LogEntryData> logEntriesAndMarkersFromDocument(const QDomDocument &document)
{
    const int version = xmlVersion(document);
    if (version == 1) {
        // In version 1 a log entry block takes precedence: once it is found its result is
        // returned, even if empty, and markers are not looked for.
        const QDomElement logEntries = firstElement(document, QStringLiteral("logentries"));
        if (!logEntries.isNull())
            return logEntriesFromXML(logEntries, 1);
    }
    const QDomNodeList blocks = document.elementsByTagName(QStringLiteral("markers"));
    // Exactly one block is accepted; with none or with two the result is empty.
    if (blocks.size() != 1)
        return {};
    return markerListFromXML(blocks.at(0).toElement(), version);
}

QList<Kelm::LogEntryData> markerListFromXML(const QDomElement &element, int version)
{
    QList<Kelm::LogEntryData> markers;
    const QDomNodeList elements = element.elementsByTagName(QStringLiteral("marker"));
    for (int i = 0; i < elements.size(); ++i) {
        const QDomElement marker = elements.at(i).toElement();
        // Outside version 1 a marker has the same children as a log entry, so it may carry an out
        // time, a name and a rating. Version 1 has a single "timecode" instead and is read below.
        if (version != 1) {
            Kelm::LogEntryData entry;
            if (logEntryFromXMLElement(marker, &entry))
                markers.append(entry);
            continue;
        }
        using Util::Dom::elementText;
        const Media::Timecode time = timecodeFromString(elementText(marker, QStringLiteral("timecode")));
        if (time.isNull())
            continue;
        Kelm::LogEntryData entry(time, Media::Timecode(), QString(), elementText(marker, QStringLiteral("comment")),
                                 colourOrNone(elementText(marker, QStringLiteral("color"))));
        const QDomElement custom = Util::Dom::childElement(marker, QStringLiteral("custom"));
        // Custom values are set only if the element is present, so a marker without it keeps its
        // defaults.
        if (!custom.isNull())
            entry.setCustom(customFromXML(custom));
        markers.append(entry);
    }
    return markers;
}

} // namespace AssetIO
