// Clip bodies as the metadata service sends them (one video and eight audio
// essences each, every essence with its file): JSON text to records and back to
// text, beside a bare QJsonDocument parse plus toVariant of the same text.
#include "data/clipdata.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <benchmark/benchmark.h>

namespace {

// Sets the load: nine files per clip make 90,000 file records in the text. The ids made from the
// clip index below stay unique among files and among essences only while a clip takes fewer than
// ten of each.
constexpr int kClips = 10000;

// Derives size, hash and path from the id, so no two files in the text share them.
Kelm::FileLocationData fileFor(int id)
{
    Kelm::FileData file;
    file.setFileID(id);
    file.setFilesize(1000000 + id);
    // Zero-padded to 32 digits after the prefix: id 57 gives 30 zeros and then 57.
    file.setHash("2:" + QByteArray::number(id).rightJustified(32, '0'));
    file.setOwner(QStringLiteral("ingest"));
    file.setCreated(QDateTime(QDate(2024, 3, 5), QTime(10, 0), Qt::UTC));
    Kelm::FileLocationData location(file);
    location.addLocation(Kelm::LocationData(id, id, QStringLiteral("space1"), QUuid::createUuid(), QStringLiteral("ann"),
                                            QStringLiteral("Avid MediaFiles/MXF/1/f%1.mxf").arg(id), false,
                                            QDateTime(), QVariant()));
    return location;
}

// Built on the first call and kept for the life of the process, so both benchmarks parse the very
// same bytes. The UUIDs are random, so the text differs from one run to the next.
const QByteArray &clipText()
{
    static const QByteArray text = [] {
        const Media::FrameRate rate(25, 1, false);
        QVariantList clips;
        for (int c = 0; c < kClips; ++c) {
            Kelm::ClipData clip;
            clip.setClipID(c + 1);
            clip.asset().setClipID(c + 1);
            clip.asset().setUuid(QUuid::createUuid());
            clip.asset().setComment(QStringLiteral("clip %1").arg(c));
            clip.metadata().setClipName(QStringLiteral("A%1").arg(c, 4, 10, QLatin1Char('0')));
            clip.metadata().setTimecodeIn(Media::Timecode(10, 0, 0, 0, rate));
            Kelm::VideoEssenceData video;
            video.setEssenceID(c * 10);
            // Clip 3 has video essence 30 with file 31, then audio essences 31 to 38 with files 32
            // to 39.
            video.setFile(fileFor(c * 10 + 1));
            video.setFrameRate(rate);
            video.setSize(Media::FrameSize(1920, 1080));
            video.setTimecodeStart(Media::Timecode(10, 0, 0, 0, rate));
            video.setTimecodeEnd(Media::Timecode(10, 1, 0, 0, rate));
            clip.video().append(video);
            for (int a = 0; a < 8; ++a) {
                Kelm::AudioEssenceData audio(1, a + 1, 24, 48000, QStringLiteral("pcm24le"));
                audio.setEssenceID(c * 10 + a + 1);
                audio.setFile(fileFor(c * 10 + a + 2));
                clip.audio().append(audio);
            }
            clips.append(clip.toJSON(0));
        }
        return QJsonDocument::fromVariant(clips).toJson(QJsonDocument::Compact);
    }();
    return text;
}

void bareParse(benchmark::State &state)
{
    // Fetched before the loop, which keeps the cost of building the text out of the timing.
    const QByteArray &text = clipText();
    for (auto _ : state) {
        const QVariant value = QJsonDocument::fromJson(text).toVariant();
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size());
}

void recordsRoundTrip(benchmark::State &state)
{
    const QByteArray &text = clipText();
    for (auto _ : state) {
        // As a client reads a reply: each body becomes a record and is dropped.
        const QJsonArray bodies = QJsonDocument::fromJson(text).array();
        QVector<Kelm::ClipData> clips(bodies.size());
        // Goes through a variant map, so this side also pays for a conversion like the baseline's
        // toVariant; the records' own cost comes on top of it.
        for (int i = 0; i < bodies.size(); ++i)
            clips[i].fromJSON(bodies.at(i).toObject().toVariantMap());
        QJsonArray written;
        for (const Kelm::ClipData &clip : qAsConst(clips))
            written.append(QJsonObject::fromVariantMap(clip.toJSON(0).toMap()));
        const QByteArray out = QJsonDocument(written).toJson(QJsonDocument::Compact);
        benchmark::DoNotOptimize(out);
    }
    // Counts the input text alone, not the text written back, so the byte rates of both benchmarks
    // compare directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size());
}

} // namespace

BENCHMARK(bareParse)->Unit(benchmark::kMillisecond);
BENCHMARK(recordsRoundTrip)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
