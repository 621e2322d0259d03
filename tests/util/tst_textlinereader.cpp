/*
 * Checks that TextLineReader, which takes its text from a device in blocks, gives the same lines
 * as decoding the whole text at once. wholeTextLines() works out the expected lines from the
 * bytes, and the reader then gets the same bytes through a TrickleBuffer at several block sizes.
 * Two further tests look at the reported line ends and at a device that fails midway.
 */
#include "support/tricklebuffer.h"
#include "util/textlinereader.h"

#include <QBuffer>
#include <QTextCodec>
#include <QtTest>

namespace {

//! A buffer whose reads fail once half of it has been read.
class FailingBuffer : public QBuffer
{
public:
    explicit FailingBuffer(const QByteArray &bytes)
    {
        // setData() has to come first, since QBuffer refuses new data once it is open. Unbuffered
        // stops QIODevice from reading ahead, so pos() in readData() is the count of bytes already
        // handed out.
        setData(bytes);
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (pos() >= buffer().size() / 2)
            return -1;
        // Cutting the read at the half puts the failure on an exact byte: of 100 bytes, a request
        // for 64 at position 40 gives 10, and the next gets -1.
        return QBuffer::readData(data, qMin(maxSize, buffer().size() / 2 - pos()));
    }
};

//! The lines of the whole text decoded at once, split at every line end, with
//! no empty line after a last line end: what the line reader must give.
QStringList wholeTextLines(const QByteArray &bytes, bool markedUtf16)
{
    QString text;
    if (markedUtf16 && bytes.startsWith("\xFE\xFF"))
        text = QTextCodec::codecForName("UTF-16BE")->toUnicode(bytes.mid(2));
    else if (markedUtf16 && bytes.startsWith("\xFF\xFE"))
        text = QTextCodec::codecForName("UTF-16LE")->toUnicode(bytes.mid(2));
    else
        text = QString::fromUtf8(bytes);
    // Split by hand: a regular expression refuses text with a lone surrogate.
    QStringList lines;
    int start = 0;
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('\n') && text.at(i) != QLatin1Char('\r'))
            continue;
        lines.append(text.mid(start, i - start));
        // Stepping over the line feed keeps "\r\n" from adding an empty line: in "a\r\nb", i moves
        // from 1 to 2 and the next line starts at 3.
        if (text.at(i) == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

QByteArray utf16(const QString &text, bool bigEndian)
{
    QByteArray bytes = bigEndian ? QByteArray("\xFE\xFF", 2) : QByteArray("\xFF\xFE", 2);
    for (const QChar c : text) {
        const char high = char(c.unicode() >> 8);
        const char low = char(c.unicode() & 0xFF);
        // The length of 1 is needed because a bare char pointer is read up to a zero byte, and the
        // high byte of ASCII text is zero.
        bytes += bigEndian ? QByteArray{&high, 1} + QByteArray{&low, 1} : QByteArray{&low, 1} + QByteArray{&high, 1};
    }
    return bytes;
}

} // namespace

using TestSupport::TrickleBuffer;

class TestTextLineReader : public QObject
{
    Q_OBJECT

private slots:
    void linesOfTheWholeText_data();
    void linesOfTheWholeText();
    void lineEnds();
    void deviceFailure();
};

void TestTextLineReader::linesOfTheWholeText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("markedUtf16");
    // Texts with a NUL carry their length, as converting a plain literal would stop at the NUL. A
    // literal is split after a mark where the next letter is a hex digit, which the escape would
    // swallow.
    const QList<QPair<const char *, QByteArray>> texts{
        {"plain", "a,b\n1,2\n"},
        {"no last line end", "a\nb"},
        {"every line end", "a\r\nb\rc\nd\r\n\r\ne\r"},
        {"empty lines", "\n\n\r\r\n"},
        {"mark", "\xEF\xBB\xBF" "a\nb\n"},
        {"mark alone", "\xEF\xBB\xBF"},
        {"mark, then a line end", "\xEF\xBB\xBF\n"},
        {"later marks kept", "a\n\xEF\xBB\xBF" "b\n\xEF\xBB\xBF\xEF\xBB\xBF" "c"},
        {"two marks at the start", "\xEF\xBB\xBF\xEF\xBB\xBF" "a"},
        {"broken sequences at line ends", "a\xE2\x82\nb\xF0\x9F\r\nc\xC3"},
        {"characters of several bytes", "caf\xC3\xA9\n\xE6\x97\xA5\xF0\x9F\x98\x80\r\n"},
        {"empty", ""},
        {"a NUL ends the text", QByteArray("a\nb\0c\nd", 8)},
        {"a NUL first", QByteArray("\0abc\n", 5)},
        {"a NUL after a line end", QByteArray("a\r\0b", 4)},
    };
    for (const auto &text : texts) {
        QTest::addRow("utf-8: %s", text.first) << text.second << false;
        QTest::addRow("utf-8 or marked utf-16: %s", text.first) << text.second << true;
    }
    // The last two characters hold the bytes 0D 0A and 0A 0D but are not line ends, so splitting
    // bytes before decoding would fail here.
    const QString sample = QString::fromUtf8("a\r\nb\rc\n\xE6\x97\xA5\xF0\x9F\x98\x80\n") + QChar(0xFEFF)
                           + QStringLiteral("d\n") + QChar(0x0D0A) + QChar(0x0A0D);
    QTest::newRow("utf-16 big-endian") << utf16(sample, true) << true;
    QTest::newRow("utf-16 little-endian") << utf16(sample, false) << true;
    QTest::newRow("utf-16, a second mark") << utf16(QChar(0xFEFF) + QStringLiteral("x\ny"), false) << true;
    QTest::newRow("utf-16, an odd last byte") << utf16(QStringLiteral("x\n"), true) + "\x00" << true;
    QTest::newRow("utf-16, a lone surrogate") << utf16(QChar(0xD800) + QStringLiteral("\nz"), true) << true;
    QTest::newRow("utf-16 mark read as utf-8") << utf16(QStringLiteral("x\ny"), true) << false;
}

void TestTextLineReader::linesOfTheWholeText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, markedUtf16);
    const QStringList expected = wholeTextLines(bytes, markedUtf16);
    for (const qint64 blockSize : {1, 2, 3, 5, 1 << 20}) {
        TrickleBuffer device(bytes, blockSize);
        TextLineReader reader(&device, markedUtf16 ? TextLineReader::Utf8OrMarkedUtf16 : TextLineReader::Utf8);
        QStringList lines;
        QString line;
        while (reader.readLine(&line))
            lines.append(line);
        QCOMPARE(lines, expected);
        QCOMPARE(reader.lineNumber(), expected.size());
        QVERIFY(!reader.failed());
        QVERIFY(!reader.readLine(&line));
    }
}

void TestTextLineReader::lineEnds()
{
    // A "\r\n" split across two blocks is one line end.
    TrickleBuffer device("a\r\nb\rc\n\r\nd", 2);
    // The blocks are "a\r", "\nb", "\rc", "\n\r" and "\nd", so both "\r\n" pairs are split.
    TextLineReader reader(&device);
    QStringList ends;
    QString line;
    QString end;
    while (reader.readLine(&line, &end))
        ends.append(end);
    QCOMPARE(ends, QStringList({"\r\n", "\r", "\n", "\r\n", ""}));
}

void TestTextLineReader::deviceFailure()
{
    QByteArray text;
    for (int i = 0; i < 1000; ++i)
        text += "line " + QByteArray::number(i) + "\n";
    // The text is 8890 bytes long, so reads fail after 4445, which is 506 whole lines and one
    // byte.
    FailingBuffer device(text);
    TextLineReader reader(&device);
    QString line;
    int lines = 0;
    while (reader.readLine(&line))
        ++lines;
    // What was read before the failure is given; the reader tells that it did
    // not reach the end.
    QVERIFY(lines > 0 && lines < 1000);
    QVERIFY(reader.failed());
}

QTEST_GUILESS_MAIN(TestTextLineReader)
#include "tst_textlinereader.moc"
