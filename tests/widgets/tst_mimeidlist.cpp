/*
 * Checks how lists of clip ids travel through QMimeData as raw bytes, in both directions. The
 * reading test stores hand-written bytes and compares the decoded ids and any warning; the writing
 * test encodes ids, compares the bytes and then decodes them again. Both work on a QMimeData local
 * to the row, so rows do not affect each other. A last test passes null data to both functions.
 */
#include "widgets/mimeidlist.h"

#include "support/messagelog.h"

#include <QMimeData>
#include <QtTest>

#include <limits>

using TestSupport::MessageLog;

namespace {

const QString ClipIds = QStringLiteral("application/clip.id.list");

// Two digits make a byte and eight make one id, high byte first: "00000100" is 256.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

} // namespace

class tst_MimeIdList : public QObject
{
    Q_OBJECT

private slots:
    void reads_data();
    void reads();
    void writes_data();
    void writes();
    void nullData();
};

void tst_MimeIdList::reads_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QList<qint32>>("ids");
    // Count of bytes left over after the last whole id; 0 also means that no warning may be
    // logged.
    QTest::addColumn<int>("torn");

    QTest::newRow("two") << hex("0000000700000100") << ClipIds << QList<qint32>{7, 256} << 0;
    QTest::newRow("three") << hex("000000010000000200000003") << ClipIds << QList<qint32>{1, 2, 3} << 0;
    QTest::newRow("sign and extremes") << hex("ffffffff800000007fffffff") << ClipIds
                                       << QList<qint32>{-1, std::numeric_limits<qint32>::min(),
                                                        std::numeric_limits<qint32>::max()}
                                       << 0;
    QTest::newRow("empty") << QByteArray() << ClipIds << QList<qint32>() << 0;
    // Six bytes: the first four give 7, the remaining two are dropped and reported.
    QTest::newRow("torn last id") << hex("000000070000") << ClipIds << QList<qint32>{7} << 2;
    QTest::newRow("three bytes past the last id")
        << hex("00000001000000") << ClipIds << QList<qint32>{1} << 3;
    QTest::newRow("only a torn id") << hex("000001") << ClipIds << QList<qint32>() << 3;
    // No count leads the list: a first word that would claim two billion ids
    // sizes nothing and is an id like the others.
    QTest::newRow("first word no count")
        << hex("7fffffff00000005") << ClipIds << QList<qint32>{0x7fffffff, 5} << 0;
    // reads() stores the bytes under ClipIds whatever the row says, so asking for another format
    // must give an empty list without a warning.
    QTest::newRow("format not held") << hex("00000007") << QStringLiteral("application/sequence.id.list")
                                     << QList<qint32>() << 0;
    QTest::newRow("no format") << hex("00000007") << QString() << QList<qint32>() << 0;
}

void tst_MimeIdList::reads()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, format);
    QFETCH(QList<qint32>, ids);
    QFETCH(int, torn);
    QMimeData data;
    data.setData(ClipIds, bytes);
    MessageLog log;
    QCOMPARE(idListFromMimeData(&data, format), ids);
    if (torn == 0) {
        QVERIFY2(log.warnings().isEmpty(), qPrintable(log.warningText()));
    } else {
        // The warning has to name the function, the format and the leftover count, such as "ends
        // in 2 byte" for the six-byte row.
        QVERIFY2(log.contains(QtWarningMsg, QStringList{QStringLiteral("idListFromMimeData:"), format,
                                                         QStringLiteral("ends in %1 byte").arg(torn)}),
                 qPrintable(log.warningText()));
    }
}

void tst_MimeIdList::writes_data()
{
    QTest::addColumn<QList<int>>("ids");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("three") << QList<int>{1, 2, 3} << hex("000000010000000200000003");
    QTest::newRow("sign and extremes")
        << QList<int>{-1, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}
        << hex("ffffffff800000007fffffff");
    // Nothing is stored for no ids: a drop target tells an absent list by its format.
    QTest::newRow("none") << QList<int>() << QByteArray();
}

void tst_MimeIdList::writes()
{
    QFETCH(QList<int>, ids);
    QFETCH(QByteArray, bytes);
    QMimeData data;
    setIdListMimeData(&data, ClipIds, ids);
    QCOMPARE(data.hasFormat(ClipIds), !ids.isEmpty());
    QCOMPARE(data.data(ClipIds), bytes);
    // Reading back closes the circle: the ids survive unchanged, and for no ids the absent format
    // reads as an empty list.
    QCOMPARE(idListFromMimeData(&data, ClipIds), ids);
}

void tst_MimeIdList::nullData()
{
    // Writing to null has no result to compare; the call just has to return. Reading from null
    // must give an empty list.
    setIdListMimeData(nullptr, ClipIds, {1});
    QCOMPARE(idListFromMimeData(nullptr, ClipIds), QList<qint32>());
}

QTEST_MAIN(tst_MimeIdList)
#include "tst_mimeidlist.moc"
