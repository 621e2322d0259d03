// The log-entry CSV of 100,000 rows written and read back, beside Python's
// csv module writing and reading the same rows (the yardstick a user's script
// would use; it is timed once per run and reported as a counter). And a CatDV
// catalogue read through a metadata mapping for every one of its clips,
// beside Python's ElementTree selecting the same fields. And a KELM XML file of
// 1,000 clips read for 1,000 assets through a mapping (what one preview of the
// metadata import dialog does), and the built-in importer choice for it. And
// the dialogs' reading of large files: a sidecar of 20 and 200 MB previewed for
// one asset, and a 64 MB Avid Log Exchange list read from its file, with the
// peak of the memory each needs beyond what was there before (VmHWM).
#include "assetio/logentryexport.h"
#include "assetio/logentryimport.h"
#include "assetio/assetxml.h"
#include "assetio/cachedmetadataxmlreader.h"
#include "assetio/clipimport.h"
#include "assetio/metadatakelmxmlreader.h"
#include "assetio/metadatafactory.h"
#include "assetio/metadataimportdefault.h"
#include "assetio/metadatamapping.h"
#include "support/peakmemory.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Times the import and export routines on generated data and, for some of them, sets a Python run
// on the same bytes beside them as a counter. The helpers build the inputs (log entries, a
// catalogue, clip XML, a sidecar file) and the field mappings; the BM_ functions prepare these and
// time the library calls. Clip names and asset names are generated by the same numbering, so
// catalogue and clip files must keep the C1, C2, ... pattern that importThroughMapping uses for
// its assets. The two file-reading benchmarks also report the growth of peak memory. The
// registrations at the end choose sizes, iteration counts and order.
constexpr int rowCount = 100000;

// Builds the rows at the first call and returns the same list afterwards, so the writing, reading
// and Python measurements share identical data.
const QList<Kelm::LogEntryData> &entries()
{
    static const QList<Kelm::LogEntryData> list = [] {
        const Media::FrameRate rate(25, 1, false);
        QList<Kelm::LogEntryData> made;
        made.reserve(rowCount);
        for (int i = 0; i < rowCount; ++i) {
            // Entry i covers ten frames without a gap to the next: entry 2 runs from frame 20 to
            // 29 at 25 fps. The comma and the quotes in the comment force the CSV writer to quote
            // the field and double the inner quotes, and the reader to undo both. The last
            // argument cycles through 1 to 5.
            Kelm::LogEntryData entry(QImage(), QStringLiteral("Shot %1").arg(i), Media::Timecode::fromFrames(i * 10, rate),
                                     Media::Timecode::fromFrames(i * 10 + 9, rate),
                                     QStringLiteral("comment, with \"quotes\" %1").arg(i), 1 + i % 5);
            entry.setColor(i % 2 ? QColor(Qt::red) : QColor(Qt::blue));
            made.append(entry);
        }
        return made;
    }();
    return list;
}

// The written form of entries(), kept for the process so that the read benchmark and the Python
// run parse the same bytes.
const QByteArray &csv()
{
    static const QByteArray bytes = AssetIO::logEntriesToCSV(entries(), AssetIO::ExportOptions());
    return bytes;
}

//! Seconds Python's csv module takes to write and read the same rows.
double pythonSeconds()
{
    // Kept in a static, so Python runs once however often the benchmark function is called. A
    // temporary file that cannot be opened gives -1; output that is not a number gives 0.
    static const double seconds = [] {
        QTemporaryDir dir;
        const QString path = dir.filePath("rows.csv");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return -1.0;
        file.write(csv());
        // Closing flushes the buffered rows to disk before the other process opens the file.
        file.close();
        QProcess python;
        // The first csv.reader pass lies before the timer: it just loads the rows. The printed
        // time covers writing them to a second file and reading that back, without interpreter
        // start-up.
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-c"),
                      QStringLiteral("import csv, sys, time\n"
                                     "rows = list(csv.reader(open(sys.argv[1], newline='')))\n"
                                     "t = time.perf_counter()\n"
                                     "with open(sys.argv[1] + '.out', 'w', newline='') as f: csv.writer(f).writerows(rows)\n"
                                     "with open(sys.argv[1] + '.out', newline='') as f: back = list(csv.reader(f))\n"
                                     "print(time.perf_counter() - t)\n"),
                      path});
        python.waitForFinished(300000);
        return python.readAllStandardOutput().trimmed().toDouble();
    }();
    return seconds;
}

void BM_LogEntryCsvRoundTrip(benchmark::State &state)
{
    for (auto _ : state) {
        const QByteArray bytes = AssetIO::logEntriesToCSV(entries(), AssetIO::ExportOptions());
        benchmark::DoNotOptimize(AssetIO::logEntriesFromCSV(bytes));
    }
    // Called after the timing loop, so the Python process does not add to the measured time.
    state.counters["python_csv_seconds"] = pythonSeconds();
    // Makes the library report rows per second: 3 iterations count as 300,000 items.
    state.SetItemsProcessed(int64_t(state.iterations()) * rowCount);
}

void BM_LogEntryCsvWrite(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(AssetIO::logEntriesToCSV(entries(), AssetIO::ExportOptions()));
    state.SetItemsProcessed(int64_t(state.iterations()) * rowCount);
}

void BM_LogEntryCsvRead(benchmark::State &state)
{
    // Only parsing is of interest here; the bytes come from the shared copy.
    for (auto _ : state)
        benchmark::DoNotOptimize(AssetIO::logEntriesFromCSV(csv()));
    state.SetItemsProcessed(int64_t(state.iterations()) * rowCount);
}

// Clip 8 becomes C8.mov with "note 8", tape T1 and "cam 1", as 8 % 7 is 1. The first arg() fills
// all three %1 places at once. Tapes repeat every seven clips, while names and notes are unique.
QByteArray catalogue(int clips)
{
    QByteArray xml = "<CLIPS>";
    for (int i = 1; i <= clips; ++i)
        xml += QStringLiteral("<CLIP INDEX=\"%1\"><NAME>C%1.mov</NAME><NOTES>note %1</NOTES><TAPE>T%2</TAPE>"
                              "<USER1 name=\"Camera\">cam %2</USER1></CLIP>")
                   .arg(i)
                   .arg(i % 7)
                   .toUtf8();
    return xml + "</CLIPS>";
}

// Maps two of the catalogue's fields by path: NOTES goes to a custom field, which also needs a
// name and a type, and TAPE to a fixed one. USER1 stays unmapped, so the reader meets an element
// it has no target for.
Kelm::MetadataMapping catalogueMapping()
{
    Kelm::MetadataMapping mapping;
    mapping.setBaseFormat(AssetIO::ImportExportCatDVXML);
    Kelm::MetadataFieldMapping notes;
    notes.fromJSON(QVariantMap{{"match_criteria", "/CLIPS/CLIP/NOTES"}, {"custom_field", "Notes"}, {"type", "QString"},
                               {"overwrite_behaviour", 1}});
    Kelm::MetadataFieldMapping tape;
    tape.fromJSON(QVariantMap{{"match_criteria", "/CLIPS/CLIP/TAPE"}, {"fixed_field", "TAPE"}, {"overwrite_behaviour", 1}});
    mapping.setFieldMappings({notes, tape});
    return mapping;
}

// Not cached, unlike pythonSeconds(), because the result depends on the catalogue passed in. The
// printed time includes parsing the file and picking three fields per clip, but not start-up or
// the module imports. Returns -1 if the file cannot be written.
double pythonCatalogueSeconds(const QByteArray &xml)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("catalogue.xml");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return -1.0;
    file.write(xml);
    file.close();
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, time\n"
                                 "import xml.etree.ElementTree as ET\n"
                                 "t = time.perf_counter()\n"
                                 "root = ET.parse(sys.argv[1]).getroot()\n"
                                 "rows = [(c.findtext('NAME'), c.findtext('NOTES'), c.findtext('TAPE')) "
                                 "for c in root.iter('CLIP')]\n"
                                 "print(time.perf_counter() - t)\n"),
                  path});
    python.waitForFinished(300000);
    return python.readAllStandardOutput().trimmed().toDouble();
}

// One import of the file into one asset per clip (named after the clips'
// media files) through the mapping, per iteration.
void importThroughMapping(benchmark::State &state, const Kelm::MetadataMapping &mapping, const QByteArray &xml,
                          int clips)
{
    QList<AssetIO::ImportAsset> given;
    for (int i = 1; i <= clips; ++i) {
        AssetIO::ImportAsset asset;
        asset.name = QStringLiteral("/media/C%1.mov").arg(i);
        given.append(asset);
    }
    for (auto _ : state) {
        // Starts each iteration from the untouched list and with no fields, so that values filled
        // in by one import are not there for the next to find.
        QList<AssetIO::ImportAsset> assets = given;
        QList<Kelm::CustomMetaDataFieldData> fields;
        AssetIO::MetaDataImportBase::importAssets(AssetIO::MetaDataMapping::create(mapping), xml, assets, fields,
                                                  AssetIO::sameAssetName);
        benchmark::DoNotOptimize(assets);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * clips);
}

void BM_CatDVThroughMapping(benchmark::State &state)
{
    const int clips = int(state.range(0));
    const QByteArray xml = catalogue(clips);
    importThroughMapping(state, catalogueMapping(), xml, clips);
    // Runs Python on the same bytes, outside the timed loop.
    state.counters["python_etree_seconds"] = pythonCatalogueSeconds(xml);
}

// Produces the XML with the library's own exporter. Clip names carry no extension here, while the
// assets are named /media/C1.mov and so on. Scenes repeat after 30 clips: clip 31 gets S1 again,
// and clip 30 gets S0.
QByteArray kelmClips(int count)
{
    QList<AssetIO::ClipLogData> clips;
    for (int i = 1; i <= count; ++i) {
        AssetIO::ClipLogData clip;
        clip.clip.metadata().setClipName(QStringLiteral("C%1").arg(i));
        clip.clip.metadata().setScene(QStringLiteral("S%1").arg(i % 30));
        clips.append(clip);
    }
    return AssetIO::assetsToXML(clips, {}, {}, AssetIO::ExportOptions());
}

// The built-in KELM XML mapping with one field mapping, as the import dialog offers it.
Kelm::MetadataMapping kelmSceneMapping()
{
    Kelm::MetadataMapping mapping;
    mapping.setBaseFormat(AssetIO::ImportExportKelmXML);
    mapping.setBuiltIn(true);
    Kelm::MetadataFieldMapping scene;
    scene.fromJSON(QVariantMap{{"match_criteria", "//clip[1]/scene"}, {"fixed_field", "SCENE"}, {"overwrite_behaviour", 1}});
    mapping.setFieldMappings({scene});
    return mapping;
}

void BM_KelmXmlThroughMapping(benchmark::State &state)
{
    const int clips = int(state.range(0));
    const QByteArray xml = kelmClips(clips);
    importThroughMapping(state, kelmSceneMapping(), xml, clips);
}

// The reader an import keeps for its file beside one that parses the file
// again for every asset.
void BM_KelmXmlReaderPerAsset(benchmark::State &state)
{
    // The second benchmark argument chooses the reader: {1000, 0} parses per asset, {1000, 1} uses
    // the cached one. Without the cache, 1000 assets over a file of 1000 clips mean 1000 parses of
    // the whole document in one iteration.
    const bool cached = state.range(1) != 0;
    const int clips = int(state.range(0));
    const Kelm::MetadataMapping mapping = kelmSceneMapping();
    QBuffer file;
    // The data has to be set before open(), since QBuffer refuses setData() on an open buffer.
    file.setData(kelmClips(clips));
    file.open(QIODevice::ReadOnly);
    for (auto _ : state) {
        // Created inside the loop, so the cached variant pays for its first parse in every
        // iteration and does not carry a parsed file over.
        QSharedPointer<AssetIO::MetadataReader> reader;
        if (cached)
            reader = QSharedPointer<AssetIO::CachedMetadataXMLReader<AssetIO::MetadataKelmXMLReader>>::create(mapping);
        else
            reader = QSharedPointer<AssetIO::MetadataKelmXMLReader>::create(mapping);
        for (int i = 1; i <= clips; ++i) {
            AssetIO::ImportAsset asset;
            asset.name = QStringLiteral("/media/C%1.mov").arg(i);
            benchmark::DoNotOptimize(AssetIO::readMetaData(reader, &file, asset, true));
            // All assets share this one buffer, and a reader leaves its position wherever it
            // stopped. Without the rewind the next asset could start reading at the end.
            file.seek(0);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * clips);
}

// One pass of the element scan, the unit of the built-in choice.
void BM_XmlElementScan(benchmark::State &state)
{
    const QByteArray xml = kelmClips(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(AssetIO::xmlHasElement(xml, QStringLiteral("none")));
}

// Times the choice of importer from the suffix "xml" and the content, on the same kind of file as
// the element scan, so the two times can be set against each other.
void BM_BuiltInImporterChoice(benchmark::State &state)
{
    const QByteArray xml = kelmClips(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(AssetIO::MetaDataFactory::createBuiltIn(QStringLiteral("xml"), xml));
}

//! A sidecar file of about \a megabytes: one scene among many notes.
QString writeSidecar(const QTemporaryDir &dir, int megabytes)
{
    const QString path = dir.filePath(QStringLiteral("A001.xml"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write("<r><scene>12B</scene>");
    const QByteArray note = "<note n=\"take\">a note of the take, as a logger writes it</note>\n";
    // The shift binds tighter than the comparison: 20 megabytes mean 20 * 1048576 = 20971520 bytes
    // of notes. A note is 64 bytes long, which makes 327680 of them. Widening to qint64 before the
    // shift keeps sizes from 2048 MB on from overflowing an int.
    for (qint64 written = 0; written < qint64(megabytes) << 20; written += note.size())
        file.write(note);
    file.write("</r>");
    // The local QFile is destroyed on return, which flushes and closes it, so the caller gets the
    // path of a complete file.
    return path;
}

void BM_SidecarPreview(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = writeSidecar(dir, int(state.range(0)));
    Kelm::MetadataMapping mapping;
    mapping.setBaseFormat(AssetIO::ImportExportXML);
    Kelm::MetadataFieldMapping scene;
    scene.fromJSON(QVariantMap{{"match_criteria", "//scene"}, {"fixed_field", "SCENE"}});
    mapping.setFieldMappings({scene});
    AssetIO::ImportAsset asset;
    // Shares the base name A001 with the sidecar file written above.
    asset.name = QStringLiteral("/media/A001.mov");
    qint64 peak = 0;
    for (auto _ : state) {
        const qint64 start = TestSupport::PeakMemory::restart();
        AssetIO::MetaDataImportDefault preview;
        QList<Kelm::CustomMetaDataFieldData> fields;
        preview.run(path, mapping, {asset}, fields);
        benchmark::DoNotOptimize(preview.report());
        // The peak is taken while the preview object still exists, so the memory it holds is
        // counted. With several iterations the largest growth is kept.
        peak = qMax(peak, TestSupport::PeakMemory::peak() - start);
    }
    state.counters["peak_MB"] = double(peak) / (1 << 20);
}

void BM_AleRead(benchmark::State &state)
{
    QTemporaryDir dir;
    // The inner block exists for its end: there the writing QFile is closed, and the timed part
    // opens a complete file.
    const QString path = dir.filePath(QStringLiteral("log.ale"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write("Heading\nFIELD_DELIM\tTABS\nFPS\t25\n\n"
                   "Column\nName\tStart\tEnd\tComments\tTracks\tTape\n\nData\n");
        // Writes one record per turn until the file reaches the limit, so it ends with a whole
        // line, slightly over: 64 means 67108864 bytes. The six tab-separated values follow the
        // order of the six column names in the header.
        for (int i = 0; file.size() < qint64(state.range(0)) << 20; ++i)
            file.write("clip " + QByteArray::number(i) + "\t10:00:01:00\t10:00:02:00\tthe comment of take "
                       + QByteArray::number(i) + "\tVA1A2\tTAPE 1\n");
    }
    qint64 peak = 0;
    int records = 0;
    for (auto _ : state) {
        const qint64 start = TestSupport::PeakMemory::restart();
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        const QList<Kelm::LogEntryData> entries = AssetIO::logEntriesFromAvidSubtitle(&file);
        records = entries.size();
        // The list of entries is still alive here, so the peak includes the result as well as what
        // the parser needed on the way.
        peak = qMax(peak, TestSupport::PeakMemory::peak() - start);
    }
    state.counters["peak_MB"] = double(peak) / (1 << 20);
    state.counters["records"] = records;
}

} // namespace

// Benchmarks run in the order of registration, so the two that measure memory come before the
// rest. Run later, they could reuse heap that earlier ones had freed but the allocator had kept,
// and the growth would look too small. The argument is the file size in megabytes.
BENCHMARK(BM_SidecarPreview)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_AleRead)->Arg(64)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_KelmXmlThroughMapping)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_KelmXmlReaderPerAsset)->Args({1000, 0})->Args({1000, 1})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_XmlElementScan)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuiltInImporterChoice)->Arg(1000)->Unit(benchmark::kMillisecond);
// Two sizes a factor of ten apart show whether the time per clip stays the same as the catalogue
// grows.
BENCHMARK(BM_CatDVThroughMapping)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);
// No iteration count is set from here on, so the library repeats the loop until the timing is
// stable enough.
BENCHMARK(BM_LogEntryCsvRoundTrip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogEntryCsvWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogEntryCsvRead)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
