// The check for raw control bytes in strings that runs before every JSON parse
// of outside text, beside Qt's parse of the same text and the whole helper
// (check, parse, variants): compact and indented replies of many records, and
// one with long text values.
#include "util/json.h"

#include <QJsonDocument>
#include <QVariantList>
#include <benchmark/benchmark.h>

namespace {

// Only the comment field grows with textLength; the other fields keep nearly the same size
// whatever the caller asks for.
QVariantList records(int count, int textLength)
{
    QVariantList list;
    for (int i = 0; i < count; ++i) {
        list << QVariantMap{{QStringLiteral("clip_id"), i},
                            {QStringLiteral("name"), QStringLiteral("A%1_shot").arg(i, 5, 10, QLatin1Char('0'))},
                            {QStringLiteral("comment"), QString(textLength, QLatin1Char('c'))},
                            {QStringLiteral("path"), QStringLiteral("Avid MediaFiles/MXF/1/f%1.mxf").arg(i)},
                            {QStringLiteral("approved"), i % 2 == 0},
                            {QStringLiteral("duration"), 1500.5 + i}};
    }
    return list;
}

// The first call builds all three texts, whichever kind is asked for. Kind 0 is compact, 1
// indented, and any other value gives the long texts.
const QByteArray &text(int kind)
{
    static const QByteArray compact =
        QJsonDocument::fromVariant(records(2000, 20)).toJson(QJsonDocument::Compact);
    static const QByteArray indented =
        QJsonDocument::fromVariant(records(2000, 20)).toJson(QJsonDocument::Indented);
    // A tenth of the records with comments a hundred times as long: 400,000 comment characters
    // against 40,000 in the other two, so string content outweighs structure.
    static const QByteArray longText =
        QJsonDocument::fromVariant(records(200, 2000)).toJson(QJsonDocument::Compact);
    return kind == 0 ? compact : kind == 1 ? indented : longText;
}

// Called after the timed loop, when iterations() holds the final count. The bytes are that count
// times the text's size, which gives a throughput comparable across the three texts.
void label(benchmark::State &state)
{
    static const char *const names[] = {"compact", "indented", "long texts"};
    // The index is not checked, so the registered range has to stay within the three names.
    state.SetLabel(names[state.range(0)]);
    state.SetBytesProcessed(int64_t(state.iterations()) * text(int(state.range(0))).size());
}

void BM_ControlByteScan(benchmark::State &state)
{
    // Fetched before the loop, so that building the texts on first use is not timed.
    const QByteArray &json = text(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(Util::JSON::rawControlByteInString(json));
    label(state);
}

void BM_QtParse(benchmark::State &state)
{
    const QByteArray &json = text(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(QJsonDocument::fromJson(json));
    label(state);
}

void BM_HelperToVariant(benchmark::State &state)
{
    const QByteArray &json = text(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(Util::JSON::toVariant(json));
    label(state);
}

} // namespace

// DenseRange includes both ends, so each benchmark runs for kinds 0, 1 and 2.
BENCHMARK(BM_ControlByteScan)->DenseRange(0, 2);
BENCHMARK(BM_QtParse)->DenseRange(0, 2);
BENCHMARK(BM_HelperToVariant)->DenseRange(0, 2);

BENCHMARK_MAIN();
