/*
 * Turns log lists in several text forms into log entries, and writes one of those forms back. The
 * overloads that take bytes wrap them in a buffer through readLogList and run the device overload
 * of the same name. Timed texts pass through SegmentCollector, which gathers the lines under a
 * timecode line and hands the segment to a lambda that builds the entry and closes the one before
 * it. A CSV list is surveyed first, rewound, and then read record by record or passed on to the
 * marker reader. State lives in the locals of a call; the static data is constant patterns and one
 * layout table.
 */
#include "assetio/logentryimport.h"

#include "assetio/colournames.h"
#include "assetio/kelmxml.h"
#include "assetio/markerimport.h"
#include "assetio/timecodetext.h"
#include "util/dom.h"

#include "util/textlinereader.h"

#include <QBuffer>
#include <QDebug>
#include <QRegularExpression>

#include <functional>

#include <algorithm>

namespace {

// Decides where a segment starts, for subtitle bodies and transcripts alike. The match is anchored
// at the line's first character, so "00:00:05 Hello" starts a segment while the same text after a
// leading space is body text.
const QRegularExpression &timecodeLine()
{
    static const QRegularExpression re(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{2}:[0-9]{2}:[0-9]{2}.*")));
    return re;
}

// Accepts the -1 that indexOf gives for a heading that was not found, and positions past the end
// of a short row; both give a null string.
QString fieldAt(const QStringList &fields, int position)
{
    return position >= 0 && position < fields.size() ? fields.at(position) : QString();
}

//! Timecode lines with the lines that follow each, handed over one segment at
//! a time (trimmed) once the next timecode line or the end of the text shows
//! that it is complete; lines before the first timecode line belong to none.
class SegmentCollector
{
public:
    explicit SegmentCollector(const std::function<void(const AssetIO::TimedTextSegment &)> &take) : m_take(take) {}
    // Hands over the last segment, which has no following timecode line to complete it. The
    // callback therefore runs inside a destructor: what it captures must outlive the collector,
    // and it must not throw.
    ~SegmentCollector() { flush(); }

    void startSegment(const AssetIO::TimedTextSegment &segment)
    {
        // The pending segment has to go out before m_segment is overwritten, or it would be lost.
        flush();
        m_segment = segment;
        m_open = true;
    }
    void appendBody(const QString &line)
    {
        if (m_open)
            m_segment.bodyText += line + QLatin1Char('\n');
    }
    void flush()
    {
        if (!m_open)
            return;
        // Cleared so that a second flush, such as the destructor's after an explicit one, does not
        // hand over the same segment twice.
        m_open = false;
        m_segment.lineText = m_segment.lineText.trimmed();
        m_segment.bodyText = m_segment.bodyText.trimmed();
        m_take(m_segment);
    }

private:
    std::function<void(const AssetIO::TimedTextSegment &)> m_take;
    AssetIO::TimedTextSegment m_segment;
    bool m_open = false;
};

//! The position of the first \a needle in the device from where it stands, or
//! -1; the device is left where it was.
qint64 findInDevice(QIODevice *device, const QByteArray &needle)
{
    // The result is counted from this position, not from the start of the device: standing at 100
    // with the needle at 150 gives 50. A caller has to add pos() before it seeks.
    const qint64 start = device->pos();
    QByteArray window;
    qint64 windowStart = start;
    qint64 found = -1;
    while (found < 0) {
        const QByteArray block = device->read(64 * 1024);
        // An empty block means the end of the data or a failed read; both count as not found.
        if (block.isEmpty())
            break;
        window += block;
        const int at = window.indexOf(needle);
        if (at >= 0) {
            found = windowStart + at - start;
            break;
        }
        // Keep the tail that may begin the needle.
        const int keep = qMin(window.size(), needle.size() - 1);
        // windowStart stays the device position of the window's first byte. For a needle of 6
        // bytes and a first block of 65536, 5 bytes are kept and windowStart moves on by 65531, so
        // a needle split across two blocks is still found at its right position.
        windowStart += window.size() - keep;
        window = window.right(keep);
    }
    // The search has read ahead, so the position is restored by seeking; this needs a device with
    // random access.
    device->seek(start);
    return found;
}

//! A null out time of the last entry becomes the in time of the segment that follows.
void closePrevious(QList<Kelm::LogEntryData> &entries, const AssetIO::TimedTextSegment &segment)
{
    // Looks at the last entry alone, and an out time that was read from the text is left as it is.
    // If the new segment has no in time either, the entry stays open.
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
    // An empty or unknown colour name leaves the entry's colour as it was, so a bad name does not
    // cost the entry.
    if (text.isEmpty())
        return;
    const QColor colour = AssetIO::markerColourFromName(text);
    if (colour.isValid())
        entry.setColor(colour);
}

// Accepts "0", "12" and "-3" but not "007", "+1" or an empty text. It is a test of form and
// converts nothing, so the length of the number does not matter.
bool isCanonicalInteger(const QString &text)
{
    static const QRegularExpression re(QRegularExpression::anchoredPattern(QStringLiteral("-?(0|[1-9][0-9]*)")));
    return re.match(text).hasMatch();
}

// One set of time headings a CSV list may use. A null debugLine does more than silence the
// message: logEntriesFromCSV takes it as the mark of the program's own layout.
struct CsvLayout
{
    const char *in;
    const char *out;
    const char *debugLine;
};

} // namespace

namespace AssetIO {

// The buffer lives for the duration of this call, so a reader must return finished entries and not
// hold on to the device.
QList<Kelm::LogEntryData> readLogList(const QByteArray &bytes, QList<Kelm::LogEntryData> (*reader)(QIODevice *))
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return reader(&buffer);
}

QList<Kelm::LogEntryData> logEntriesFromAvidSubtitle(const QByteArray &bytes)
{
    // The name stands for both overloads; the parameter type of readLogList selects the one that
    // takes a device, so this is no recursion. The other overloads for bytes rely on the same
    // rule.
    return readLogList(bytes, &logEntriesFromAvidSubtitle);
}

QList<Kelm::LogEntryData> logEntriesFromAvidSubtitle(QIODevice *device)
{
    // The table begins after the first "Column" of the text.
    const qint64 column = findInDevice(device, "Column");
    // The 6 is the length of "Column". With the device at 0 and the word at 120, reading goes on
    // at 126, with whatever is left of that line. Without the word the table is read from where
    // the device stands.
    if (column >= 0)
        device->seek(device->pos() + column + 6);
    TextTable::Reader table(device, QLatin1Char('\t'));

    QList<Kelm::LogEntryData> entries;
    bool haveHeadings = false;
    // A heading the file lacks leaves its field empty in every entry.
    int name = -1, comments = -1, start = -1, end = -1;
    TextTable::Line line;
    while (table.next(&line)) {
        // This test comes before the one for headings, so short lines ahead of the table cannot be
        // mistaken for the heading line.
        if (line.fields.size() < 4) {
            qWarning() << "logEntriesFromAvidSubtitle: not enough values at line" << line.lineNumber;
            continue;
        }
        // The first line with four or more fields gives the column positions and makes no entry.
        // Headings are compared exactly, case included.
        if (!haveHeadings) {
            haveHeadings = true;
            name = line.fields.indexOf(QStringLiteral("Name"));
            comments = line.fields.indexOf(QStringLiteral("Comments"));
            start = line.fields.indexOf(QStringLiteral("Start"));
            end = line.fields.indexOf(QStringLiteral("End"));
            continue;
        }
        // The texts of this form carry no rating that is read here, so the entry gets a fixed 3.
        // Rows are kept even when their times are null.
        entries.append(Kelm::LogEntryData(QImage(), fieldAt(line.fields, name),
                                          timecodeFromString(fieldAt(line.fields, start)),
                                          timecodeFromString(fieldAt(line.fields, end)),
                                          fieldAt(line.fields, comments), 3));
    }
    return entries;
}

void readSubtitleSegments(QIODevice *device, const std::function<void(const TimedTextSegment &)> &take)
{
    // Both times need four parts, and the second must end the line: "00:00:01:00 00:00:03:12"
    // gives both times, but with a word after it the line does not match.
    static const QRegularExpression twoTimes(QRegularExpression::anchoredPattern(
        QStringLiteral("([0-9]{2}:[0-9]{2}:[0-9]{2}:[0-9]{2}).*([0-9]{2}:[0-9]{2}:[0-9]{2}:[0-9]{2})")));
    SegmentCollector segments(take);
    TextLineReader text(device);
    QString line;
    while (text.readLine(&line)) {
        if (timecodeLine().match(line).hasMatch()) {
            TimedTextSegment segment;
            const QRegularExpressionMatch match = twoTimes.match(line);
            if (match.hasMatch()) {
                segment.inTime = timecodeFromString(match.captured(1));
                segment.outTime = timecodeFromString(match.captured(2));
            }
            // A timecode line without two full times still starts a segment, with null times, so
            // the lines below it do not run into the body of the segment before.
            segments.startSegment(segment);
        } else {
            segments.appendBody(line);
        }
    }
}

QList<Kelm::LogEntryData> logEntriesFromSubtitleBody(const QByteArray &bytes)
{
    return readLogList(bytes, &logEntriesFromSubtitleBody);
}

QList<Kelm::LogEntryData> logEntriesFromSubtitleBody(QIODevice *device)
{
    QList<Kelm::LogEntryData> entries;
    readSubtitleSegments(device, [&entries](const TimedTextSegment &segment) {
        // Runs before the test for an empty segment, so that even a segment that yields no entry
        // can end the previous one.
        closePrevious(entries, segment);
        if (segment.isEmpty())
            return;
        QString comment = segment.bodyText.trimmed();
        // The closing mark is an ordinary line to the collector and lands in the last body.
        // "Hello", an empty line and the mark become "Hello" after the second trim.
        comment.remove(QStringLiteral("<end subtitles>"));
        entries.append(Kelm::LogEntryData(QImage(), QString(), segment.inTime, segment.outTime, comment.trimmed(), 3));
    });
    return entries;
}

QByteArray logEntriesToAvidSubtitle(const QList<Kelm::LogEntryData> &entries)
{
    // Two digits per part and colons throughout, for example "01:02:03:04", which is the form that
    // readSubtitleSegments matches.
    auto fields = [](const Media::Timecode &t) {
        return QString::asprintf("%02d:%02d:%02d:%02d", t.hours(), t.minutes(), t.seconds(), t.frame());
    };
    // On reading, this line falls before the first timecode line and so belongs to no segment.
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

// Tries the form with two times first, because a line with two times would also fit the form with
// one and its second time would end up in the text. A line that fits neither gives a default
// segment.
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
        // With an arrow, what follows the second time is not speech and is dropped: "00:00:01,500
        // --> 00:00:03,000 X1:40" gives two times and no line text. Without an arrow the rest of
        // the line is kept.
        if (!line.contains(QLatin1String("-->")))
            segment.lineText = match.captured(3);
        return segment;
    }
    // Whatever timecodeLine() accepts fits at least this form. "00:00:05 [Anna]" gives the in time
    // and " [Anna]"; the out time stays null until closePrevious fills it from the next segment.
    match = oneTime.match(line);
    if (match.hasMatch()) {
        segment.inTime = timecodeFromString(match.captured(1));
        segment.lineText = match.captured(2);
    }
    return segment;
}

void readTranscriptSegments(QIODevice *device, const std::function<void(const TimedTextSegment &)> &take)
{
    // Declared ahead of the reading loop and destroyed on return, which is when the last segment
    // reaches the callback.
    SegmentCollector segments(take);
    auto handle = [&segments](const QString &line) {
        if (timecodeLine().match(line).hasMatch())
            segments.startSegment(transcriptSegmentFromLine(line));
        else
            segments.appendBody(line);
    };
    TextLineReader text(device, TextLineReader::Utf8OrMarkedUtf16);
    QString line;
    // Reading stays one line ahead, since a number can be told from spoken text only by the line
    // after it.
    QString next;
    bool haveNext = text.readLine(&next);
    // A text that ends with a line end is read as if an empty line followed it.
    // The empty line only ever adds to a body, which is trimmed.
    while (haveNext) {
        line = next;
        haveNext = text.readLine(&next);
        // "12" before a timecode line is dropped, while "12" before other text, or as the last
        // line, is kept as body text.
        if (isCanonicalInteger(line.trimmed()) && haveNext) {
            // A SubRip sequence number: skipped when a timecode line follows.
            if (!timecodeLine().match(next).hasMatch())
                handle(line);
            handle(next);
            // Both lines have been dealt with, so a fresh line is needed for the look-ahead;
            // without it the next round would handle the same line again.
            haveNext = text.readLine(&next);
            continue;
        }
        handle(line);
    }
}

QList<Kelm::LogEntryData> logEntriesFromTranscript(const QByteArray &bytes)
{
    return readLogList(bytes, &logEntriesFromTranscript);
}

QList<Kelm::LogEntryData> logEntriesFromTranscript(QIODevice *device)
{
    QList<Kelm::LogEntryData> entries;
    readTranscriptSegments(device, [&entries](const TimedTextSegment &segment) {
        // The previous entry is closed first, even if this segment turns out to be empty.
        closePrevious(entries, segment);
        if (segment.isEmpty())
            return;
        QString name = segment.lineText.trimmed();
        // "[Anna]" becomes "Anna" and "[]" an empty name; a bracket on one side alone stays in the
        // name.
        if (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')) && name.size() >= 2)
            name = name.mid(1, name.size() - 2);
        entries.append(Kelm::LogEntryData(QImage(), name, segment.inTime, segment.outTime, segment.bodyText.trimmed(), 3));
    });
    // A bare timecode at the end serves to close the entry before it. "00:00:05 Hello" followed by
    // "00:00:09" first makes two entries; the second has no out time, name or comment and is
    // removed, leaving one from 5 to 9 seconds.
    if (!entries.isEmpty()) {
        const Kelm::LogEntryData &last = entries.last();
        if (last.outTime().isNull() && last.name().isEmpty() && last.comment().isEmpty())
            entries.removeLast();
    }
    return entries;
}

// Reads to the end of the device, so a caller that wants the records must seek back. An empty list
// leaves firstLine as constructed and both flags false.
CsvSurvey surveyCSV(QIODevice *device)
{
    CsvSurvey survey;
    TextTable::Reader table(device);
    TextTable::Line line;
    bool first = true;
    // A cell counts if it is the word alone, ignoring case and outer spaces: " timecode " does,
    // "Timecode in" does not. Cells of later lines count as well as the headings.
    auto holds = [](const QStringList &fields, QLatin1String text) {
        return std::any_of(fields.cbegin(), fields.cend(), [text](const QString &field) {
            return field.trimmed().compare(text, Qt::CaseInsensitive) == 0;
        });
    };
    while (table.next(&line)) {
        if (first) {
            survey.firstLine = line;
            first = false;
        }
        survey.timecode = survey.timecode || holds(line.fields, QLatin1String("Timecode"));
        survey.colour = survey.colour || holds(line.fields, QLatin1String("Color"));
    }
    return survey;
}

// The device must stand at the start of the list again, because the first line read here is taken
// to be firstLine and is the one left out when it holds headings.
void readCSVRecords(QIODevice *device, const TextTable::Line &firstLine, const QStringList &expectedHeadings,
                    const std::function<void(const TextTable &head, const TextTable::Line &line)> &take)
{
    // The headings are looked for on the first data line alone.
    TextTable head;
    // The table holds the first line alone and serves as the key to the columns; records are
    // passed beside it and not stored.
    head.addLine(firstLine);
    const bool headingLine = head.matchHeadings(expectedHeadings);
    TextTable::Reader table(device);
    TextTable::Line line;
    bool first = true;
    while (table.next(&line)) {
        // Without matching headings the first line is itself a record and is handed over like the
        // others.
        const bool heading = first && headingLine;
        first = false;
        if (!heading)
            take(head, line);
    }
}

QList<Kelm::LogEntryData> logEntriesFromCSV(const QByteArray &bytes)
{
    return readLogList(bytes, &logEntriesFromCSV);
}

QList<Kelm::LogEntryData> logEntriesFromCSV(QIODevice *device)
{
    const qint64 start = device->pos();
    const CsvSurvey survey = surveyCSV(device);
    // The survey has used up the device; both the marker reader and the second pass below start
    // from the saved position.
    device->seek(start);
    if (survey.timecode)
        return markerListFromCSV(device, survey.firstLine);

    // The order matters, since the first layout with a matching heading wins and the entry at
    // index 0 is also the fallback.
    static const CsvLayout layouts[] = {
        {"In", "Out", nullptr},
        {"Start", "End", "- looks like forscene csv"},
        {"TCDIN", "TCDOUT", "- looks like filemaker csv"},
    };
    const bool withColour = survey.colour;
    // The colour heading is expected only if the survey met it somewhere in the list.
    const QStringList ownHeadings = [&] {
        QStringList headings{QStringLiteral("In"), QStringLiteral("Out"), QStringLiteral("Name"),
                             QStringLiteral("Comment"), QStringLiteral("Rating")};
        if (withColour)
            headings.append(QStringLiteral("Color"));
        return headings;
    }();

    // A layout is recognised by its time headings on the first data line;
    // the own layout's other headings (Name, Comment) appear in the others too.
    const QStringList &firstLine = survey.firstLine.fields;
    auto hasHeading = [&](const char *heading) {
        return std::any_of(firstLine.cbegin(), firstLine.cend(), [&](const QString &field) {
            return field.trimmed().compare(QLatin1String(heading), Qt::CaseInsensitive) == 0;
        });
    };
    const CsvLayout *chosen = &layouts[0];
    for (const CsvLayout &layout : layouts) {
        // One of the two headings is enough: a list with "Start" but no "End" still takes the
        // second layout, and its out times are then looked up under a heading it lacks.
        if (hasHeading(layout.in) || hasHeading(layout.out)) {
            chosen = &layout;
            if (layout.debugLine)
                qDebug() << layout.debugLine;
            break;
        }
    }
    const bool ownLayout = !chosen->debugLine;
    const bool colourWanted = ownLayout && withColour;

    QList<Kelm::LogEntryData> entries;
    readCSVRecords(device, survey.firstLine,
                   ownLayout ? ownHeadings : QStringList{QLatin1String(chosen->in), QLatin1String(chosen->out)},
                   [&](const TextTable &table, const TextTable::Line &line) {
        // A copy for this record. Names taken out below are still there for the next line, where
        // the comment may be filled in differently.
        QStringList extras = table.extraHeadings();
        const QString inText = table.fieldByHeading(QLatin1String(chosen->in), line);
        const QString outText = table.fieldByHeading(QLatin1String(chosen->out), line);
        const QString rating = table.fieldByHeading(QStringLiteral("Rating"), line);
        const QString name = table.fieldByHeading(QStringLiteral("Name"), line);
        QString comment = table.fieldByHeading(QStringLiteral("Comment"), line);
        QString colour = colourWanted ? table.fieldByHeading(QStringLiteral("Color"), line) : QString();
        // "Comments" stands in for an empty comment and is then taken off the extras, or the same
        // text would also be stored as a custom value. If the comment is filled, "Comments"
        // remains a custom value.
        if (comment.isEmpty() && extras.contains(QStringLiteral("Comments"))) {
            comment = table.fieldByHeading(QStringLiteral("Comments"), line);
            extras.removeAll(QStringLiteral("Comments"));
        }
        // This is also how the layouts other than the own one get a colour, as colourWanted is
        // false for them.
        if (colour.isEmpty() && extras.contains(QStringLiteral("Color"))) {
            colour = table.fieldByHeading(QStringLiteral("Color"), line);
            extras.removeAll(QStringLiteral("Color"));
        }
        Kelm::LogEntryData entry = makeEntry(name, inText, outText, comment, rating);
        // One time is enough to keep a record; a line with neither is dropped without a warning.
        if (entry.inTime().isNull() && entry.outTime().isNull())
            return;
        // Columns not used up above are kept as custom values under their headings. qAsConst keeps
        // the loop from detaching the list.
        for (const QString &heading : qAsConst(extras))
            entry.setCustomValue(heading, table.fieldByHeading(heading, line));
        setColourFromText(entry, colour);
        entries.append(entry);
    });
    return entries;
}

// The entry is overwritten before the times are checked, so it has changed even when false is
// returned. The pointer must not be null.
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
    // Another version is reported but read in the same way.
    if (version != 1)
        qWarning() << "logEntriesFromXML: unexpected XML version:" << version;
    QList<Kelm::LogEntryData> entries;
    // Finds the elements at any depth below this one, not just its direct children.
    const QDomNodeList elements = element.elementsByTagName(QStringLiteral("logentry"));
    for (int i = 0; i < elements.size(); ++i) {
        Kelm::LogEntryData entry;
        if (logEntryFromXMLElement(elements.at(i).toElement(), &entry))
            entries.append(entry);
    }
    return entries;
}

} // namespace AssetIO
