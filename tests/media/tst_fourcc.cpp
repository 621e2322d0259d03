/*
 * Checks how four-character codes are built from text, packed into an integer, compared and
 * printed, and that the list of named constants holds no duplicates. Construction and equivalence
 * are driven by data tables, while the constants test expands the list macro so that it covers
 * each entry.
 */
#include "media/fourcc.h"
#include "support/messagelog.h"

#include <QSet>
#include <QTest>

using Media::FourCC;
using TestSupport::MessageLog;

class TestFourCC : public QObject
{
    Q_OBJECT

private slots:
    void construction_data();
    void construction();
    void equality();
    void equivalence_data();
    void equivalence();
    void constants();
};

void TestFourCC::construction_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<uint>("value");
    // The first character lands in the lowest byte: a is 0x61, v 0x76, c 0x63 and 1 is 0x31, which
    // gives 0x31637661.
    QTest::newRow("avc1") << "avc1" << "avc1" << uint(0x31637661);
    QTest::newRow("five characters") << "apch5" << "apch" << uint(0x68637061);
    // Short text is filled up with zero bytes, and toString() keeps them, so the result still has
    // four characters.
    QTest::newRow("two characters") << "ab" << QString("ab") + QChar(0) + QChar(0) << uint(0x6261);
    QTest::newRow("trailing blank") << "raw " << "raw " << uint(0x20776172);
    QTest::newRow("empty") << "" << "" << 0u;
    // The first zero byte ends the code: b and c are dropped, leaving only 0x61.
    QTest::newRow("embedded zero") << QString("a") + QChar(0) + "bc" << QString("a") + QChar(0) + QChar(0) + QChar(0)
                                   << 0x61u;
}

void TestFourCC::construction()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QFETCH(uint, value);
    const FourCC fromText(text);
    QCOMPARE(fromText.toString(), expected);
    QCOMPARE(fromText.toUInt(), quint32(value));
    const QByteArray bytes = text.toLatin1();
    // The char pointer and QString constructors must agree for each row, including text that is
    // too long or holds a zero.
    QCOMPARE(FourCC(bytes.constData()), fromText);
}

void TestFourCC::equality()
{
    QVERIFY(FourCC().isNull());
    QCOMPARE(FourCC().toString(), QString());
    QCOMPARE(FourCC().toUInt(), 0u);
    QCOMPARE(FourCC("avc1"), FourCC(QString("avc1")));
    QVERIFY(FourCC("JPEG") != FourCC("jpeg"));
    // Bytes after a first zero byte are not compared.
    QCOMPARE(FourCC("ab"), FourCC(QString("ab")));
    QVERIFY(FourCC("ab") != FourCC("abc"));
    // Lowest byte 97 is a and highest byte 49 is 1, so the packing doesn't depend on the text
    // conversion being right.
    QCOMPARE(Media::FourCCs::avc1().toUInt() & 0xff, 97u);
    QCOMPARE(Media::FourCCs::avc1().toUInt() >> 24, 49u);
    MessageLog log;
    qDebug() << Media::FourCCs::dvc_();
    QCOMPARE(log.texts(QtDebugMsg), QStringList{"fourcc:dvc "});
}

void TestFourCC::equivalence_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("equivalent");
    QTest::newRow("same") << "avc1" << "avc1" << true;
    QTest::newRow("dvc dvpn") << "dvc " << "dvpn" << true;
    QTest::newRow("dvpn dvc") << "dvpn" << "dvc " << true;
    QTest::newRow("in24 s24b") << "in24" << "s24b" << true;
    QTest::newRow("s24b in24") << "s24b" << "in24" << true;
    QTest::newRow("fl32 f32l") << "fl32" << "f32l" << true;
    QTest::newRow("f32b fl32") << "f32b" << "fl32" << true;
    // Equivalence isn't transitive: fl32 matches both f32l and f32b, yet those two don't match
    // each other. It therefore can't serve as a key for grouping codes.
    QTest::newRow("f32l f32b") << "f32l" << "f32b" << false;
    QTest::newRow("dvc dvpp") << "dvc " << "dvpp" << false;
    // A null code is no wildcard; it doesn't match a real one.
    QTest::newRow("null avc1") << "" << "avc1" << false;
}

void TestFourCC::equivalence()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, equivalent);
    QCOMPARE(FourCC::isEquivalent(FourCC(a), FourCC(b)), equivalent);
}

void TestFourCC::constants()
{
    QSet<QString> texts;
    int count = 0;
#define CHECK_CONSTANT(name, text)                                                                         \
    QCOMPARE(Media::FourCCs::name().toString(), QString(text));                                          \
    texts.insert(QString(text));                                                                            \
    ++count;
    KELM_FOURCC_LIST(CHECK_CONSTANT)
#undef CHECK_CONSTANT
    QCOMPARE(count, 108);
    // The counter sees each list entry and the set only distinct texts, so equal totals prove that
    // no two constants share a code. Case counts, as JPEG and jpeg are separate entries.
    QCOMPARE(texts.size(), 108);
    QVERIFY(texts.contains("2vuy") && texts.contains("rle ") && texts.contains("JPEG") && texts.contains("jpeg"));
}

QTEST_GUILESS_MAIN(TestFourCC)
#include "tst_fourcc.moc"
