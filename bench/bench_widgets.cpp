// Item painting and the template registry's field lookup, each beside the plain
// Qt yardstick it is measured against: a QStyledItemDelegate painting the same
// rows, and a QHash over the same fields.

#include "widgets/customui/customui.h"
#include "widgets/itempainting.h"
#include "widgets/metadataservice.h"
#include "widgets/modelitemdelegate.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHash>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyledItemDelegate>

namespace {

constexpr int kRows = 10000;
constexpr int kFields = 1000;

// Built on the first call and kept for the life of the process, so both delegate benches paint the
// same rows and a repeated run doesn't build them again.
QStandardItemModel &model()
{
    static QStandardItemModel *m = [] {
        auto model = new QStandardItemModel(kRows, 3);
        for (int row = 0; row < kRows; ++row) {
            // Set without a role, the text goes in as Qt::EditRole, which QStandardItem shares
            // with the display role, so a delegate finds it as the cell's text.
            model->setData(model->index(row, 2), QStringLiteral("Downloading"));
            // Percentages cycle through 0 to 100: row 100 holds 100, row 101 starts again at 0.
            model->setData(model->index(row, 2), row % 101, Qt::UserRole);
        }
        return model;
    }();
    return *m;
}

template<typename Delegate>
void paintRows(benchmark::State &state, Delegate &delegate)
{
    QImage image(200, 40, QImage::Format_ARGB32_Premultiplied);
    QStyleOptionViewItem option;
    // No view lays the cells out, so the rectangle is set by hand and every row is painted over
    // the same 200x40 pixels.
    option.rect = image.rect();
    option.state = QStyle::State_Enabled | QStyle::State_Active;
    // Fetched ahead of the timed loop, because the first call fills all the rows.
    QStandardItemModel &m = model();
    for (auto _ : state) {
        // One painter serves a whole pass, so its setup is spread over kRows cells; it is
        // destroyed, and so ends, before the next pass opens another on the image.
        QPainter painter(&image);
        for (int row = 0; row < kRows; ++row)
            delegate.paint(&painter, option, m.index(row, 2));
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_ProgressDelegate(benchmark::State &state)
{
    Kelm::ModelItemDelegate delegate;
    // Must match the column paintRows() asks for, which is also the only one model() fills.
    delegate.setProgressColumn(2);
    paintRows(state, delegate);
}
BENCHMARK(BM_ProgressDelegate)->Unit(benchmark::kMillisecond);

void BM_PlainStyledDelegate(benchmark::State &state)
{
    QStyledItemDelegate delegate;
    paintRows(state, delegate);
}
BENCHMARK(BM_PlainStyledDelegate)->Unit(benchmark::kMillisecond);

void BM_ThumbnailCells(benchmark::State &state)
{
    QImage image(120, 60, QImage::Format_ARGB32_Premultiplied);
    QPixmap thumb(177, 100);
    thumb.fill(Qt::darkGray);
    for (auto _ : state) {
        QPainter painter(&image);
        for (int row = 0; row < kRows; ++row) {
            Media::AspectRatio aspect(16, 9, Media::AspectRatio::DisplayAspectRatio);
            // The masked row runs from 0 to 511 and wraps: row 511 passes 511, row 512 passes 0.
            ItemPainting::paintThumbnail(&painter, image.rect(), aspect, thumb, QString(), row & 0x1ff, QColor(),
                                         false, false, 0);
        }
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ThumbnailCells)->Unit(benchmark::kMillisecond);

// A metadata service holding one template of kFields log fields.
struct Service : Kelm::MetadataService
{
    Service()
    {
        // Each field is stored twice, as an object in fields and as JSON for the configuration, so
        // both routes describe the same keys and names.
        QVariantList list;
        for (int i = 0; i < kFields; ++i) {
            Kelm::CustomMetaDataFieldData f;
            f.setID(i + 1);
            f.setDbKey(QStringLiteral("field_%1").arg(i));
            f.setName(QStringLiteral("Field %1").arg(i));
            f.setType(QMetaType::QString);
            f.setExtends(Kelm::CustomMetaDataField::Logs);
            fields.append(f);
            list.append(f.toJSON());
        }
        config.fromJSON(QVariantMap{{"configuration_id", 1}, {"name", "T"}, {"fields", list}});
        // The same id that templateList() reports for its single default template.
        config.setID(1);
    }
    QList<Kelm::CustomMetaDataConfigurationBasicDetails> templateList(bool *ok) override
    {
        *ok = true;
        Kelm::CustomMetaDataConfigurationBasicDetails d;
        d.configurationId = 1;
        d.isDefault = true;
        return {d};
    }
    // The id is ignored: whichever is asked for, the one configuration comes back.
    Kelm::CustomMetaDataConfigurationData configuration(int, bool *ok) override
    {
        *ok = true;
        return config;
    }
    QList<Kelm::CustomMetaDataFieldData> allCustomFields(bool *ok) override
    {
        *ok = true;
        return fields;
    }
    // The comma expression sets *ok first, then yields the empty list: a successful answer with
    // nothing in it.
    QList<Kelm::MetadataMapping> metadataMappings(bool, bool, bool *ok) override { return *ok = true, QList<Kelm::MetadataMapping>(); }
    QList<Kelm::UserData> usersBasicDetails(bool *ok) override { return *ok = true, QList<Kelm::UserData>(); }
    bool updateCustomField(const Kelm::CustomMetaDataFieldData &) override { return true; }
    Kelm::CustomMetaDataFieldData customFieldById(int, bool *ok) override { return *ok = false, Kelm::CustomMetaDataFieldData(); }
    bool updateUser(Kelm::UserData &) override { return true; }
    QImage thumbnail(const QString &) override { return {}; }

    Kelm::CustomMetaDataConfigurationData config;
    QList<Kelm::CustomMetaDataFieldData> fields;
};

QStringList keys()
{
    QStringList list;
    // 7919 shares no factor with 1000, so every field is named exactly once, in scattered order:
    // 0, 919, 838 and so on. A kFields that is a multiple of 7919 would break this.
    for (int i = 0; i < kFields; ++i)
        list.append(QStringLiteral("field_%1").arg((i * 7919) % kFields));
    return list;
}

void BM_RegistryFieldLookup(benchmark::State &state)
{
    // Static because setInstance() is given its address and the function may be run several times.
    static Service service;
    Kelm::MetadataService::setInstance(&service);
    CustomUI registry;
    // Readiness is reached through the event loop, so events are pumped here, outside the timing;
    // WaitForMoreEvents sleeps between them instead of spinning.
    while (!registry.isReady())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const QStringList wanted = keys();
    for (auto _ : state) {
        // Inside the loop on purpose: a pass costs fetching the map plus kFields lookups in it.
        const QMap<QString, QString> names = registry.fieldNames(Kelm::CustomMetaDataField::Logs);
        int found = 0;
        for (const QString &key : wanted)
            found += names.contains(key);
        // Keeps the count observable, so the compiler can't drop the lookups.
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kFields);
}
BENCHMARK(BM_RegistryFieldLookup)->Unit(benchmark::kMicrosecond);

void BM_PlainHashLookup(benchmark::State &state)
{
    static Service service;
    const QStringList wanted = keys();
    for (auto _ : state) {
        // Rebuilt on every pass, as the counterpart of the registry bench's fieldNames() call; the
        // time covers kFields inserts as well as the lookups.
        QHash<QString, QString> names;
        for (const Kelm::CustomMetaDataFieldData &f : service.fields)
            names.insert(f.dbKey(), f.name());
        int found = 0;
        for (const QString &key : wanted)
            found += names.contains(key);
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kFields);
}
BENCHMARK(BM_PlainHashLookup)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // Has to precede QApplication, which picks its platform plugin while being constructed; with
    // offscreen no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Must exist before the benchmarks run: QPixmap, the widget style and processEvents() depend
    // on it.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
