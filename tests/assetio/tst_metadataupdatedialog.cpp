#include "assetio/metadataupdatedialog.h"
#include "support/windowwait.h"

#include "widgets/customui/customui.h"
#include "widgets/customui/customuistackedwidget.h"
#include "widgets/customui/fakemetadataservice.h"
#include "widgets/kelmsignals.h"

#include "assets/file.h"
#include "browser/assetentry.h"

#include "assetfield.h"
#include "assets/assetsfixture.h"
#include "support/eventloopgap.h"
#include "util/usernotices.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <thread>

namespace {

struct Row
{
    QCheckBox *check = nullptr;
    QLabel *name = nullptr;
    CustomUIStackedWidget *editor = nullptr;
    QComboBox *mode = nullptr;
};

QList<Row> rowsOf(const QWidget &dialog)
{
    const auto *grid = dialog.findChild<QGridLayout *>("gridLayout");
    QList<Row> rows;
    for (int line = 0; line < grid->rowCount(); ++line) {
        auto widgetAt = [grid, line](int column) {
            QLayoutItem *item = grid->itemAtPosition(line, column);
            return item ? item->widget() : nullptr;
        };
        if (!widgetAt(1))
            continue;
        rows.append({qobject_cast<QCheckBox *>(widgetAt(0)), qobject_cast<QLabel *>(widgetAt(1)),
                     qobject_cast<CustomUIStackedWidget *>(widgetAt(2)), qobject_cast<QComboBox *>(widgetAt(4))});
    }
    return rows;
}

QStringList labels(const QWidget &dialog)
{
    QStringList texts;
    for (const Row &row : rowsOf(dialog))
        texts.append(row.name->text());
    return texts;
}

Row rowNamed(const QWidget &dialog, const QString &label)
{
    for (const Row &row : rowsOf(dialog)) {
        if (row.name->text() == label)
            return row;
    }
    return {};
}

//! What a user does to a row: ticks it, types a value and picks a mode.
void setRow(const Row &row, const QVariant &value, int mode)
{
    QTest::mouseClick(row.check, Qt::LeftButton, Qt::NoModifier, QPoint(6, row.check->height() / 2));
    row.editor->setValue(value);
    QMetaObject::invokeMethod(row.editor, "valueChanged");
    if (row.mode)
        row.mode->setCurrentIndex(row.mode->findData(mode));
}

QPushButton *button(const QWidget &dialog, int which)
{
    return dialog.findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::StandardButton(which));
}

void keepPicture(QWidget &dialog, const char *name)
{
    const QDir folder(QStringLiteral(KELM_BINARY_DIR "/test-artefacts"));
    QVERIFY(folder.mkpath(QStringLiteral(".")));
    QVERIFY(dialog.grab().save(folder.filePath(QLatin1String(name))));
}

} // namespace

class TestMetaDataUpdateDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void rowsFollowTheSelection();
    void appendsNumberedTextOncePerAsset();
    void nothingToSetAndReturn();
    void cancelStopsAfterTheCurrentAsset();
    void anEditDuringARunDoesNotStartAnother();
    void failingServiceLeavesTheWindowAnswering();
    void customRowsSetTheTemplateFields();
    void doneOnlyWhenEveryWriteIsStored_data();
    void doneOnlyWhenEveryWriteIsStored();
    void aRefusalOutsideTheDialogIsNoticed();

private:
    //! The service refuses (403) every write of \a refusedClips and stores the rest.
    void refuseWritesOf(const QList<int> &refusedClips)
    {
        // Each clip's records carry ids derived from the clip's own.
        auto route = [refusedClips](int offset) {
            return [refusedClips, offset](const TestSupport::HttpStandInRequest &request) {
                const QByteArray path = request.target.left(
                    request.target.indexOf('?') < 0 ? request.target.size() : request.target.indexOf('?'));
                const QByteArray last = path.mid(path.lastIndexOf('/') + 1);
                for (int clip : refusedClips) {
                    const QByteArray id = QByteArray::number(clip + offset);
                    if (last == id || last.endsWith(QByteArray("-") + id.rightJustified(12, '0')))
                        return TestSupport::HttpStandIn::json(QVariantMap{ { "error", "Forbidden: ann may not" } },
                                                              403);
                }
                return TestSupport::HttpStandIn::json(QVariantMap());
            };
        };
        m_fixture.server.addRoute("PUT", "/assets/*", route(3000));
        m_fixture.server.addRoute("PUT", "/metadata/*", route(1000));
        m_fixture.server.addRoute("PUT", "/captures/*", route(2000));
    }
    QList<AssetEntry> clipEntries(int first, int count)
    {
        QList<AssetEntry> entries;
        for (int id = first; id < first + count; ++id)
            entries.append(AssetEntry(Kelm::Clip::fromData(clipRecord(id))));
        return entries;
    }
    AssetsFixture m_fixture;
};

void TestMetaDataUpdateDialog::initTestCase()
{
    QVERIFY(m_fixture.start());
}

// The service stores every write unless a case says otherwise.
void TestMetaDataUpdateDialog::init()
{
    for (const QByteArray path : { "/assets/*", "/metadata/*", "/captures/*" })
        m_fixture.server.addRoute("PUT", path, { TestSupport::HttpStandIn::json(QVariantMap()) });
    m_fixture.server.clearRequests();
}

void TestMetaDataUpdateDialog::rowsFollowTheSelection()
{
    MetaDataUpdateDialog dialog;
    dialog.setAssets(clipEntries(10, 2));
    QCOMPARE(dialog.windowTitle(), QString("Metadata Update"));
    // Alphabetical; no "Tape" without the right to update all metadata.
    QCOMPARE(labels(dialog), QStringList({"Clip name:", "Comment:", "Project:", "Scene:", "Take:"}));
    const Row name = rowNamed(dialog, "Clip name:");
    QVERIFY(!name.editor->isEnabled());
    QCOMPARE(name.mode->count(), 3);
    dialog.show();
    QVERIFY(TestSupport::exposed(&dialog));
    // Every row's field shows before anything is ticked or typed: it paints more
    // than the dialog's background.
    for (const Row &row : rowsOf(dialog)) {
        const QImage picture = row.editor->grab().toImage();
        bool uniform = true;
        for (int y = 0; y < picture.height() && uniform; ++y) {
            for (int x = 0; x < picture.width() && uniform; ++x)
                uniform = picture.pixel(x, y) == picture.pixel(0, 0);
        }
        QVERIFY2(!uniform && row.editor->height() > 8, qPrintable(row.name->text()));
    }
    setRow(name, "Interview %n", 1);
    QCOMPARE(rowNamed(dialog, "Clip name:").editor->text(), QString("Interview %n"));
    keepPicture(dialog, "metadataupdatedialog.png");
    // One file among the clips: only what every asset has.
    Kelm::FileLocationData record;
    record.setFileInfo(QFileInfo("/media/notes.pdf"));
    QList<AssetEntry> mixed = clipEntries(12, 1);
    mixed.append(AssetEntry(Kelm::File::fromData(record)));
    dialog.setAssets(mixed);
    QCOMPARE(labels(dialog), QStringList({"Comment:"}));
}

void TestMetaDataUpdateDialog::appendsNumberedTextOncePerAsset()
{
    MetaDataUpdateDialog dialog;
    QStringList questions;
    dialog.setConfirmation([&questions](const QString &question, const QString &details) {
        questions << question << details;
        return true;
    });
    QList<AssetEntry> entries = clipEntries(20, 3);
    // The same asset selected twice is updated once.
    entries.insert(1, entries.first());
    dialog.setAssets(entries);
    dialog.show();
    // Blanks at the start of the typed text are kept.
    setRow(rowNamed(dialog, "Clip name:"), " take %n", 1);
    setRow(rowNamed(dialog, "Comment:"), "checked ", 2);
    QTest::mouseClick(button(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    QCOMPARE(questions.value(0), QString("Set the following metadata values on 3 asset(s)?"));
    QVERIFY2(questions.value(1).contains("Clip name:\t take %n"), qPrintable(questions.value(1)));
    QTRY_COMPARE(button(dialog, QDialogButtonBox::Cancel)->text(), QString("Done"));
    QVERIFY(!dialog.findChild<QProgressBar *>("progressBar")->isVisible());
    QVERIFY(!button(dialog, QDialogButtonBox::Ok)->isEnabled());
    QStringList names;
    for (const AssetEntry &entry : entries)
        names << entry.clip()->displayName(0);
    QCOMPARE(names, QStringList({"clip 20 take 1", "clip 20 take 1", "clip 21 take 2", "clip 22 take 3"}));
    QCOMPARE(entries.last().clip()->assetData()->comment(), QString("checked "));
    // An edit after the run offers the run again.
    setRow(rowNamed(dialog, "Scene:"), "7", 0);
    QVERIFY(button(dialog, QDialogButtonBox::Ok)->isEnabled());
    QCOMPARE(button(dialog, QDialogButtonBox::Cancel)->text(), QString("Cancel"));
}

void TestMetaDataUpdateDialog::nothingToSetAndReturn()
{
    MetaDataUpdateDialog dialog;
    int asked = 0;
    dialog.setConfirmation([&asked](const QString &, const QString &) {
        ++asked;
        return true;
    });
    dialog.setAssets(clipEntries(30, 1));
    dialog.show();
    QVERIFY(TestSupport::exposed(&dialog));
    // Ticked but never edited: nothing to set, nothing asked.
    const Row take = rowNamed(dialog, "Take:");
    QTest::mouseClick(take.check, Qt::LeftButton, Qt::NoModifier, QPoint(6, take.check->height() / 2));
    QVERIFY(take.editor->isEnabled());
    QTest::mouseClick(button(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    QCOMPARE(asked, 0);
    // Return neither closes the dialog nor starts a run.
    setRow(rowNamed(dialog, "Scene:"), "9", 0);
    QTest::keyClick(&dialog, Qt::Key_Return);
    QVERIFY(dialog.isVisible());
    QCOMPARE(asked, 0);
    // Cancel while idle closes it.
    QTest::mouseClick(button(dialog, QDialogButtonBox::Cancel), Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
}

void TestMetaDataUpdateDialog::cancelStopsAfterTheCurrentAsset()
{
    MetaDataUpdateDialog dialog;
    dialog.setConfirmation([](const QString &, const QString &) { return true; });
    const QList<AssetEntry> entries = clipEntries(40, 3);
    dialog.setAssets(entries);
    dialog.show();
    setRow(rowNamed(dialog, "Scene:"), "S", 0);
    auto *progress = dialog.findChild<QProgressBar *>("progressBar");
    // Cancel is pressed as soon as the first asset is done.
    connect(progress, &QProgressBar::valueChanged, &dialog, [&dialog](int value) {
        if (value == 1)
            QTest::mouseClick(button(dialog, QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    QTest::mouseClick(button(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    // Two assets are not changed: no "Done" over a run cut short.
    QTRY_COMPARE(button(dialog, QDialogButtonBox::Cancel)->text(), QString("Close"));
    QCOMPARE(progress->value(), 1);
    QCOMPARE(entries.at(0).clip()->clipData().metadata().scene(), QString("S"));
    QCOMPARE(entries.at(1).clip()->clipData().metadata().scene(), QString());
    QVERIFY(dialog.isVisible());
}

// An edit while a run goes must not let Set start a second run beside it: the
// two would take the same assets (appending twice) and abandon each other's writes.
void TestMetaDataUpdateDialog::anEditDuringARunDoesNotStartAnother()
{
    MetaDataUpdateDialog dialog;
    dialog.setConfirmation([](const QString &, const QString &) { return true; });
    const QList<AssetEntry> entries = clipEntries(50, 3);
    dialog.setAssets(entries);
    dialog.show();
    setRow(rowNamed(dialog, "Scene:"), "S", 1); // appended
    auto *progress = dialog.findChild<QProgressBar *>("progressBar");
    bool setDuringRun = true;
    connect(progress, &QProgressBar::valueChanged, &dialog, [&](int value) {
        if (value != 1)
            return;
        setRow(rowNamed(dialog, "Take:"), "T", 0);
        setDuringRun = button(dialog, QDialogButtonBox::Ok)->isEnabled();
        QTest::mouseClick(button(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    QTest::mouseClick(button(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    QTRY_VERIFY(progress->isHidden());
    QTRY_VERIFY(button(dialog, QDialogButtonBox::Ok)->isEnabled());
    QVERIFY(!setDuringRun);
    QCOMPARE(progress->value(), 3);
    for (const AssetEntry &entry : entries)
        QCOMPARE(entry.clip()->clipData().metadata().scene(), QString("S"));
    // The edit made meanwhile waits for the user's own Set.
    QCOMPARE(entries.at(2).clip()->clipData().metadata().take(), QString());
}

void TestMetaDataUpdateDialog::failingServiceLeavesTheWindowAnswering()
{
    // Every write fails and the client tries again, as it does in the program.
    m_fixture.server.addRoute("PUT", "/assets/*", {TestSupport::HttpStandInReply{500, {}, "failed"}});
    KelmAPI::instance()->setRetry(true);
    const auto restore = qScopeGuard([this] {
        KelmAPI::instance()->setRetry(false);
        m_fixture.server.clearRoutes();
    });
    MetaDataUpdateDialog dialog;
    dialog.setConfirmation([](const QString &, const QString &) { return true; });
    const QList<AssetEntry> entries = clipEntries(60, 3);
    dialog.setAssets(entries);
    dialog.show();
    QVERIFY(TestSupport::exposed(&dialog));
    setRow(rowNamed(dialog, "Comment:"), "checked", 0);
    const TestSupport::EventLoopGap meter;
    QTest::mouseClick(button(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    QTRY_VERIFY(m_fixture.server.routeHits("PUT", "/assets/*") >= 1);
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(button(dialog, QDialogButtonBox::Cancel), Qt::LeftButton);
    // Not "Done": the server stored nothing of it.
    QTRY_COMPARE(button(dialog, QDialogButtonBox::Cancel)->text(), QString("Close"));
    const qint64 stopped = clock.elapsed();
    const QString outcome = dialog.findChild<QLabel *>("label_outcome")->text();
    QVERIFY2(outcome.contains("Stored on 0 of 3") && outcome.contains("1 asset(s) not stored yet")
                 && outcome.contains("Cancelled: 2 asset(s) not changed"),
             qPrintable(outcome));
    QVERIFY2(meter.longest() < TestSupport::guiStallLimitMs, qPrintable(QString("the window stood still for %1 ms").arg(meter.longest())));
    QVERIFY2(stopped < 2000, qPrintable(QString("done %1 ms after Cancel").arg(stopped)));
    // The asset being written was set; the service gets it at the next
    // write-back. The others were not touched.
    QCOMPARE(entries.at(0).clip()->assetData()->comment(), QString("checked"));
    QCOMPARE(entries.at(1).clip()->assetData()->comment(), QString());
    QCOMPARE(entries.at(2).clip()->assetData()->comment(), QString());
}

void TestMetaDataUpdateDialog::customRowsSetTheTemplateFields()
{
    FakeMetadataService service;
    Kelm::CustomMetaDataFieldData tags = assetField(6, "Tags", QMetaType::QString);
    tags.setAllowedValues(FakeMetadataService::allowedValues({"a", "b", "c"}));
    tags.setMultiSelect(true);
    Kelm::CustomMetaDataFieldData lens = assetField(8, "Lens", QMetaType::QString);
    lens.setExtends(Kelm::CustomMetaDataField::Logs);
    // A field the server has not stored yet has no id to send a value under.
    Kelm::CustomMetaDataFieldData draft = assetField(9, "Draft", QMetaType::QString);
    draft.setID(0);
    service.configurations.insert(
        4, FakeMetadataService::configuration(
               4, "Shoot", {assetField(5, "Camera", QMetaType::QString), tags, assetField(7, "Rating", QMetaType::Int), lens, draft}));
    QSignalSpy changed(KelmSignals::instance(), &KelmSignals::signalTemplateChanged);
    CustomUI::instance()->setCurrentTemplate(4);
    QVERIFY(changed.wait(10000));

    MetaDataUpdateDialog dialog;
    dialog.setConfirmation([](const QString &, const QString &) { return true; });
    const QList<AssetEntry> entries = clipEntries(50, 2);
    entries.first().clip()->assetData()->setCustomValue("field_5", "A cam");
    entries.first().clip()->assetData()->setCustomValue("field_6", QStringList{"a", "b"});
    dialog.setAssets(entries);
    dialog.show();
    // The template's asset fields mix with the fixed rows in label order; its
    // log-entry fields have no row.
    QCOMPARE(labels(dialog), QStringList({"Camera:", "Clip name:", "Comment:", "Draft:", "Project:", "Rating:", "Scene:",
                                          "Tags:", "Take:"}));
    // Text without a list: three modes; a multi-select list: replace or
    // append; a number: no modes.
    QCOMPARE(rowNamed(dialog, "Camera:").mode->count(), 3);
    QCOMPARE(rowNamed(dialog, "Tags:").mode->count(), 2);
    QVERIFY(!rowNamed(dialog, "Rating:").mode);

    setRow(rowNamed(dialog, "Camera:"), "B ", 2);
    setRow(rowNamed(dialog, "Tags:"), QStringList{"b", "c"}, 1);
    setRow(rowNamed(dialog, "Rating:"), 4, 0);
    setRow(rowNamed(dialog, "Draft:"), "x", 0);
    QTest::mouseClick(button(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    QTRY_COMPARE(button(dialog, QDialogButtonBox::Cancel)->text(), QString("Done"));

    const QVariantMap first = entries.first().clip()->assetData()->custom();
    QCOMPARE(first.value("field_5").toString(), QString("B A cam"));
    QStringList firstTags = first.value("field_6").toStringList();
    firstTags.sort();
    QCOMPARE(firstTags, QStringList({"a", "b", "c"}));
    QCOMPARE(first.value("field_7").toInt(), 4);
    const QVariantMap second = entries.last().clip()->assetData()->custom();
    QCOMPARE(second.value("field_5").toString(), QString("B "));
    QStringList secondTags = second.value("field_6").toStringList();
    secondTags.sort();
    QCOMPARE(secondTags, QStringList({"b", "c"}));
    // Nothing is stored for the field without an id, under any key.
    QVERIFY(!first.contains("field_9"));
    QVERIFY(!first.contains(QString()));
    QCOMPARE(first.size(), 3);

    CustomUI::instance()->setCurrentTemplate(0);
    QVERIFY(changed.wait(10000));
}

void TestMetaDataUpdateDialog::doneOnlyWhenEveryWriteIsStored_data()
{
    QTest::addColumn<QList<int>>("refusedClips");
    QTest::newRow("every write stored") << QList<int>();
    QTest::newRow("one asset refused") << QList<int>{ 71 };
    QTest::newRow("every asset refused") << QList<int>{ 70, 71, 72 };
}

// The run ends with "Done" only when the server stored every write; a refusal
// (403) is told in the dialog itself, which stays in front, with the server's
// reason and how many assets it concerns.
void TestMetaDataUpdateDialog::doneOnlyWhenEveryWriteIsStored()
{
    QFETCH(QList<int>, refusedClips);
    KelmAPI::instance()->setRetry(true);
    const auto restore = qScopeGuard([this] {
        KelmAPI::instance()->setRetry(false);
        m_fixture.server.clearRoutes();
    });
    refuseWritesOf(refusedClips);
    QSignalSpy notices(Util::UserNotices::instance(), &Util::UserNotices::refused);
    MetaDataUpdateDialog dialog;
    dialog.setConfirmation([](const QString &, const QString &) { return true; });
    const QList<AssetEntry> entries = clipEntries(70, 3);
    dialog.setAssets(entries);
    dialog.show();
    QVERIFY(TestSupport::exposed(&dialog));
    setRow(rowNamed(dialog, "Comment:"), "checked", 0);
    setRow(rowNamed(dialog, "Scene:"), "S1", 0);
    QTest::mouseClick(button(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    auto *progress = dialog.findChild<QProgressBar *>("progressBar");
    QTRY_VERIFY_WITH_TIMEOUT(progress->isHidden(), 20000);
    QVERIFY(requestsUnder(m_fixture.server, "PUT", "/assets/").size() >= 3);
    // Every clip's scene went to the server in the run, not in some later pass.
    QCOMPARE(requestsUnder(m_fixture.server, "PUT", "/metadata/").size(), 3);
    QCOMPARE(button(dialog, QDialogButtonBox::Cancel)->text(), refusedClips.isEmpty() ? QString("Done") : QString("Close"));
    auto *outcome = dialog.findChild<QLabel *>("label_outcome");
    QVERIFY(outcome);
    if (refusedClips.isEmpty()) {
        QVERIFY2(outcome->text().contains("3 of 3"), qPrintable(outcome->text()));
    } else {
        QVERIFY(outcome->isVisible());
        QVERIFY2(outcome->text().contains(QString("refused the changes of %1 asset").arg(refusedClips.size())),
                 qPrintable(outcome->text()));
        QVERIFY2(outcome->text().contains("Forbidden: ann may not"), qPrintable(outcome->text()));
        QVERIFY2(outcome->text().contains(QString("%1 of 3").arg(3 - refusedClips.size())), qPrintable(outcome->text()));
    }
    // Told once, in the dialog: no notice of the same writes on top of it.
    QCoreApplication::processEvents();
    QCOMPARE(notices.size(), 0);
    QVERIFY(dialog.isVisible());
    QTest::mouseClick(button(dialog, QDialogButtonBox::Cancel), Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
}

// The dialog tells only its own run's refusals: an edit made elsewhere (here
// on a worker, as the write-back passes send) is told by the notice as before,
// also while a dialog has run before it on the same thread pool.
void TestMetaDataUpdateDialog::aRefusalOutsideTheDialogIsNoticed()
{
    KelmAPI::instance()->setRetry(true);
    const auto restore = qScopeGuard([this] {
        KelmAPI::instance()->setRetry(false);
        m_fixture.server.clearRoutes();
    });
    refuseWritesOf({ 80 });
    QSignalSpy notices(Util::UserNotices::instance(), &Util::UserNotices::refused);
    const QList<AssetEntry> entries = clipEntries(80, 1);
    const Kelm::AssetPtr asset = entries.first().asset();
    QVERIFY(asset && asset->assetData());
    std::thread writer([asset] {
        asset->setComment(QStringLiteral("elsewhere"), 0);
        asset->updateNow();
    });
    writer.join();
    QTRY_COMPARE_WITH_TIMEOUT(notices.size(), 1, 10000);
    QVERIFY2(notices.first().at(1).toString().contains("Forbidden: ann may not"),
             qPrintable(notices.first().at(1).toString()));
}

QTEST_MAIN(TestMetaDataUpdateDialog)
#include "tst_metadataupdatedialog.moc"
