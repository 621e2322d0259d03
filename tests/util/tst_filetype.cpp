/*
 * Checks how a file's type is found from its suffix, its first bytes or both. A FileType wraps a
 * pointer to a shared FileTypeImpl, and many tests compare these pointers because equal types must
 * share one object. Suffixes that leave the type open are marked ambiguous and need the content to
 * decide, which is tested with hand-made headers in resolve() and with real files in
 * sniffingFilesMadeByFfmpeg(). Those files are made once in initTestCase() and found through
 * m_fixtures. Types added for unknown texts stay registered for the whole process, so tests that
 * add some use texts of their own.
 */
#include "support/mediafixtures.h"
#include "support/messagelog.h"
#include "support/testsupport.h"
#include "util/filetype.h"

#include <QtConcurrent>
#include <QtTest>

using TestSupport::MessageLog;
using Util::FileType;
using Util::FileTypeImpl;

namespace {

const QByteArray mxfKey = QByteArray::fromHex("060e2b34020501010d01020101020400");

// A header partition's first 200 bytes with the operational-pattern label's
// item and package complexity; Sony's files carry 8 bytes of run-in first.
QByteArray mxfHeader(quint8 item, quint8 package, bool runIn = false)
{
    QByteArray header(200, '\0');
    // With run-in everything moves by 8 bytes: the key starts at 8 instead of 0 and the label at
    // 92 instead of 84.
    const int start = runIn ? 8 : 0;
    header.replace(start, mxfKey.size(), mxfKey);
    // Twelve fixed bytes come first, so the item complexity lands at offset 96 and the package
    // complexity at 97 of a header without run-in. The two closing zero bytes fill the label up to
    // 16.
    const QByteArray label = QByteArray::fromHex("060e2b34040101010d010201") + char(item) + char(package) + '\0' + '\0';
    // The replaced range is as long as the label, so bytes are overwritten in place and the header
    // keeps its 200 bytes.
    header.replace(start + 84, label.size(), label);
    return header;
}

// Fills a short signature up to the 16 bytes that types other than MXF ask for. Input that is
// already long enough is returned unchanged, since qMax() keeps the fill count from going
// negative.
QByteArray padded(const QByteArray &bytes, int size = 16)
{
    return bytes + QByteArray(qMax(0, size - bytes.size()), '\x5a');
}

// A plain function that QtConcurrent can map over a list of texts. The returned pointer outlives
// the temporary FileType because the type object is shared, not owned by it.
const FileTypeImpl *implOf(const QString &text)
{
    return FileType(text).impl();
}

} // namespace

class TestFileType : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyRegisteredTypeIsFoundByItsName_data();
    void everyRegisteredTypeIsFoundByItsName();
    void gettersNameTheirTypes();
    void textConstructorRules_data();
    void textConstructorRules();
    void unknownTextsBecomeTypesOfTheirOwn();
    void fromSuffixWarnsForAmbiguousSuffixes_data();
    void fromSuffixWarnsForAmbiguousSuffixes();
    void resolve_data();
    void resolve();
    void sniffingFilesMadeByFfmpeg_data();
    void sniffingFilesMadeByFfmpeg();
    void contentFailures();
    void mxfNamePattern_data();
    void mxfNamePattern();
    void isAvidMxf_data();
    void isAvidMxf();
    void equalityAndDebugText();
    void concurrentLookupsMakeOneTypePerText();

private:
    // Holds the fixtures and the files that single tests add; it is removed together with the test
    // object, so paths into it are valid in every test.
    QTemporaryDir m_dir;
    // Maps a fixture's file name, such as "clip.mxf", to the full path of the file that was made.
    QHash<QString, QString> m_fixtures;
};

void TestFileType::initTestCase()
{
    QVERIFY(m_dir.isValid());
    KELM_REQUIRE_PROGRAMS({QStringLiteral("ffmpeg")});
    using TestSupport::MediaFixtures::audio;
    using TestSupport::MediaFixtures::video;
    // The explicit formats and brands matter. The mp42 brand is set because an isom brand is not
    // recognised, as a row of resolve_data() shows, and the OP-Atom file is made from audio alone
    // because that format carries a single track. The still images take one frame and "-update 1",
    // so that ffmpeg writes one file instead of a numbered sequence.
    const QList<TestSupport::MediaFixtures::Output> outputs = {
        {QStringLiteral("clip.mxf"), video({"-c:v", "mpeg2video", "-f", "mxf"})},
        {QStringLiteral("atom.mxf"), audio({"-c:a", "pcm_s16le", "-f", "mxf_opatom"})},
        {QStringLiteral("clip.mov"), video({"-c:v", "mpeg2video"})},
        {QStringLiteral("clip.mp4"), video({"-c:v", "mpeg4", "-brand", "mp42"})},
        {QStringLiteral("tone.wav"), audio({})},
        {QStringLiteral("tone.aiff"), audio({})},
        {QStringLiteral("clip.ts"), video({"-c:v", "mpeg2video", "-f", "mpegts"})},
        {QStringLiteral("program.mpg"), video({"-c:v", "mpeg2video", "-f", "vob"})},
        {QStringLiteral("frame.dpx"), video({"-frames:v", "1", "-update", "1"})},
        {QStringLiteral("frame.png"), video({"-frames:v", "1", "-update", "1"})},
    };
    const QStringList paths = TestSupport::MediaFixtures::make(m_dir.path(), outputs);
    // The loop pairs outputs and paths by position, so a shorter list has to stop the setup here,
    // before at() runs past its end.
    QCOMPARE(paths.size(), outputs.size());
    for (int i = 0; i < outputs.size(); ++i)
        m_fixtures.insert(outputs.at(i).name, paths.at(i));
}

void TestFileType::everyRegisteredTypeIsFoundByItsName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind"); // M media, I image, R raw image, O other
    QTest::addColumn<bool>("ambiguous");
    QTest::addColumn<QStringList>("extraSuffixes");

    struct Row
    {
        const char *name;
        const char *kind;
        bool ambiguous;
        QStringList extra;
    };
    // A row repeats what the registry should hold for one type. A type added there needs a row
    // here, as the test walks this table and not the registry, and would not notice a missing one.
    const Row rows[] = {
        {"aiff", "M", false, {"aif", "afc", "aifc"}}, {"avi", "M", false, {}}, {"dv", "M", false, {"dif"}},
        {"kelm-raw-dir", "M", false, {}}, {"mov", "M", false, {}}, {"mp2ps", "M", false, {}},
        {"mp2raw", "M", false, {}}, {"mp2ts", "M", false, {}}, {"mp3", "M", false, {}},
        {"mp4", "M", false, {"m4a", "m4av"}}, {"mxf", "M", true, {}}, {"mxfopatom", "M", false, {}},
        {"mxfop1a", "M", false, {}}, {"mxfop1b", "M", false, {}}, {"wav", "M", false, {"bwf"}},
        {"wmv", "M", false, {}}, {"flv", "M", false, {}}, {"vob", "M", false, {}}, {"r3d", "M", false, {}},
        {"mpg", "M", true, {}}, {"mpeg", "M", true, {}}, {"m2v", "M", true, {}}, {"mpv", "M", true, {}},
        {"m2t", "M", true, {}}, {"m2ts", "M", true, {}}, {"ts", "M", true, {}}, {"mts", "M", true, {}},
        {"m4v", "M", true, {}}, {"snd", "M", true, {}}, {"bmp", "I", false, {}}, {"gif", "I", false, {}},
        {"jpeg", "I", false, {"jpg"}}, {"jp2", "I", false, {"j2k"}}, {"png", "I", false, {}},
        {"tiff", "I", false, {"tif"}}, {"dpx", "I", false, {}}, {"cin", "I", false, {}}, {"dng", "I", false, {}},
        {"exr", "I", false, {}}, {"ari", "I", false, {}}, {"psd", "I", false, {}}, {"svg", "I", false, {}},
        {"ai", "I", false, {}}, {"pdf", "O", false, {}},
        {"raw", "R", false, {"cr2", "raf", "dcr", "x3f", "arw", "crw", "nef"}}, {"dsstore", "O", false, {}},
        {"qlmindex", "O", false, {}}, {"mxfopsonycustom", "M", false, {}}, {"braw", "M", false, {}},
    };
    for (const Row &row : rows)
        QTest::newRow(row.name) << QString::fromLatin1(row.name) << QString::fromLatin1(row.kind) << row.ambiguous
                                << row.extra;
}

void TestFileType::everyRegisteredTypeIsFoundByItsName()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(bool, ambiguous);
    QFETCH(QStringList, extraSuffixes);

    MessageLog log;
    const FileType type(name);
    const FileType upper(name.toUpper());
    QVERIFY(log.texts(QtWarningMsg).isEmpty());
    QCOMPARE(type.name(), name);
    QCOMPARE(upper.impl(), type.impl());
    // The type's own name comes first in its suffix list, followed by the extra ones in the order
    // of the table.
    QCOMPARE(type.suffixes(), QStringList(name) + extraSuffixes);
    QCOMPARE(type.isMedia(), kind == "M");
    // Raw images count as images too, so kind R has to satisfy both this check and the next.
    QCOMPARE(type.isImage(), kind == "I" || kind == "R");
    QCOMPARE(type.isRawImage(), kind == "R");
    QCOMPARE(type.isAmbiguous(), ambiguous);
    QVERIFY(!type.isNull());
    // The MXF types need 200 bytes because their label lies far behind the start; for the others
    // 16 bytes are enough.
    QCOMPARE(type.headerSize(), name.startsWith("mxf") ? 200 : 16);
    for (const QString &suffix : extraSuffixes)
        QCOMPARE(FileType(suffix).impl(), type.impl());
    // allTypes() leaves out the ambiguous types: mpg, for example, can be found by name but is
    // absent from that list.
    QCOMPARE(FileTypeImpl::allTypes().contains(type.impl()), !ambiguous);
}

void TestFileType::gettersNameTheirTypes()
{
    const QList<QPair<FileType, const char *>> getters = {
        {FileType::aiff(), "aiff"}, {FileType::avi(), "avi"}, {FileType::dv(), "dv"},
        {FileType::kelmRawDir(), "kelm-raw-dir"}, {FileType::mov(), "mov"}, {FileType::mpegPs(), "mp2ps"},
        {FileType::mpegRaw(), "mp2raw"}, {FileType::mpegTs(), "mp2ts"}, {FileType::mp4(), "mp4"},
        {FileType::mxf(), "mxf"}, {FileType::mxfOpAtom(), "mxfopatom"}, {FileType::mxfOp1a(), "mxfop1a"},
        {FileType::mxfOp1b(), "mxfop1b"}, {FileType::wav(), "wav"}, {FileType::wmv(), "wmv"}, {FileType::flv(), "flv"},
        {FileType::r3d(), "r3d"}, {FileType::bmp(), "bmp"}, {FileType::jpeg(), "jpeg"}, {FileType::jpeg2000(), "jp2"},
        {FileType::png(), "png"}, {FileType::tiff(), "tiff"}, {FileType::dpx(), "dpx"}, {FileType::cineon(), "cin"},
        {FileType::dng(), "dng"}, {FileType::exr(), "exr"}, {FileType::arriRaw(), "ari"},
        {FileType::qlmIndex(), "qlmindex"}, {FileType::mxfOpSonyCustom(), "mxfopsonycustom"},
        {FileType::braw(), "braw"},
    };
    for (const auto &getter : getters) {
        QCOMPARE(getter.first.name(), QString::fromLatin1(getter.second));
        // Compares the objects and not just the names, so a getter with a second object of the
        // same name would fail.
        QCOMPARE(FileType(QString::fromLatin1(getter.second)).impl(), getter.first.impl());
    }
    QVERIFY(FileType::null().isNull());
    QVERIFY(FileType().isNull());
    // The null type counts as ambiguous. This is what lets a file without a suffix go on to be
    // identified by its content.
    QVERIFY(FileType::null().isAmbiguous());
    QCOMPARE(FileType::null().name(), QString());
    QCOMPARE(FileType(QString()).impl(), FileType::null().impl());
}

void TestFileType::textConstructorRules_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("warnings");

    QTest::newRow("capitals") << "MOV" << "mov" << QStringList();
    QTest::newRow("extra suffix") << "Jpg" << "jpeg" << QStringList();
    // A suffix is expected without its dot. Text with a dot or a slash gives the null type and a
    // warning, even where the rest, like mxf here, is a known name.
    QTest::newRow("dot") << ".mxf" << "" << QStringList{R"(FileType: ignoring suffix with dot ".mxf")"};
    QTest::newRow("slash") << "a/b" << "" << QStringList{R"(FileType: ignoring suffix with slash "a/b")"};
    // Ten characters that match no registered name give the null type without a warning. The next
    // row is longer still but registered, so it is accepted.
    QTest::newRow("long unknown") << "abcdefghij" << "" << QStringList();
    QTest::newRow("long registered") << "MxfOpSonyCustom" << "mxfopsonycustom" << QStringList();
    QTest::newRow("long registered with dash") << "kelm-raw-dir" << "kelm-raw-dir" << QStringList();
}

void TestFileType::textConstructorRules()
{
    QFETCH(QString, text);
    QFETCH(QString, name);
    QFETCH(QStringList, warnings);

    MessageLog log;
    QCOMPARE(FileType(text).name(), name);
    QCOMPARE(log.texts(QtWarningMsg), warnings);
}

void TestFileType::unknownTextsBecomeTypesOfTheirOwn()
{
    const FileType xyz(QStringLiteral("xyz"));
    QCOMPARE(xyz.name(), QStringLiteral("xyz"));
    QCOMPARE(xyz.suffixes(), QStringList(QStringLiteral("xyz")));
    // A type made from an unknown text knows nothing but its name: it is not null, and it does not
    // ask for the content to be read either.
    QVERIFY(!xyz.isMedia() && !xyz.isImage() && !xyz.isAmbiguous() && !xyz.isNull());
    QCOMPARE(FileType(QStringLiteral("XYZ")).impl(), xyz.impl());
    // Both the other spelling and lookup() must return the object made in the first line, not a
    // further one.
    QCOMPARE(FileTypeImpl::lookup(QStringLiteral("xyz")), xyz.impl());
    QVERIFY(!xyz.impl()->matches(QByteArray(16, 'x')));
    // A later lookup of a long text never adds a type for it.
    QCOMPARE(FileTypeImpl::find(QStringLiteral("longerthannine")), static_cast<const FileTypeImpl *>(nullptr));
    FileType(QStringLiteral("longerthannine"));
    // The same query before and after the constructor call shows that refusing the long text left
    // nothing behind in the registry.
    QCOMPARE(FileTypeImpl::find(QStringLiteral("longerthannine")), static_cast<const FileTypeImpl *>(nullptr));
}

void TestFileType::fromSuffixWarnsForAmbiguousSuffixes_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("warns");

    QTest::newRow("mpg") << "mpg" << "mpg" << true;
    QTest::newRow("snd") << "snd" << "snd" << true;
    // An empty suffix gives the null type, which is ambiguous, and so it warns like mpg does.
    QTest::newRow("no suffix") << "" << "" << true;
    // The mxf type is ambiguous as well, but its suffix is exempt from the warning.
    QTest::newRow("mxf") << "mxf" << "mxf" << false;
    QTest::newRow("MXF") << "MXF" << "mxf" << false;
    QTest::newRow("mov") << "mov" << "mov" << false;
}

void TestFileType::fromSuffixWarnsForAmbiguousSuffixes()
{
    QFETCH(QString, suffix);
    QFETCH(QString, name);
    QFETCH(bool, warns);

    MessageLog log;
    QCOMPARE(FileType::fromSuffix(suffix).name(), name);
    QCOMPARE(FileType::fromFileName(QStringLiteral("/media/clip.") + suffix).name(), name);
    QCOMPARE(FileType::fromUrl(QUrl(QStringLiteral("file:///media/clip.") + suffix)).name(), name);
    // The three calls above reach the same check by suffix, file name and URL, and each must warn
    // once, hence three messages or none.
    QCOMPARE(log.texts(QtWarningMsg).size(), warns ? 3 : 0);
    if (warns)
        QVERIFY(log.contains(QtWarningMsg, QStringLiteral("FileType::fromSuffix: used with ambiguous extension:")));
}

void TestFileType::resolve_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QString>("expected");

    QTest::newRow("mxf opatom") << "mxf" << mxfHeader(0x10, 0x03) << "mxfopatom";
    QTest::newRow("mxf op1a") << "mxf" << mxfHeader(0x01, 0x01) << "mxfop1a";
    QTest::newRow("mxf op1b") << "mxf" << mxfHeader(0x01, 0x02) << "mxfop1b";
    // Only the patterns with a type of their own are told apart. An unknown one ends as the null
    // type and does not fall back to plain mxf.
    QTest::newRow("mxf op2a") << "mxf" << mxfHeader(0x02, 0x01) << "";
    QTest::newRow("mxf sony custom") << "mxf" << mxfHeader(0x40, 0x01, true) << "mxfopsonycustom";
    // The complexity bytes are those of the row above, but without the 8 bytes of run-in the
    // header is not accepted as Sony's.
    QTest::newRow("mxf sony custom without run-in") << "mxf" << mxfHeader(0x40, 0x01) << "";
    // The cut at 90 leaves 6 of the label's 16 bytes, and zeros follow, so there is no pattern to
    // read even though the header is long enough.
    QTest::newRow("mxf label past 200 bytes") << "mxf" << mxfHeader(0x10, 0x03).left(90) + QByteArray(200, 0) << "";
    // With 97 bytes the item complexity at offset 96 is still there, while the package complexity
    // at 97 is just missing.
    QTest::newRow("mxf cut short") << "mxf" << mxfHeader(0x01, 0x01).left(97) << "";
    // Without a suffix only 16 bytes are looked at. They hold the whole partition key, but not the
    // label that names the pattern.
    QTest::newRow("mxf first 16 bytes through null") << "" << mxfHeader(0x10, 0x03).left(16) << "";
    QTest::newRow("mpg ts") << "mpg" << padded("\x47\x40\x11") << "mp2ts";
    // In m2ts files 4 extra bytes precede each packet, so the sync byte 0x47 is at offset 4
    // instead of 0. The explicit length keeps the leading zeros, at which the literal would
    // otherwise end.
    QTest::newRow("mpg ts with prefix") << "m2ts" << padded(QByteArray("\0\0\0\0\x47", 5)) << "mp2ts";
    QTest::newRow("mpg ps") << "mpg" << padded(QByteArray::fromHex("000001ba44")) << "mp2ps";
    QTest::newRow("mpg raw") << "m2v" << padded(QByteArray::fromHex("000001b3")) << "mp2raw";
    // The literal is split after \x1c because the f of ftyp is a hex digit and would be read as
    // part of the escape.
    QTest::newRow("mpg mp4") << "mpg" << padded(QByteArray("\0\0\0\x1c" "ftypmp42", 12)) << "mp4";
    QTest::newRow("mpg m4v") << "m4v" << padded(QByteArray("\0\0\0\x1c" "ftypM4V ", 12)) << "mp4";
    QTest::newRow("mpg mov") << "mpg" << padded(QByteArray("\0\0\0\x14" "ftypqt  ", 12)) << "mov";
    QTest::newRow("mpg moov") << "mpeg" << padded(QByteArray("\0\0\0\x14" "moov", 8)) << "mov";
    QTest::newRow("mpg isom brand") << "mpg" << padded(QByteArray("\0\0\0\x1c" "ftypisom", 12)) << "";
    // An ambiguous suffix limits the candidates to its own family. The header is that of an mp3
    // file, and mp3 is a registered type, but mpg does not lead to it.
    QTest::newRow("mpg unknown") << "mpg" << padded("ID3\x03") << "";
    QTest::newRow("snd aifc") << "snd" << padded(QByteArray("FORM\0\0\0\0AIFC", 12)) << "aiff";
    QTest::newRow("snd wav") << "snd" << padded(QByteArray("RIFF\0\0\0\0WAVE", 12)) << "wav";
    // RIFF alone does not decide: the form name at offset 8 must be WAVE. An AVI header is refused
    // for snd, which stands for sound formats only.
    QTest::newRow("snd avi") << "snd" << padded(QByteArray("RIFF\0\0\0\0AVI ", 12)) << "";
    QTest::newRow("tiff big-endian") << "" << padded(QByteArray("MM\0\x2a", 4)) << "tiff";
    QTest::newRow("tiff little-endian") << "" << padded(QByteArray("II\x2a\0", 4)) << "tiff";
    QTest::newRow("png") << "" << padded("\x89PNG\r\n\x1a\n") << "png";
    QTest::newRow("jpeg dqt") << "" << padded("\xff\xd8\xff\xdb") << "jpeg";
    QTest::newRow("jpeg jfif") << "" << padded(QByteArray("\xff\xd8\xff\xe0\0\x10JFIF\0\x01", 12)) << "jpeg";
    // Differs from the row above only in the byte after the JFIF text, its major version, which
    // has to be 1.
    QTest::newRow("jpeg jfif 2") << "" << padded(QByteArray("\xff\xd8\xff\xe0\0\x10JFIF\0\x02", 12)) << "";
    QTest::newRow("jpeg exif") << "" << padded(QByteArray("\xff\xd8\xff\xe1\0\x10" "Exif\0\0", 12)) << "jpeg";
    QTest::newRow("pdf") << "" << padded("%PDF-1.7") << "pdf";
    QTest::newRow("dsstore") << "" << padded(QByteArray("\0\0\0\x01" "Bud1", 8)) << "dsstore";
    QTest::newRow("qlmindex") << "" << padded("QLIX") << "qlmindex";
    QTest::newRow("too few bytes") << "" << QByteArray("%PD") << "";
    // The suffix has already decided the type, so resolve() returns it unchanged and ignores the
    // PDF signature.
    QTest::newRow("not ambiguous") << "wav" << padded("%PDF") << "wav";
}

void TestFileType::resolve()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, header);
    QFETCH(QString, expected);

    // The result is used without a null check: when nothing matches, resolve() returns the null
    // type's object, whose name is empty, and not a null pointer.
    QCOMPARE(FileTypeImpl::resolve(FileType(type).impl(), header)->name(), expected);
}

void TestFileType::sniffingFilesMadeByFfmpeg_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("bySuffix");
    QTest::addColumn<QString>("asMpg");
    QTest::addColumn<QString>("withoutSuffix");

    // MXF needs 200 bytes to show its pattern, so only its own suffix finds it.
    QTest::newRow("mxf") << "clip.mxf" << "mxfop1a" << "" << "";
    QTest::newRow("mxf opatom") << "atom.mxf" << "mxfopatom" << "" << "";
    // The three names are those expected for the file under its own suffix, for a copy ending in
    // .mpg, and for a copy without a suffix.
    QTest::newRow("mov") << "clip.mov" << "mov" << "mov" << "mov";
    QTest::newRow("mp4") << "clip.mp4" << "mp4" << "mp4" << "mp4";
    // As .mpg the file gives no type, since wav is not among the candidates of that suffix.
    // Without a suffix the same bytes are recognised.
    QTest::newRow("wav") << "tone.wav" << "wav" << "" << "wav";
    QTest::newRow("aiff") << "tone.aiff" << "aiff" << "" << "aiff";
    QTest::newRow("mpegts") << "clip.ts" << "mp2ts" << "mp2ts" << "mp2ts";
    QTest::newRow("mpeg program") << "program.mpg" << "mp2ps" << "mp2ps" << "mp2ps";
    // Known by its suffix alone: the content does not identify the file once the suffix is gone.
    QTest::newRow("dpx") << "frame.dpx" << "dpx" << "" << "";
    QTest::newRow("png") << "frame.png" << "png" << "" << "png";
}

void TestFileType::sniffingFilesMadeByFfmpeg()
{
    QFETCH(QString, fixture);
    QFETCH(QString, bySuffix);
    QFETCH(QString, asMpg);
    QFETCH(QString, withoutSuffix);

    const QString path = m_fixtures.value(fixture);
    QVERIFY(QFileInfo::exists(path));
    QCOMPARE(FileType::fromFile(path).name(), bySuffix);

    // The old suffix becomes part of the new name, as in clip-mov.mpg. The fixtures share the base
    // name clip, and QFile::copy() fails if the target exists, so clip.mpg would work for the
    // first of them only.
    const QString base = QFileInfo(path).completeBaseName() + QLatin1Char('-') + QFileInfo(path).suffix();
    const QString mpg = m_dir.filePath(base + QStringLiteral(".mpg"));
    const QString bare = m_dir.filePath(base);
    QVERIFY(QFile::copy(path, mpg));
    QVERIFY(QFile::copy(path, bare));
    QCOMPARE(FileType::fromFile(mpg).name(), asMpg);
    QCOMPARE(FileType::fromFile(bare).name(), withoutSuffix);
    // fromContent() ignores the suffix, so the original has to give the same answer as the copy
    // that has none.
    QCOMPARE(FileType::fromContent(QFileInfo(path)).name(), withoutSuffix);
}

void TestFileType::contentFailures()
{
    const QString small = m_dir.filePath(QStringLiteral("small.mpg"));
    QFile file(small);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // These 10 bytes begin with a valid program stream start code, but the file is shorter than
    // the 16 bytes asked for and is refused for its size.
    file.write(QByteArray::fromHex("000001ba000000000000"));
    // Closing writes the buffered bytes to disk; before that fromFile() could see an empty file
    // and report another size.
    file.close();
    // ignoreMessage() does more than silence the warning: the test fails if this exact text does
    // not appear.
    QTest::ignoreMessage(QtWarningMsg, "fileTypeFromContent: file is too small to be media: 10");
    QVERIFY(FileType::fromFile(small).isNull());

    const QString missing = m_dir.filePath(QStringLiteral("missing.mpg"));
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable(QStringLiteral("fileTypeFromContent: could not open file: \"%1\"").arg(missing)));
    QVERIFY(FileType::fromFile(missing).isNull());
    // A type the suffix decides never opens the file.
    MessageLog log;
    QCOMPARE(FileType::fromFile(m_dir.filePath(QStringLiteral("missing.mov"))), FileType::mov());
    QVERIFY(log.texts(QtWarningMsg).isEmpty());

    const QString unknown = m_dir.filePath(QStringLiteral("unknown"));
    QFile other(unknown);
    QVERIFY(other.open(QIODevice::WriteOnly));
    // At 19 bytes the file passes the size check, so the result is null because no signature
    // matches and not because the file is short.
    other.write("0123456789abcdefXYZ");
    other.close();
    // Drops earlier messages, so that the checks below see only those of the next call.
    log.clear();
    QVERIFY(FileType::fromFile(unknown).isNull());
    QVERIFY(log.texts(QtDebugMsg).contains(QStringLiteral("unknown magic: \"unknown\"")));
    // The first bytes of an unknown file are logged in hex; 30 31 32 33 are the characters 0123
    // written above.
    QVERIFY(log.texts(QtDebugMsg).join('\n').contains(QStringLiteral("30 31 32 33")));
}

void TestFileType::mxfNamePattern_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("audio");

    QTest::newRow("avid audio") << "clip.A01.4F2E.mxf" << true;
    QTest::newRow("track number") << "clipA2.mxf" << true;
    QTest::newRow("avid video") << "clip.V01.4F2E.mxf" << false;
    QTest::newRow("plain") << "clip.mxf" << false;
    QTest::newRow("numbered audio") << "A1.4F2E.mxf" << true;
    // One or two digits may follow the A, as in the rows with A2 and A01; three are no longer a
    // track number.
    QTest::newRow("audio digits too many") << "clipA123.mxf" << false;
    // Only the file name is examined, so A01 in a folder's name has no effect.
    QTest::newRow("folder does not count") << "/media/A01.x/clip.mxf" << false;
    QTest::newRow("other suffix") << "clipA2.mov" << false;
}

void TestFileType::mxfNamePattern()
{
    QFETCH(QString, name);
    QFETCH(bool, audio);
    // The names belong to files that are never created, so the answer must come from the text
    // alone.
    QCOMPARE(FileType::mxfNamePattern(QFileInfo(name)), audio);
}

void TestFileType::isAvidMxf_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("clip");

    QTest::newRow("video mxf") << "clip.V01.4F2E.mxf" << true;
    QTest::newRow("audio mxf") << "clip.A01.4F2E.mxf" << false;
    // The audio pattern applies to mxf files only. This name has an A2 too, but with the suffix
    // mov it still counts as a clip.
    QTest::newRow("mov") << "clipA2.mov" << true;
    // The type must be a media type, which rules out images as well as unknown suffixes.
    QTest::newRow("image") << "still.png" << false;
    QTest::newRow("unknown") << "notes.txt" << false;
}

void TestFileType::isAvidMxf()
{
    QFETCH(QString, name);
    QFETCH(bool, clip);
    QCOMPARE(FileType::isAvidMxf(QFileInfo(name)), clip);
}

void TestFileType::equalityAndDebugText()
{
    QVERIFY(FileType(QStringLiteral("MOV")) == FileType::mov());
    QVERIFY(FileType(QStringLiteral("tif")) == FileType::tiff());
    QVERIFY(FileType::mov() != FileType::mp4());
    QString text;
    QDebug(&text) << FileType::mxfOpAtom() << FileType();
    // QDebug puts a blank after each value, which explains the one at the end. The null type
    // prints a placeholder because its name is empty.
    QCOMPARE(text, QStringLiteral("mxfopatom [no filetype] "));
}

void TestFileType::concurrentLookupsMakeOneTypePerText()
{
    QStringList texts;
    // Eight rounds over the same 100 texts give 800 lookups. The texts are short and not
    // registered before, so threads that meet the same one for the first time compete to add it.
    for (int round = 0; round < 8; ++round)
        for (int i = 0; i < 100; ++i)
            texts << QStringLiteral("cc%1").arg(i);
    const QList<const FileTypeImpl *> found =
        QtConcurrent::blockingMapped<QList<const FileTypeImpl *>>(texts, implOf);
    // Results keep the order of the input, so entries 100 apart belong to the same text: number
    // 357 is compared with number 57, both for cc57. Two different pointers would mean that the
    // type was added twice, which would break comparison by pointer.
    for (int i = 0; i < texts.size(); ++i)
        QCOMPARE(found.at(i), found.at(i % 100));
}

QTEST_GUILESS_MAIN(TestFileType)
#include "tst_filetype.moc"
