#pragma once

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

class QIODevice;
class TextLineReader;

//! A table of text lines of fields, read from and written to comma-, semicolon-
//! or otherwise separated text with RFC 4180 quoting, comment lines starting with
//! "#" and records wrapped over several lines inside quotes. The columns are found
//! by their headings. A value: copies are independent.
class TextTable
{
public:
    struct Line
    {
        //! The physical line (from 1) on which the record began; -1 when added by a program.
        int lineNumber = -1;
        QStringList fields;
        //! Null for a data line; a comment line has no fields.
        QString comment;
        bool isHeading = false;

        bool isComment() const { return !comment.isNull(); }
    };

    //! Reads the data lines of UTF-8 text one at a time, as read() would keep
    //! them, holding no more of the text than a block and one record: a reader
    //! of a large list keeps only what it makes of each line.
    class Reader
    {
    public:
        //! Reads \a device, open for reading, from where it stands.
        explicit Reader(QIODevice *device, QChar separator = QChar());
        ~Reader();

        //! The next data line; false at the end of the text or at a device error.
        bool next(Line *line);
        //! The records refused so far (field counts that differ from the first line's).
        QStringList errors() const { return m_errors; }
        //! Whether the text ended at a device error (or a stopped reader).
        bool failed() const;

    private:
        bool take(const QString &record, int lineNumber, int lastPhysicalLine, Line *line);

        std::unique_ptr<TextLineReader> m_text;
        //! The separator settings, for tokenising.
        std::unique_ptr<TextTable> m_table;
        QStringList m_errors;
        QString m_pending;
        int m_pendingFirstLine = -1;
        bool m_inQuotes = false;
        int m_fieldCount = -1;
    };

    TextTable() = default;

    //! Reads UTF-8 text. A null separator detects "," or ";" for every record.
    //! Records whose field count differs from the first line's are refused and
    //! named in errors().
    static TextTable read(const QByteArray &bytes, QChar separator = QChar());

    //! Stores the separator and turns detection off.
    void setSeparator(QChar separator);
    QChar separator() const { return m_separator; }
    bool detectSeparator() const { return m_detectSeparator; }

    //! A comment of several lines becomes several comment lines when written.
    void addComment(const QString &text);
    void addFields(const QStringList &fields);
    //! Appends the line; a data line whose field count differs from lines
    //! already present is logged but appended all the same.
    void addLine(const Line &line);

    const QVector<Line> &lines() const { return m_lines; }
    QStringList errors() const { return m_errors; }

    //! Finds the expected headings (trimmed, any case) on the first data line
    //! not yet taken as heading line and marks it. Returns false, with the
    //! positions 0, 1, 2 ... in the order of the expected headings, when none matched.
    bool matchHeadings(const QStringList &expectedHeadings);
    //! True when a data line other than the heading line holds the text
    //! (trimmed, any case).
    bool containsField(const QString &text) const;
    //! The line's field under the heading (as given, else in lower case), or a null text.
    QString fieldByHeading(const QString &heading, const Line &line) const;
    QStringList extraHeadings() const { return m_extraHeadings; }
    QMap<QString, int> headingPositions() const { return m_headingPositions; }

    //! The table as UTF-8 text, every line ended by a line feed. Fields are quoted
    //! where the reader would otherwise split, wrap or trim them.
    QByteArray write(bool byteOrderMark = false) const;

    //! Splits one record into fields with this table's separator choice;
    //! returns no fields when detection finds no separator.
    QStringList tokenise(const QString &text) const;

private:
    void appendLine(const Line &line);
    QChar chooseSeparator(const QString &text) const;
    QString quoted(const QString &field) const;

    QVector<Line> m_lines;
    QStringList m_errors;
    QChar m_separator = QLatin1Char(',');
    bool m_detectSeparator = true;
    QMap<QString, int> m_headingPositions;
    QStringList m_extraHeadings;
    //! Number of data lines per field count, so that adding a line checks the
    //! counts in constant time.
    QHash<int, int> m_fieldCounts;
    int m_dataLines = 0;
};
