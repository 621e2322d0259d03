/*
 * Parses separated text into records of fields and writes such records back as text. Reader::next
 * joins physical lines until the quotes balance, then take() splits the record through a private
 * TextTable that holds only the separator settings, and refuses a record of another width.
 * TextTable::read runs that loop over a byte array and collects the lines and errors.
 * matchHeadings fills the position map that fieldByHeading looks up, so it has to run first. In
 * the other direction, quoted() has to protect whatever the splitting and trimming here would
 * change.
 */
#include "util/texttable.h"

#include "util/textlinereader.h"

#include <QBuffer>
#include <QDebug>
#include <QLoggingCategory>
#include <QRegularExpression>

#include <algorithm>

// Per-line tracing of large imports is off unless asked for by a logging rule.
Q_LOGGING_CATEGORY(lcTextTable, "util.texttable", QtInfoMsg)

namespace {

const QChar quote = QLatin1Char('"');
const QChar semicolon = QLatin1Char(';');
const QChar comma = QLatin1Char(',');

// The quoted form matches too, so putting quotes around a first field that begins with # does not
// stop the line from being taken for a comment. Only the very start of the line is looked at: a
// space before the # makes it data.
bool isCommentLine(const QStringRef &line)
{
    return line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1String("\"#"));
}

// A doubled quote inside a quoted field flips the state twice and so leaves it as it was. In
// a,"b;c",d this counts two commas and no semicolon.
int countOutsideQuotes(const QString &text, QChar separator)
{
    int count = 0;
    bool inQuotes = false;
    for (const QChar c : text) {
        if (c == quote)
            inQuotes = !inQuotes;
        else if (c == separator && !inQuotes)
            ++count;
    }
    return count;
}

// Blanks outside the quotes are trimmed and those inside are kept. The field "say ""hi""" loses
// its outer quotes, then each doubled quote becomes one, which gives say "hi".
QString unquoted(const QStringRef &piece)
{
    const QStringRef field = piece.trimmed();
    // The size check keeps a lone quote character from counting as both the opening and the
    // closing one.
    if (field.size() >= 2 && field.startsWith(quote) && field.endsWith(quote))
        return field.mid(1, field.size() - 2).toString().replace(QLatin1String("\"\""), QLatin1String("\""));
    return field.toString();
}

} // namespace

TextTable::Reader::Reader(QIODevice *device, QChar separator)
    : m_text(std::make_unique<TextLineReader>(device)), m_table(std::make_unique<TextTable>())
{
    // With a null separator m_table keeps detection on and chooses anew for each record.
    if (!separator.isNull())
        m_table->setSeparator(separator);
}

// Defined here because the unique_ptr needs the complete TextLineReader to delete it, and the
// header only declares that class.
TextTable::Reader::~Reader() = default;

bool TextTable::Reader::failed() const
{
    return m_text->failed();
}

bool TextTable::Reader::next(Line *line)
{
    QString text;
    QString lineEnd;
    while (m_text->readLine(&text, &lineEnd)) {
        const int lineNumber = m_text->lineNumber();
        // Inside an open quoted field a line starting with "#" is content, not a
        // comment, or a written field holding such a line could not be read back.
        if (!m_inQuotes && isCommentLine(QStringRef(&text)))
            continue;

        qCDebug(lcTextTable) << "line:" << lineNumber << text;
        m_pending += text;
        if (text.count(quote) % 2)
            m_inQuotes = !m_inQuotes;
        if (m_inQuotes) {
            qCDebug(lcTextTable) << "wrapped line:";
            // The line break belongs to the field and is kept as written.
            m_pending += lineEnd;
            // Set on the first line of a wrapped record only, so that further lines do not move
            // its number.
            if (m_pendingFirstLine < 0)
                m_pendingFirstLine = lineNumber;
            continue;
        }
        const int recordLine = m_pendingFirstLine >= 0 ? m_pendingFirstLine : lineNumber;
        m_pendingFirstLine = -1;
        const QString record = m_pending;
        m_pending.clear();
        // False here means an empty or refused record, not the end of the text, so the loop goes
        // on with the next line.
        if (take(record, recordLine, lineNumber, line))
            return true;
    }
    // After an unbalanced quote, later lines, those starting with # included, join the same record
    // until one with an odd number of quotes comes. The record dropped here can therefore span
    // much of the text.
    if (m_inQuotes) {
        qCWarning(lcTextTable) << "TextTable::read: dropped the record from line" << m_pendingFirstLine
                               << "whose quoted field is not closed";
        m_inQuotes = false;
        m_pending.clear();
    }
    return false;
}

// Fills the line only for a record that is kept; on false the caller's line is left untouched.
bool TextTable::Reader::take(const QString &record, int lineNumber, int lastPhysicalLine, Line *line)
{
    const QStringList fields = m_table->tokenise(record);
    qCDebug(lcTextTable) << "fields:" << fields.size();
    qCDebug(lcTextTable) << "fields:" << fields;
    // This is true for an empty list as well, so a record in which detection found no separator is
    // skipped just like one of empty fields only.
    const bool empty = std::all_of(fields.begin(), fields.end(), [](const QString &f) { return f.isEmpty(); });
    if (empty) {
        qCDebug(lcTextTable) << "ignoring empty line";
        return false;
    }
    // The count is -1 until the first kept record, which sets the width for all that follow. The
    // error names the last physical line of a wrapped record, while Line::lineNumber holds its
    // first.
    if (m_fieldCount >= 0 && fields.size() != m_fieldCount) {
        m_errors.append(QStringLiteral("Line: %1. Fields count mismatch").arg(lastPhysicalLine));
        return false;
    }
    m_fieldCount = fields.size();
    *line = Line();
    line->lineNumber = lineNumber;
    line->fields = fields;
    return true;
}

TextTable TextTable::read(const QByteArray &bytes, QChar separator)
{
    TextTable table;
    // The reader splits with a table of its own; this one needs the separator too, because write()
    // joins the fields with it.
    if (!separator.isNull())
        table.setSeparator(separator);
    QBuffer buffer;
    // The data has to be set before opening, as QBuffer ignores setData() while it is open.
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    Reader reader(&buffer, separator);
    Line line;
    // The reader lets only one field count through, so the check in addLine() would find nothing
    // to report.
    while (reader.next(&line))
        table.appendLine(line);
    table.m_errors = reader.errors();
    return table;
}

QChar TextTable::chooseSeparator(const QString &text) const
{
    if (!m_detectSeparator)
        return m_separator;
    const QChar candidates[] = {m_separator, semicolon};
    QChar chosen;
    int best = 0;
    // Separators inside quoted fields do not count, so a comma table whose
    // fields hold semicolons is still read as a comma table.
    for (const QChar candidate : candidates) {
        const int count = countOutsideQuotes(text, candidate);
        // The strict comparison gives a tie to the comma, which is tried first, and leaves the
        // choice null when neither occurs. So a,b;c splits at the comma and a;b;c,d at the
        // semicolon.
        if (count > best) {
            best = count;
            chosen = candidate;
        }
    }
    if (chosen.isNull()) {
        qCWarning(lcTextTable) << "No separator found in: " << text << "options were:"
                               << QList<QChar>{m_separator, semicolon};
    } else {
        qCDebug(lcTextTable) << "separator chosen:" << chosen;
    }
    return chosen;
}

QStringList TextTable::tokenise(const QString &text) const
{
    qCDebug(lcTextTable) << "tokenise:" << text;
    const QChar separator = chooseSeparator(text);
    if (separator.isNull())
        return {};

    // What follows the last separator is a field even when it is empty: a,b, gives three fields.
    QStringList fields;
    bool inQuotes = false;
    int start = 0;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == quote) {
            inQuotes = !inQuotes;
        } else if (c == separator && !inQuotes) {
            fields.append(unquoted(text.midRef(start, i - start)));
            start = i + 1;
        }
    }
    // A field whose quote never closes is dropped.
    if (!inQuotes)
        fields.append(unquoted(text.midRef(start)));
    return fields;
}

void TextTable::setSeparator(QChar separator)
{
    m_separator = separator;
    m_detectSeparator = false;
}

void TextTable::addComment(const QString &text)
{
    Line line;
    // A null comment marks a data line, so a null text is stored as an empty but non-null one to
    // remain a comment.
    line.comment = text.isNull() ? QStringLiteral("") : text;
    appendLine(line);
}

void TextTable::addFields(const QStringList &fields)
{
    Line line;
    line.fields = fields;
    addLine(line);
}

void TextTable::addLine(const Line &line)
{
    if (!line.isComment()) {
        const int count = line.fields.size();
        // Data lines less those of the same width: with five lines, four of them of three fields,
        // adding another of three gives 1. A width not seen before counts as 0 and so differs from
        // all of them.
        const int differing = m_dataLines - m_fieldCounts.value(count);
        if (differing > 0) {
            qCWarning(lcTextTable).noquote() << "field count mismatch when adding new line:"
                                             << "(" + line.fields.join(QLatin1String(", ")) + ")"
                                             << "differs from" << differing << "line(s)";
        }
    }
    appendLine(line);
}

// Lines enter m_lines only here, which keeps the counts that addLine() relies on in step with
// them.
void TextTable::appendLine(const Line &line)
{
    if (!line.isComment()) {
        ++m_fieldCounts[line.fields.size()];
        ++m_dataLines;
    }
    m_lines.append(line);
}

bool TextTable::matchHeadings(const QStringList &expectedHeadings)
{
    m_headingPositions.clear();
    m_extraHeadings.clear();

    // Points into m_lines, so nothing may be appended while it is in use.
    Line *candidate = nullptr;
    for (Line &line : m_lines) {
        if (!line.isComment() && !line.fields.isEmpty() && !line.isHeading) {
            candidate = &line;
            break;
        }
    }
    if (candidate) {
        for (const QString &heading : expectedHeadings) {
            const QString wanted = heading.trimmed();
            // The search does not stop at a match: when two columns carry the same heading, the
            // later one replaces the earlier.
            for (int i = 0; i < candidate->fields.size(); ++i) {
                if (candidate->fields.at(i).trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
                    m_headingPositions.insert(heading.toLower(), i);
            }
        }
    }
    // One match is enough to make the line the heading line. Without any, it stays a data line and
    // the caller's own order is used.
    if (!candidate || m_headingPositions.isEmpty()) {
        qCDebug(lcTextTable) << "no headings matched.  using default positions";
        for (int i = 0; i < expectedHeadings.size(); ++i)
            m_headingPositions.insert(expectedHeadings.at(i).toLower(), i);
        return false;
    }

    qCDebug(lcTextTable) << "matched headings on line" << candidate->lineNumber;
    candidate->isHeading = true;
    // Expected headings are keyed in lower case, extra ones in their own spelling. With Name
    // expected and the columns NAME and Colour, the keys are name and Colour, which is why
    // fieldByHeading() tries the text as given before its lower-case form.
    for (int i = 0; i < candidate->fields.size(); ++i) {
        const QString field = candidate->fields.at(i).trimmed();
        if (m_headingPositions.contains(field.toLower()))
            continue;
        m_headingPositions.insert(field, i);
        m_extraHeadings.append(field);
    }
    qCDebug(lcTextTable) << "extra headings:" << m_extraHeadings;
    return true;
}

bool TextTable::containsField(const QString &text) const
{
    const QString wanted = text.trimmed();
    for (const Line &line : m_lines) {
        if (line.isComment() || line.isHeading)
            continue;
        for (const QString &field : line.fields) {
            if (field.trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
                return true;
        }
    }
    return false;
}

QString TextTable::fieldByHeading(const QString &heading, const Line &line) const
{
    auto it = m_headingPositions.constFind(heading);
    if (it == m_headingPositions.constEnd())
        it = m_headingPositions.constFind(heading.toLower());
    if (it == m_headingPositions.constEnd()) {
        qCDebug(lcTextTable) << "unknown heading:" << heading;
        return QString();
    }
    const int position = it.value();
    // Default positions can lie beyond a short line: with five expected headings and three fields,
    // positions 3 and 4 have no field.
    if (position < 0 || position >= line.fields.size()) {
        qCDebug(lcTextTable) << "heading is outside range of line fields:" << heading << position;
        return QString();
    }
    return line.fields.at(position);
}

QString TextTable::quoted(const QString &field) const
{
    bool needed = field.contains(m_separator) || field.contains(quote) || field.contains(QLatin1Char('\n'))
                  || field.contains(QLatin1Char('\r'));
    // The reader trims unquoted fields, and under detection it counts commas
    // and semicolons outside quotes.
    needed = needed || (!field.isEmpty() && (field.front().isSpace() || field.back().isSpace()));
    // A text that starts with U+FEFF loses it as a byte-order mark when read.
    needed = needed || field.startsWith(QChar(QChar::ByteOrderMark));
    if ((m_separator == comma || m_separator == semicolon) && !needed)
        needed = field.contains(comma) || field.contains(semicolon);
    if (!needed)
        return field;
    QString text = field;
    // Inner quotes are doubled before the outer ones are added, or those would be doubled too: a"b
    // becomes "a""b".
    text.replace(quote, QLatin1String("\"\""));
    return quote + text + quote;
}

QByteArray TextTable::write(bool byteOrderMark) const
{
    QString text;
    for (const Line &line : m_lines) {
        if (line.isComment()) {
            // Each line of a comment is a comment line of its own; a bare line
            // break would start a data record.
            static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
            // The pattern tries "\r\n" first, so that pair makes one break and not two. An empty
            // comment still yields one part and is written as a line of its own.
            const QVector<QStringRef> parts = line.comment.splitRef(lineBreak);
            for (const QStringRef &part : parts) {
                text += QLatin1String("# ");
                text += part;
                text += QLatin1Char('\n');
            }
            continue;
        }
        if (!line.fields.isEmpty() && line.fields.first().startsWith(QLatin1Char('#'))) {
            qCWarning(lcTextTable) << "TextTable::write: a first field beginning with # reads back as a comment:"
                                   << line.fields.first();
        }
        for (int i = 0; i < line.fields.size(); ++i) {
            if (i > 0)
                text += m_separator;
            text += quoted(line.fields.at(i));
        }
        text += QLatin1Char('\n');
    }
    QByteArray bytes;
    if (byteOrderMark)
        bytes = QByteArrayLiteral("\xEF\xBB\xBF");
    bytes += text.toUtf8();
    return bytes;
}
