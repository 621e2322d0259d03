/*
 * Holds the encoding registry, the encoding factories and the binary stream form to fixed
 * expectations. A golden text table is the reference: describe() turns an Encoding into one such
 * line and golden() indexes the lines by id, so the registry and factory tests compare whole
 * strings. The stream tests work on raw bytes, with streamed() building the input and readBack()
 * parsing it. All tests share one process and so one registry, which makes the order of the slots
 * matter for the first of them.
 */
#include "media/encodings.h"
#include "support/messagelog.h"

#include <QDataStream>
#include <QFile>
#include <QMap>
#include <QSet>
#include <QTest>

#include <climits>
#include <thread>
#include <vector>

using namespace Media;
using TestSupport::MessageLog;

namespace {

// The quotes keep padding visible: a code such as "raw " shows its trailing blank, and a bare -
// can only mean a null code.
QString fourccText(const FourCC &code)
{
    return code.isNull() ? QStringLiteral("-") : QLatin1Char('"') + code.toString() + QLatin1Char('"');
}

//! One encoding in the golden file's line form.
QString describe(const Encoding &e, bool registered)
{
    const FrameGeometry g = e.geometry();
    QString raster = QStringLiteral("none");
    if (!g.isNull()) {
        raster = QStringLiteral("%1x%2").arg(g.activeSize().width()).arg(g.activeSize().height());
        const bool whole = g.left() == 0 && g.top() == 0 && g.right() == g.size().width()
            && g.bottom() == g.size().height();
        // Here lines are cut from the top only. A 720 x 512 frame with top 32 and bottom 512 has a
        // 720 x 480 active area and becomes "720x480+32". Any other partial area collapses to "odd
        // geometry".
        const bool topLines = g.left() == 0 && g.right() == g.size().width() && g.bottom() == g.size().height()
            && g.top() > 0;
        if (topLines)
            raster += QStringLiteral("+%1").arg(g.top());
        else if (!whole)
            raster = QStringLiteral("odd geometry");
    }
    const auto dominance = e.dominance();
    // dominance() yields a presence flag and a number. A present number outside this map prints as
    // ?, so it can't pass for a known letter or for "-".
    const QMap<int, QString> dominanceLetters = {{1, "P"}, {3, "T"}, {4, "B"}};
    const auto bitrate = e.bitrate();
    const auto sampleSize = e.frameSampleSize();
    const auto aspect = e.explicitAspectRatio();
    // The order is the golden file's column order. golden() reads the id back from the first
    // field, and everyRegisteredEncoding() looks for the registered flag at the end of the line.
    // The bitrate is printed with 17 significant digits, enough to tell any two doubles apart.
    QStringList fields = {QString::number(e.id()),
                          QString::number(e.family()),
                          e.internalName(),
                          e.displayName(),
                          raster,
                          QString::number(e.pixelPacking()),
                          dominance.first ? dominanceLetters.value(dominance.second, "?") : QStringLiteral("-"),
                          fourccText(e.fourcc1()) + "/" + fourccText(e.fourcc2()) + "/" + fourccText(e.fourcc3()),
                          bitrate.first ? QString::number(bitrate.second.megabitsPerSecond(), 'g', 17) : "-",
                          sampleSize.first ? QString::number(sampleSize.second) : "-",
                          aspect.first ? aspect.second.toRatioString() : QStringLiteral("-"),
                          QString::number(e.colorRange()),
                          registered ? "yes" : "no"};
    return fields.join(QStringLiteral(" | "));
}

//! Golden lines by id, from the fixture that lists every encoding.
QMap<int, QString> golden()
{
    QFile file(QStringLiteral(KELM_SOURCE_DIR "/tests/media/encodings.golden"));
    // Aborts the whole run instead of returning an empty map, because the comparisons mean nothing
    // without the table.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read the golden encoding table");
    QMap<int, QString> lines;
    for (const QByteArray &raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw);
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        // A repeated id replaces the earlier line, so a duplicate shows up as a wrong total in
        // everyRegisteredEncoding().
        lines.insert(line.section(QStringLiteral(" | "), 0, 0).toInt(), line);
    }
    return lines;
}

// Writes the id and the geometry separately instead of streaming an Encoding, so a test can pair
// an id with a geometry its registry entry doesn't have. The layout is the one streamForm() pins
// down.
QByteArray streamed(qint32 id, const FrameGeometry &geometry)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << id << geometry;
    return bytes;
}

Encoding readBack(const QByteArray &bytes)
{
    QDataStream in(bytes);
    // Starts from a non-null encoding, so a null result proves that the read reset the target,
    // even when the input was cut short.
    Encoding e = Encodings::prores_hq();
    in >> e;
    return e;
}

} // namespace

class TestEncodingRegistry : public QObject
{
    Q_OBJECT

private slots:
    // Must stay the first slot: Qt Test runs slots in declaration order, and a lookup in an
    // earlier test would build the map before the threads could compete for it.
    void firstLookupFromManyThreads();
    void everyRegisteredEncoding();
    void everyFactory();
    void lookups();
    void familyNames();
    void streamForm();
    void streamReading_data();
    void streamReading();
};

void TestEncodingRegistry::firstLookupFromManyThreads()
{
    // A fresh process: family names first must not stop the encodings map
    // from being built later.
    QCOMPARE(Encoding::familyName(29), QString("Avid Proxy"));
    std::vector<std::thread> threads;
    // Sized before the threads start, so each one writes its own element and the vector doesn't
    // reallocate under them.
    std::vector<QString> names(12);
    for (int i = 0; i < 12; ++i)
        threads.emplace_back([&names, i] { names[i] = Encoding::fromId(902).internalName(); });
    // Joining comes before the comparison, since until then the names may still be written.
    for (std::thread &thread : threads)
        thread.join();
    QCOMPARE(names, std::vector<QString>(12, "dnx 120mbit 1080i50"));
    QCOMPARE(Encoding::all().size(), 255);
}

void TestEncodingRegistry::everyRegisteredEncoding()
{
    const QMap<int, QString> lines = golden();
    QCOMPARE(lines.size(), 263);
    const QList<Encoding> all = Encoding::all();
    QCOMPARE(all.size(), 255);
    QCOMPARE(all.first().id(), 0);
    QVERIFY(all.first().isNull());
    QCOMPARE(all.last().id(), 2969);
    QSet<int> seen;
    int previous = -1;
    for (const Encoding &e : all) {
        // Strictly rising ids, starting above -1, prove that the list is sorted and free of
        // duplicates in one pass.
        QVERIFY(e.id() > previous);
        previous = e.id();
        QVERIFY2(lines.contains(e.id()), qPrintable(QString::number(e.id())));
        QCOMPARE(describe(e, true), lines.value(e.id()));
        // Looking the entry up by its own id must give the same line as the listed entry.
        QCOMPARE(describe(Encoding::fromId(e.id()), true), lines.value(e.id()));
        seen.insert(e.id());
    }
    QStringList unregistered;
    for (auto it = lines.cbegin(); it != lines.cend(); ++it) {
        // What remains are table entries the registry doesn't offer: 263 lines less 255 encodings
        // leaves 8. They must be marked "no", and a lookup must give null.
        if (!seen.contains(it.key())) {
            QVERIFY(it.value().endsWith("| no"));
            QVERIFY(Encoding::fromId(it.key()).isNull());
            unregistered << QString::number(it.key());
        }
    }
    // QMap iterates by ascending key, so this list is in numeric order, not in text order.
    QCOMPARE(unregistered, QStringList({"151", "2425", "2750", "2751", "2904", "2905", "2906", "2908"}));
}

void TestEncodingRegistry::everyFactory()
{
    const QMap<int, QString> lines = golden();
    QSet<int> ids;
// Expands to one block per factory. QCOMPARE returns from the test function on failure, so the
// first bad factory ends the run through the list.
#define CHECK_FACTORY(factory, expectedId)                                                               \
    {                                                                                                      \
        const Encoding e = Encodings::factory();                                                           \
        QCOMPARE(e.id(), expectedId);                                                                      \
        const bool registered = !Encoding::fromId(expectedId).isNull();                                    \
        QCOMPARE(describe(e, registered), lines.value(expectedId));                                        \
        QVERIFY(e == Encodings::factory());                                                                \
        ids.insert(expectedId);                                                                            \
    }
    KELM_ENCODING_FACTORIES(CHECK_FACTORY)
#undef CHECK_FACTORY
    QCOMPARE(ids.size(), 232);
}

void TestEncodingRegistry::lookups()
{
    MessageLog log;
    QVERIFY(Encoding::fromId(0).isNull());
    QCOMPARE(Encoding::fromId(0).family(), 0);
    QVERIFY(Encoding::fromId(151).isNull());
    QVERIFY(Encoding::fromId(2750).isNull());
    QVERIFY(Encoding::fromId(-5).isNull());
    QCOMPARE(Encoding::fromId(2752).displayName(), QString("MPEG4 Proxy"));
    // Two ids may share an internal name while their families differ, here 42 and 18, so the
    // internal name doesn't identify an encoding.
    QCOMPARE(Encoding::fromId(2752).internalName(), Encoding::fromId(1300).internalName());
    QCOMPARE(Encoding::fromId(1300).family(), 18);
    QCOMPARE(Encoding::fromId(2752).family(), 42);
    // The registry's 720p proxies keep their 320 x 360 raster.
    QCOMPARE(Encoding::fromId(2534).geometry(), FrameGeometry(FrameSize(320, 360), 0, 320, 0, 360));
    QCOMPARE(Encoding::fromId(2533).geometry(), FrameGeometry::fromSize(320, 180));
    // Unknown and negative ids give null without a warning; only reading from a stream reports an
    // unknown id.
    QVERIFY(log.warnings().isEmpty());
}

void TestEncodingRegistry::familyNames()
{
    const QStringList names = Encoding::familyNames();
    QCOMPARE(names.size(), 43);
    // AVC-Intra comes before ArriRaw, as in a case-sensitive sort where V precedes r.
    QCOMPARE(names.mid(0, 3), QStringList({"AJA Uncompressed", "AVC-Intra", "ArriRaw"}));
    QCOMPARE(names.mid(40), QStringList({"WMV", "XAVC", "XDCAM"}));
    QVERIFY(names.contains("Null") && names.contains("Unknown"));
    QCOMPARE(Encoding::familyName(0), QString("Null"));
    QCOMPARE(Encoding::familyName(1), QString("Unknown"));
    QCOMPARE(Encoding::familyName(32), QString("Digital Picture Exchange (DPX)"));
    QCOMPARE(Encoding::familyName(7), QString());
    // Family 42 has no name although encoding 2752 belongs to it, so an empty name doesn't mean
    // that the family is unused.
    QCOMPARE(Encoding::familyName(42), QString());
    QCOMPARE(Encoding::familyName(51), QString());
}

void TestEncodingRegistry::streamForm()
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << Encodings::imx50_ntsc();
    }
    // Seven big-endian 32-bit integers: id 201, frame 720 x 512, then left 0, right 720, top 32
    // and bottom 512.
    QCOMPARE(bytes.toHex(), QByteArray("000000c9"
                                       "000002d0"
                                       "00000200"
                                       "00000000"
                                       "000002d0"
                                       "00000020"
                                       "00000200"));
    QByteArray little;
    {
        QDataStream out(&little, QIODevice::WriteOnly);
        out.setByteOrder(QDataStream::LittleEndian);
        out << Encoding();
    }
    // The null encoding is written in full too: id 0, then -1 for each of the six geometry values.
    QCOMPARE(little.toHex(), QByteArray("00000000ffffffffffffffffffffffffffffffffffffffffffffffff"));
}

// An expected id of 0 means that the read ends in the null encoding, and an empty warning means
// that nothing may be logged.
void TestEncodingRegistry::streamReading_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("id");
    QTest::addColumn<FrameGeometry>("geometry");
    QTest::addColumn<QString>("warning");
    const FrameGeometry hd = FrameGeometry::fromSize(1920, 1080);
    const FrameGeometry imx = FrameGeometry::withTopLines(FrameSize::ntsc(), 32);
    QTest::newRow("complete entry") << streamed(201, imx) << 201 << imx << QString();
    // Encoding 201 has its own geometry, so a different one from the stream rejects the whole
    // entry instead of overriding it.
    QTest::newRow("complete, other geometry") << streamed(201, hd) << 0 << FrameGeometry()
                                              << "unexpected encoding geometry from stream \"IMX50 NTSC\"";
    QTest::newRow("entry without geometry takes it") << streamed(1400, hd) << 1400 << hd << QString();
    QTest::newRow("without geometry, null geometry") << streamed(1400, FrameGeometry()) << 1400 << FrameGeometry()
                                                     << QString();
    QTest::newRow("unregistered id") << streamed(2750, FrameGeometry::fromSize(352, 288)) << 0 << FrameGeometry()
                                     << "unknown encoding from stream";
    QTest::newRow("null silently") << streamed(0, FrameGeometry()) << 0 << FrameGeometry() << QString();
    // Two bytes can't fill the four-byte id. The result is null, with no warning.
    QTest::newRow("truncated") << QByteArray::fromHex("0000") << 0 << FrameGeometry() << QString();
    // A peer's geometry must describe an area inside its frame before anything sizes by it.
    QTest::newRow("area wider than an int")
        << streamed(1400, FrameGeometry(FrameSize(16, 16), INT_MIN, INT_MAX, 0, 16)) << 0 << FrameGeometry()
        << "FrameGeometry: refused active area from stream: 16 16 -2147483648 2147483647 0 16";
    // The area is 496 - 16 = 480 lines high, just like the frame, but it ends 16 lines below it.
    // Checking the height alone would let it through.
    QTest::newRow("area outside the frame")
        << streamed(1400, FrameGeometry(FrameSize(720, 480), 0, 720, 16, 496)) << 0 << FrameGeometry()
        << "FrameGeometry: refused active area from stream: 720 480 0 720 16 496";
}

void TestEncodingRegistry::streamReading()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, id);
    QFETCH(FrameGeometry, geometry);
    QFETCH(QString, warning);
    MessageLog log;
    const Encoding e = readBack(bytes);
    QCOMPARE(e.id(), id);
    QCOMPARE(e.geometry(), geometry);
    // Compares the whole list, so an additional warning fails the row as well.
    QCOMPARE(log.warnings(), warning.isEmpty() ? QStringList() : QStringList{warning});
    // For accepted entries, the family and display name must come from the registry, as the stream
    // carries only the id and geometry.
    if (id != 0) {
        QCOMPARE(e.family(), Encoding::fromId(id).family());
        QCOMPARE(e.displayName(), Encoding::fromId(id).displayName());
    }
}

QTEST_GUILESS_MAIN(TestEncodingRegistry)
#include "tst_encodingregistry.moc"
