/*
 * Checks the file hash against digests that Python computes over the same bytes. The setup writes
 * one file per size, runs Python once over all of them and stores the digests by path and version,
 * and the oracle test then looks them up. The temporary directory belongs to the test object, so
 * the files last as long as the tests. The remaining tests need no oracle: they work on memory
 * buffers, a missing path and the text form of a hash.
 */
#include "data/hash.h"
#include "support/testsupport.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using Kelm::Hash;

namespace {

// Python's hashlib over the sampled blocks: an oracle independent of QCryptographicHash.
const char *kOracle = R"(
import hashlib, os, sys
for path in sys.argv[1:]:
  data = open(path, 'rb').read(); size = len(data)
  for version in (1, 2, 4):
    if version == 1:
        part = data if size <= 4096 else data[:2048] + data[-2048:]
    else:
        b = 1024 if version == 2 else 4096
        if size <= 24 * b:
            part = data
        else:
            mid = (size - 4 * b) // 2
            part = data[:4 * b] + data[mid:mid + 4 * b] + data[-8 * b:] + str(size).encode()
    print(path, version, hashlib.md5(part).hexdigest())
)";

// Each limit of the sampling and the size one above it: 4096 for version 1, 24 * 1024 = 24576 for
// version 2 and 24 * 4096 = 98304 for version 4. The rest are an empty file and an odd size well
// past the limits.
const int kSizes[] = {0, 4096, 4097, 24576, 24577, 98304, 98305, 300001};

} // namespace

class TestHash : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QHash<QString, QByteArray> m_expected; // "path version" -> digest text

    QString pathFor(int size) const { return m_dir.filePath(QString("media-%1.bin").arg(size)); }

private slots:
    void initTestCase()
    {
        KELM_REQUIRE_PROGRAMS({TestSupport::python()});
        QStringList arguments{"-c", kOracle};
        for (int size : kSizes) {
            // The file is local to the loop body, so its destructor flushes and closes it before
            // Python opens it.
            QFile file(pathFor(size));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QByteArray bytes(size, Qt::Uninitialized);
            // Seeding with the size gives the same content on each run, so a failure can be
            // repeated.
            QRandomGenerator generator(size);
            for (char &c : bytes)
                c = char(generator.bounded(256));
            file.write(bytes);
            arguments.append(file.fileName());
        }
        // One interpreter for every case: starting python is the slow part.
        QByteArray out;
        QCOMPARE(TestSupport::runProgram(TestSupport::python(), arguments, &out), 0);
        for (const QByteArray &line : out.split('\n')) {
            const QList<QByteArray> parts = line.split(' ');
            // Keeps lines of exactly path, version and digest; the empty piece after the last
            // newline drops out.
            if (parts.size() == 3)
                m_expected.insert(QString::fromUtf8(parts[0] + ' ' + parts[1]), parts[2]);
        }
    }

    void digestMatchesOracle_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("version");
        for (int version : {1, 2, 4}) {
            for (int size : kSizes) {
                QTest::addRow("v%d size %d", version, size) << size << version;
            }
        }
    }

    void digestMatchesOracle()
    {
        QFETCH(int, size);
        QFETCH(int, version);
        const QString path = pathFor(size);
        const QByteArray expected = m_expected.value(path + ' ' + QString::number(version));
        // A digest missing from the oracle's output fails here instead of being compared as empty
        // text.
        QVERIFY(!expected.isEmpty());
        const Hash hash = Hash::digest(path, version);
        QVERIFY(hash.isValid());
        QCOMPARE(hash.version(), version);
        QCOMPARE(hash.digestText(), expected);
    }

    void sampledBlocksOnly()
    {
        // Bytes outside the three sampled blocks do not change a large file's hash.
        QByteArray a(200000, 'a');
        QByteArray b = a;
        // In 200000 bytes, version 4 samples 0 to 16383, 91808 to 108191 and the last 32768 from
        // 167232 on, so byte 20000 lies in a gap.
        b[20000] = 'b';
        QBuffer ba(&a), bb(&b);
        QCOMPARE(Hash::digest(ba, 4), Hash::digest(bb, 4));
        // One more byte changes both the last block and the size that is hashed with it.
        QByteArray c = a + 'x';
        QBuffer bc(&c);
        QVERIFY(Hash::digest(bc, 4) != Hash::digest(ba, 4));
        QVERIFY(!ba.isOpen()); // a device the digest opened is closed again
    }

    void unsupportedVersion()
    {
        QByteArray data("abc");
        QBuffer buffer(&data);
        QTest::ignoreMessage(QtWarningMsg, "digest: unsupported hash version: 3");
        QVERIFY(!Hash::digest(buffer, 3).isValid());
        QTest::ignoreMessage(QtWarningMsg, "digest: file does not exist: \"/no/such/file\"");
        QVERIFY(!Hash::digest(QStringLiteral("/no/such/file"), 4).isValid());
    }

    // The prefix is not the version itself: "1:" means 2 and "2:" means 4, while no prefix, "0:"
    // and "x:" all mean 1. An expected version of 0 stands for a refused text, and a digest must
    // have 32 characters.
    void text_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("warning");
        const QByteArray d(32, 'e');
        QTest::newRow("bare") << d << 1 << QString();
        QTest::newRow("0:") << "0:" + d << 1 << QString();
        QTest::newRow("x:") << "x:" + d << 1 << QString();
        QTest::newRow("1:") << "1:" + d << 2 << QString();
        QTest::newRow("2:") << "2:" + d << 4 << QString();
        QTest::newRow("3:") << "3:" + d << 0 << "Kelm::Hash::fromVersionedString: unknown version:";
        QTest::newRow("31") << QByteArray(31, 'e') << 0 << "Kelm::Hash::fromVersionedString: invalid string:";
        QTest::newRow("33") << QByteArray(33, 'e') << 0 << "Kelm::Hash::fromVersionedString: invalid string:";
        QTest::newRow("empty") << QByteArray() << 0 << "Kelm::Hash::fromVersionedString: invalid string:";
        QTest::newRow("short digest") << "2:" + QByteArray(31, 'e') << 0 << "Kelm::Hash::fromVersionedString: hash was: 31";
        QTest::newRow("three parts") << "2:" + d + ":" << 0 << "Kelm::Hash::fromVersionedString: invalid string:";
    }

    void text()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, version);
        QFETCH(QString, warning);
        if (!warning.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^" + QRegularExpression::escape(warning)));
        const Hash hash = Hash::fromVersionedString(text);
        QCOMPARE(hash.version(), version);
        QCOMPARE(hash.isValid(), version != 0);
        if (hash.isValid())
            QCOMPARE(Hash::fromVersionedString(hash.toVersionedString()), hash);
        else
            QVERIFY(hash.toVersionedString().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestHash)
#include "tst_hash.moc"
