#include "assetio/metadatareader.h"
#include "support/messagelog.h"

#include <QBuffer>
#include <QtTest>

using AssetIO::ImportAsset;
using Media::FrameRate;
using Media::Timecode;
using TestSupport::MessageLog;

namespace {

Kelm::MetadataMapping mappingOf(AssetIO::ImportExportFormat format, const QList<QVariantMap> &fields)
{
    Kelm::MetadataMapping mapping;
    mapping.setName("test mapping");
    mapping.setBaseFormat(format);
    QList<Kelm::MetadataFieldMapping> list;
    for (const QVariantMap &json : fields) {
        Kelm::MetadataFieldMapping f;
        f.fromJSON(json);
        list.append(f);
    }
    mapping.setFieldMappings(list);
    return mapping;
}

ImportAsset scanText(const Kelm::MetadataMapping &mapping, const QByteArray &text, const ImportAsset &base = {})
{
    QBuffer buffer;
    buffer.setData(text);
    buffer.open(QIODevice::ReadOnly);
    return AssetIO::readMetaData(AssetIO::metadataReaderFor(mapping), &buffer, base, true);
}

} // namespace

class TestMetadataReaders : public QObject
{
    Q_OBJECT

private slots:
    void noReader();
    void filePath();
    void fileName();
    void valueMap();
    void transcriptOnClip();
    void transcriptOnDropFrameClip_data();
    void transcriptOnDropFrameClip();
    void aaf();
};

void TestMetadataReaders::noReader()
{
    MessageLog log;
    const ImportAsset result = scanText(mappingOf(AssetIO::ImportExportCSV, {}), "x");
    QCOMPARE(result.messages, QStringList{"No metadata mapping available"});
    QVERIFY(log.contains(QtWarningMsg, "Failed to create MetadataReader for mapping"));
    QBuffer closed;
    QCOMPARE(AssetIO::readMetaData(AssetIO::metadataReaderFor(mappingOf(AssetIO::ImportExportFilePath, {})), &closed,
                                   {}, true)
                 .messages,
             QStringList{"Device not open for reading"});
}

void TestMetadataReaders::filePath()
{
    const Kelm::MetadataMapping mapping = mappingOf(
        AssetIO::ImportExportFilePath,
        {{{"match_criteria", "Projects/Show/?/*/*"}, {"fixed_field", "SCENE"}},
         {{"match_criteria", "~/Cam ?/~"}, {"custom_field", "Camera"}, {"type", "QString"}},
         {{"match_criteria", "~/(?/~"}, {"fixed_field", "TAKE"}},
         {{"match_criteria", "~/?/A001.mov"}, {"custom_field", "Count"}, {"type", "int"}}});
    const ImportAsset result = scanText(mapping, "Projects/Show/Day2/Cam A/A001.mov");
    QCOMPARE(result.clip.metadata().scene(), QString("Day2"));
    QCOMPARE(result.asset.customValue("Camera").toString(), QString("A"));
    QCOMPARE(result.messages.size(), 2);
    QVERIFY(result.messages.at(0).contains("is not valid"));
    QCOMPARE(result.messages.at(1), QString("Incorrect sample value (Cam A) for ~/?/A001.mov - expected value of type int"));
}

void TestMetadataReaders::fileName()
{
    const Kelm::MetadataMapping mapping =
        mappingOf(AssetIO::ImportExportFileName, {{{"fixed_field", "TAPE"}}, {{"fixed_field", "SCENE"}}, {}});
    const ImportAsset result = scanText(mapping, "/cards/A001_C002_0101XY.mov");
    QCOMPARE(result.clip.capture().tape(), QString("A001"));
    QCOMPARE(result.clip.metadata().scene(), QString("C002"));
    QVERIFY(result.messages.isEmpty());
}

void TestMetadataReaders::valueMap()
{
    const Kelm::MetadataMapping mapping = mappingOf(
        AssetIO::ImportExportEXIF, {{{"match_criteria", "Model"}, {"custom_field", "Camera"}, {"type", "QString"}},
                                    {{"match_criteria", "Missing"}, {"fixed_field", "SCENE"}}});
    ImportAsset base;
    base.clip.metadata().setTake("3");
    MessageLog log;
    const ImportAsset result = AssetIO::readMetaDataFromMap(AssetIO::metadataReaderFor(mapping),
                                                            {{"Model", "EOS"}}, base, true);
    QCOMPARE(result.asset.customValue("Camera").toString(), QString("EOS"));
    QCOMPARE(result.clip.metadata().take(), QString("3"));
    QVERIFY(log.contains(QtDebugMsg, "MetadataMapReader no match for field"));
    const Kelm::MetadataMapping wrongType = mappingOf(
        AssetIO::ImportExportEXIF, {{{"match_criteria", "Model"}, {"custom_field", "Count"}, {"type", "int"}}});
    const ImportAsset failed =
        AssetIO::readMetaDataFromMap(AssetIO::metadataReaderFor(wrongType), {{"Model", "EOS"}}, base, true);
    QCOMPARE(failed.messages.size(), 1);
    QVERIFY(failed.clip.metadata().take().isEmpty());
}

void TestMetadataReaders::transcriptOnClip()
{
    const FrameRate r25(25, 1, false);
    ImportAsset base;
    base.clip.setClipID(7);
    Kelm::VideoEssenceData video;
    video.setFrameRate(r25);
    video.setTimecodeStart(Timecode(10, 0, 0, 0, r25));
    video.setTimecodeEnd(Timecode(11, 0, 0, 0, r25));
    base.clip.setVideo({video});
    const Kelm::MetadataMapping mapping = mappingOf(AssetIO::ImportExportTranscript, {});
    const ImportAsset result =
        scanText(mapping, "1\n00:00:05,040 --> 00:00:06,000\nhello\n\n00:00:07 [Ann]\ntext\n", base);
    QCOMPARE(result.logEntries.size(), 2);
    QCOMPARE(result.logEntries.at(0).inTime(), Timecode(10, 0, 5, 1, r25));
    QCOMPARE(result.logEntries.at(0).outTime(), Timecode(10, 0, 6, 0, r25));
    QCOMPARE(result.logEntries.at(1).inTime(), Timecode(10, 0, 7, 0, r25));
    QCOMPARE(result.logEntries.at(1).source(), int(Kelm::LogEntryData::Import));
    ImportAsset noClip;
    QVERIFY(scanText(mapping, "00:00:07 [Ann]\ntext\n", noClip).logEntries.isEmpty());
}

void TestMetadataReaders::transcriptOnDropFrameClip_data()
{
    QTest::addColumn<Timecode>("start");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<Timecode>("in");
    QTest::addColumn<Timecode>("out");
    const FrameRate df2997(30000, 1001, true), df5994(60000, 1001, true);
    // A minute's first labels do not exist at drop-frame rates: a time on
    // them is counted as the clip's start plus its frames, as on a clip that
    // starts later, and never kept as a label no frame has.
    QTest::newRow("29.97 from midnight") << Timecode(df2997) << QByteArray("1\n00:01:00,000 --> 00:01:00,100\nhi\n")
                                         << Timecode(0, 0, 59, 28, df2997) << Timecode(0, 1, 0, 2, df2997);
    QTest::newRow("59.94 from midnight") << Timecode(df5994) << QByteArray("1\n00:01:00,000 --> 00:01:00,050\nhi\n")
                                         << Timecode(0, 0, 59, 56, df5994) << Timecode(0, 0, 59, 58, df5994);
    QTest::newRow("59.94 from an hour") << Timecode(1, 0, 0, 0, df5994)
                                        << QByteArray("1\n00:01:00,000 --> 00:01:00,050\nhi\n")
                                        << Timecode(1, 0, 59, 56, df5994) << Timecode(1, 0, 59, 58, df5994);
}

void TestMetadataReaders::transcriptOnDropFrameClip()
{
    QFETCH(Timecode, start);
    QFETCH(QByteArray, text);
    QFETCH(Timecode, in);
    QFETCH(Timecode, out);
    ImportAsset base;
    base.clip.setClipID(7);
    Kelm::VideoEssenceData video;
    video.setFrameRate(start.frameRate());
    video.setTimecodeStart(start);
    video.setTimecodeEnd(start + 100000);
    base.clip.setVideo({video});
    const ImportAsset result = scanText(mappingOf(AssetIO::ImportExportTranscript, {}), text, base);
    QCOMPARE(result.logEntries.size(), 1);
    const Kelm::LogEntryData entry = result.logEntries.first();
    QVERIFY(entry.inTime().isValid());
    QVERIFY(entry.outTime().isValid());
    QCOMPARE(entry.inTime(), in);
    QCOMPARE(entry.outTime(), out);
}

void TestMetadataReaders::aaf()
{
    MessageLog log;
    const ImportAsset result = scanText(mappingOf(AssetIO::ImportExportAAF, {}), "AAF bytes");
    QVERIFY(result.clip.metadata().clipName().isEmpty());
    QVERIFY(log.contains(QtWarningMsg, "AAFLocalImporter:  AAF SDK not available!"));
}

QTEST_GUILESS_MAIN(TestMetadataReaders)
#include "tst_metadatareaders.moc"
