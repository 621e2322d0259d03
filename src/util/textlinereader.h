#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;
class QTextCodec;

//! Reads the text of a device one line at a time, holding no more of it than a
//! block and the line being read, so that a reader of a large list never holds
//! the whole file as text. Lines end at "\n", "\r\n" or a lone "\r"; a text that
//! ends with a line end has no empty line after it. The text is UTF-8, or, when
//! asked for, UTF-16 in the byte order of the byte-order mark it starts with. A
//! byte-order mark at the start of the text is skipped and any later one kept:
//! the lines are those of the whole text decoded at once, which in UTF-8 ends at
//! a NUL byte (with a warning: what follows it is not read).
class TextLineReader
{
public:
    enum Encoding {
        Utf8,
        //! UTF-16 when the text starts with a UTF-16 byte-order mark, else UTF-8.
        Utf8OrMarkedUtf16,
    };

    //! Reads \a device, open for reading, from where it stands.
    explicit TextLineReader(QIODevice *device, Encoding encoding = Utf8);

    //! The next line without its line end (given in \a lineEnd when asked for:
    //! "\n", "\r\n", "\r", or empty for a last line without one); false when the
    //! text has ended or the device failed (failed() tells which).
    bool readLine(QString *line, QString *lineEnd = nullptr);
    //! The number of the line read last (from 1).
    int lineNumber() const { return m_lineNumber; }
    //! Whether reading ended at a device error (a device whose reader was asked
    //! to stop ends so too) rather than at the end of the text; the line the
    //! error cut short is not given.
    bool failed() const { return m_failed; }

private:
    bool fill();
    void chooseEncoding();
    //! The code unit (a byte of UTF-8) at a byte position of the block.
    ushort unitAt(int position) const;
    //! The position of the next "\n" or "\r" at or after \a from, or -1.
    int lineEndAt(int from) const;
    QString decode(int from, int size) const;

    QIODevice *m_device;
    Encoding m_encoding;
    //! Bytes per code unit: 1 for UTF-8, 2 for UTF-16.
    int m_unit = 1;
    bool m_bigEndian = false;
    QTextCodec *m_utf16 = nullptr;
    QByteArray m_bytes;
    int m_position = 0;
    int m_lineNumber = 0;
    bool m_started = false;
    bool m_atEnd = false;
    bool m_endedAtNul = false;
    bool m_failed = false;
};
