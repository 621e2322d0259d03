#include "assetio/logentryimport.h"

#include "assetio/colournames.h"
#include "assetio/kelmxml.h"
#include "assetio/markerimport.h"
#include "assetio/timecodetext.h"
#include "util/dom.h"

#include <QDebug>
#include <QRegularExpression>
#include <QTextCodec>

#include <algorithm>

namespace {

QString normalisedLineEnds(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

const QRegularExpression &timecodeLine()
{
    static const QRegularExpression re(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{2}:[0-9]{2}:[0-9]{2}.*")));
    return re;
}

QString fieldAt(const QStringList &fields, int position)
{
    return position >= 0 && position < fields.size() ? fields.at(position) : QString();
}

void trimSegments(QList<AssetIO::TimedTextSegment> &segments)
{
    for (AssetIO::TimedTextSegment &segment : segments) {
        segment.lineText = segment.lineText.trimmed();
        segment.bodyText = segment.bodyText.trimmed();
    }
}

void appendBody(QList<AssetIO::TimedTextSegment> &segments, const QString &line)
{
    if (!segments.isEmpty())
        segments.last().bodyText += line + QLatin1Char('\n');
}

//! A null out time of the last entry becomes the in time of the segment that follows.
void closePrevious(QList<Kelm::LogEntryData> &entries, const AssetIO::TimedTextSegment &segment)
{
    if (!entries.isEmpty() && entries.last().outTime().isNull())
        entries.last().setOutTime(segment.inTime);
}

Kelm::LogEntryData makeEntry(const QString &name, const QString &inText, const QString &outText,
                             const QString &comment, const QString &rating)
{
    return Kelm::LogEntryData(QImage(), name, AssetIO::timecodeFromString(inText),
                              AssetIO::timecodeFromString(outText), comment, AssetIO::ratingFromText(rating));
}

void setColourFromText(Kelm::LogEntryData &entry, const QString &text)
{
    if (text.isEmpty())
        return;
    const QColor colour = AssetIO::markerColourFromName(text);
    if (colour.isValid())
        entry.setColor(colour);
}

bool isCanonicalInteger(const QString &text)
{
    static const QRegularExpression re(QRegularExpression::anchoredPattern(QStringLiteral("-?(0|[1-9][0-9]*)")));
    return re.match(text).hasMatch();
}

struct CsvLayout
{
    const char *in;
    const char *out;
    const char *debugLine;
};

} // namespace

namespace AssetIO {

QList<Kelm::LogEntryData> logEntriesFromAvidSubtitle(const QByteArray &bytes)
{
    QByteArray body = bytes;
    const int column = body.indexOf("Column");
    if (column >= 0)
        body = body.mid(column + 6);
    const TextTable table = TextTable::read(body, QLatin1Char('\t'));

    QList<Kelm::LogEntryData> entries;
    bool haveHeadings = false;
    // A heading the file lacks leaves its field empty in every entry.
    int name = -1, comments = -1, start = -1, end = -1;
    for (const TextTable::Line &line : table.lines()) {
        if (line.isComment() || line.fields.isEmpty())
            continue;
        if (line.fields.size() < 4) {
            qWarning() << "logEntriesFromAvidSubtitle: not enough values at line" << line.lineNumber;
            continue;
        }
        if (!haveHeadings) {
            haveHeadings = true;
            name = line.fields.indexOf(QStringLiteral("Name"));
            comments = line.fields.indexOf(QStringLiteral("Comments"));
            start = line.fields.indexOf(QStringLiteral("Start"));
            end = line.fields.indexOf(QStringLiteral("End"));
            continue;
        }
        entries.append(Kelm::LogEntryData(QImage(), fieldAt(line.fields, name),
                                          timecodeFromString(fieldAt(line.fields, start)),
                                          timecodeFromString(fieldAt(line.fields, end)),
                                          fieldAt(line.fields, comments), 3));
    }
    return entries;
}

QList<TimedTextSegment> subtitleSegments(const QByteArray &bytes)
{
    static const QRegularExpression twoTimes(QRegularExpression::anchoredPattern(
        QStringLiteral("([0-9]{2}:[0-9]{2}:[0-9]{2}:[0-9]{2}).*([0-9]{2}:[0-9]{2}:[0-9]{2}:[0-9]{2})")));
    const QString text = normalisedLineEnds(QString::fromUtf8(bytes));
    QList<TimedTextSegment> segments;
    const QVector<QStringRef> lines = text.splitRef(QLatin1Char('\n'));
    for (const QStringRef &ref : lines) {
        const QString line = ref.toString();
        if (timecodeLine().match(line).hasMatch()) {
            TimedTextSegment segment;
            const QRegularExpressionMatch match = twoTimes.match(line);
            if (match.hasMatch()) {
                segment.inTime = timecodeFromString(match.captured(1));
                segment.outTime = timecodeFromString(match.captured(2));
            }
            segments.append(segment);
        } else {
            appendBody(segments, line);
        }
    }
    trimSegments(segments);
    return segments;
}

QList<Kelm::LogEntryData> logEntriesFromSubtitleBody(const QByteArray &bytes)
{
    QList<Kelm::LogEntryData> entries;
    for (const TimedTextSegment &segment : subtitleSegments(bytes)) {
        closePrevious(entries, segment);
        if (segment.isEmpty())
            continue;
        QString comment = segment.bodyText.trimmed();
        comment.remove(QStringLiteral("<end subtitles>"));
        entries.append(Kelm::LogEntryData(QImage(), QString(), segment.inTime, segment.outTime, comment.trimmed(), 3));
    }
    return entries;
}

QByteArray logEntriesToAvidSubtitle(const QList<Kelm::LogEntryData> &entries)
{
    auto fields = [](const Media::Timecode &t) {
        return QString::asprintf("%02d:%02d:%02d:%02d", t.hours(), t.minutes(), t.seconds(), t.frame());
    };
    QString text = QStringLiteral("<begin subtitles>\n\n");
    for (const Kelm::LogEntryData &entry : entries) {
        if (entry.inTime().isNull() || entry.outTime().isNull() || entry.comment().isEmpty())
            continue;
        text += fields(entry.inTime()) + QLatin1Char(' ') + fields(entry.outTime()) + QLatin1Char('\n');
        text += entry.comment() + QStringLiteral("\n\n");
    }
    text += QStringLiteral("<end subtitles>");
    return text.toUtf8();
}

TimedTextSegment transcriptSegmentFromLine(const QString &line)
{
    // The same language as the two-times form with "(:|,)*" and three "[0-9]*"
    // in a row, written so that a long run of digits cannot make the match
    // backtrack polynomially.
    static const QRegularExpression twoTimes(QRegularExpression::anchoredPattern(
        QStringLiteral("([0-9]{2}:[0-9]{2}:[0-9]{2}[:,]*[0-9]*).*([0-9]{2}:[0-9]{2}:[0-9]{2}[:,]*[0-9]*)(.*)")));
    static const QRegularExpression oneTime(
        QRegularExpression::anchoredPattern(QStringLiteral("([0-9]{2}:[0-9]{2}:[0-9]{2})(.*)")));
    TimedTextSegment segment;
    QRegularExpressionMatch match = twoTimes.match(line);
    if (match.hasMatch()) {
        segment.inTime = timecodeFromString(match.captured(1));
        segment.outTime = timecodeFromString(match.captured(2));
        if (!line.contains(QLatin1String("-->")))
            segment.lineText = match.captured(3);
        return segment;
    }
    match = oneTime.match(line);
    if (match.hasMatch()) {
        segment.inTime = timecodeFromString(match.captured(1));
        segment.lineText = match.captured(2);
    }
    return segment;
}

QList<TimedTextSegment> transcriptSegments(const QByteArray &bytes)
{
    QString text;
    if (bytes.startsWith("\xFE\xFF"))
        text = QTextCodec::codecForName("UTF-16BE")->toUnicode(bytes.mid(2));
    else if (bytes.startsWith("\xFF\xFE"))
        text = QTextCodec::codecForName("UTF-16LE")->toUnicode(bytes.mid(2));
    else
        text = QString::fromUtf8(bytes);
    const QStringList lines = normalisedLineEnds(text).split(QLatin1Char('\n'));

    QList<TimedTextSegment> segments;
    auto handle = [&](const QString &line) {
        if (timecodeLine().match(line).hasMatch())
            segments.append(transcriptSegmentFromLine(line));
        else
            appendBody(segments, line);
    };
    for (int i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (isCanonicalInteger(line.trimmed()) && i + 1 < lines.size()) {
            const QString &next = lines.at(i + 1);
            if (!timecodeLine().match(next).hasMatch())
                handle(line);
            handle(next);
            ++i;
            continue;
        }
        handle(line);
    }
    trimSegments(segments);
    return segments;
}

QList<Kelm::LogEntryData> logEntriesFromTranscript(const QByteArray &bytes)
{
    QList<Kelm::LogEntryData> entries;
    for (const TimedTextSegment &segment : transcriptSegments(bytes)) {
        closePrevious(entries, segment);
        if (segment.isEmpty())
            continue;
        QString name = segment.lineText.trimmed();
        if (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')) && name.size() >= 2)
            name = name.mid(1, name.size() - 2);
        entries.append(Kelm::LogEntryData(QImage(), name, segment.inTime, segment.outTime, segment.bodyText.trimmed(), 3));
    }
    if (!entries.isEmpty()) {
        const Kelm::LogEntryData &last = entries.last();
        if (last.outTime().isNull() && last.name().isEmpty() && last.comment().isEmpty())
            entries.removeLast();
    }
    return entries;
}

QList<Kelm::LogEntryData> logEntriesFromCSV(const QByteArray &bytes)
{
    return markerListFromCSVTable(TextTable::read(bytes));
}

QList<Kelm::LogEntryData> logEntriesFromCSVTable(TextTable table)
{
    static const CsvLayout layouts[] = {
        {"In", "Out", nullptr},
        {"Start", "End", "- looks like forscene csv"},
        {"TCDIN", "TCDOUT", "- looks like filemaker csv"},
    };
    const bool withColour = table.containsField(QStringLiteral("Color"));
    const QStringList ownHeadings = [&] {
        QStringList headings{QStringLiteral("In"), QStringLiteral("Out"), QStringLiteral("Name"),
                             QStringLiteral("Comment"), QStringLiteral("Rating")};
        if (withColour)
            headings.append(QStringLiteral("Color"));
        return headings;
    }();

    // A layout is recognised by its time headings on the first data line;
    // the own layout's other headings (Name, Comment) appear in the others too.
    QStringList firstLine;
    for (const TextTable::Line &line : table.lines()) {
        if (!line.isComment() && !line.fields.isEmpty()) {
            firstLine = line.fields;
            break;
        }
    }
    auto hasHeading = [&](const char *heading) {
        return std::any_of(firstLine.cbegin(), firstLine.cend(), [&](const QString &field) {
            return field.trimmed().compare(QLatin1String(heading), Qt::CaseInsensitive) == 0;
        });
    };
    const CsvLayout *chosen = &layouts[0];
    for (const CsvLayout &layout : layouts) {
        if (hasHeading(layout.in) || hasHeading(layout.out)) {
            chosen = &layout;
            if (layout.debugLine)
                qDebug() << layout.debugLine;
            break;
        }
    }
    const bool ownLayout = !chosen->debugLine;
    table.matchHeadings(ownLayout ? ownHeadings : QStringList{QLatin1String(chosen->in), QLatin1String(chosen->out)});
    const bool colourWanted = ownLayout && withColour;
    const QStringList extraHeadings = table.extraHeadings();

    QList<Kelm::LogEntryData> entries;
    for (const TextTable::Line &line : table.lines()) {
        if (line.isComment() || line.isHeading || line.fields.isEmpty())
            continue;
        QStringList extras = extraHeadings;
        const QString inText = table.fieldByHeading(QLatin1String(chosen->in), line);
        const QString outText = table.fieldByHeading(QLatin1String(chosen->out), line);
        const QString rating = table.fieldByHeading(QStringLiteral("Rating"), line);
        const QString name = table.fieldByHeading(QStringLiteral("Name"), line);
        QString comment = table.fieldByHeading(QStringLiteral("Comment"), line);
        QString colour = colourWanted ? table.fieldByHeading(QStringLiteral("Color"), line) : QString();
        if (comment.isEmpty() && extras.contains(QStringLiteral("Comments"))) {
            comment = table.fieldByHeading(QStringLiteral("Comments"), line);
            extras.removeAll(QStringLiteral("Comments"));
        }
        if (colour.isEmpty() && extras.contains(QStringLiteral("Color"))) {
            colour = table.fieldByHeading(QStringLiteral("Color"), line);
            extras.removeAll(QStringLiteral("Color"));
        }
        Kelm::LogEntryData entry = makeEntry(name, inText, outText, comment, rating);
        if (entry.inTime().isNull() && entry.outTime().isNull())
            continue;
        for (const QString &heading : qAsConst(extras))
            entry.setCustomValue(heading, table.fieldByHeading(heading, line));
        setColourFromText(entry, colour);
        entries.append(entry);
    }
    return entries;
}

bool logEntryFromXMLElement(const QDomElement &element, Kelm::LogEntryData *entry)
{
    using Util::Dom::elementText;
    *entry = makeEntry(elementText(element, QStringLiteral("name")), elementText(element, QStringLiteral("in")),
                       elementText(element, QStringLiteral("out")), elementText(element, QStringLiteral("comment")),
                       elementText(element, QStringLiteral("rating")));
    if (entry->inTime().isNull() && entry->outTime().isNull())
        return false;
    const QDomElement custom = Util::Dom::childElement(element, QStringLiteral("custom"));
    if (!custom.isNull())
        entry->setCustom(customFromXML(custom));
    setColourFromText(*entry, elementText(element, QStringLiteral("color")));
    return true;
}

QList<Kelm::LogEntryData> logEntriesFromXML(const QDomElement &element, int version)
{
    if (version != 1)
        qWarning() << "logEntriesFromXML: unexpected XML version:" << version;
    QList<Kelm::LogEntryData> entries;
    const QDomNodeList elements = element.elementsByTagName(QStringLiteral("logentry"));
    for (int i = 0; i < elements.size(); ++i) {
        Kelm::LogEntryData entry;
        if (logEntryFromXMLElement(elements.at(i).toElement(), &entry))
            entries.append(entry);
    }
    return entries;
}

} // namespace AssetIO
