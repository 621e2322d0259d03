// The metadata import and update dialogs on a real display in the program's
// style, kept as pictures: the import dialog with the report of a sample
// sidecar, the same dialog while a large sidecar is read (its progress and
// Stop), the progress of applying an import, and the update dialog with rows
// ticked and filled in and while it sets them.

#include "support/xvfbdisplay.h"
#include "support/windowwait.h"

#include "assetio/metadatadialogopener.h"
#include "assetio/metadataimportdefault.h"
#include "assetio/metadataimportdialog.h"
#include "assetio/metadataupdatedialog.h"
#include "browser/assetentry.h"
#include "util/settings.h"
#include "util/settingsstore.h"
#include "widgets/customui/customui.h"
#include "widgets/customui/customuistackedwidget.h"
#include "widgets/customui/fakemetadataservice.h"
#include "widgets/kelmsignals.h"
#include "widgets/style/quillmerestyle.h"

#include "assetfield.h"
#include "assets/assetsfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The macro is joined to the literal by the preprocessor, so the build has to define
// KELM_BINARY_DIR as a quoted string.
const QString screenshots = QStringLiteral(KELM_BINARY_DIR "/screenshots");

// Renders the widget itself and overwrites an earlier picture of that name. A failing QVERIFY
// marks the test as failed but returns only from this helper, so the caller carries on.
void keep(QWidget &window, const QString &name)
{
    QDir().mkpath(screenshots);
    QVERIFY(window.grab().toImage().save(screenshots + QLatin1Char('/') + name));
}

//! A camera's sidecar mapping; with \a renaming, it sets the clip name too.
Kelm::MetadataMapping sidecarMapping(bool renaming = true)
{
    Kelm::MetadataMapping mapping;
    mapping.setBaseFormat(AssetIO::ImportExportXML);
    mapping.setName(QStringLiteral("Camera sidecar"));
    QList<QVariantMap> json{QVariantMap{{"match_criteria", "//scene"}, {"fixed_field", "SCENE"}},
                            QVariantMap{{"match_criteria", "//take"}, {"fixed_field", "TAKE"}},
                            QVariantMap{{"match_criteria", "//tape"}, {"fixed_field", "TAPE"}},
                            QVariantMap{{"match_criteria", "//note"}, {"fixed_field", "COMMENTS"}}};
    // The clip name rule goes in front of the others. The applying test leaves it out, so that its
    // import sets metadata fields but no names.
    if (renaming)
        json.prepend(QVariantMap{{"match_criteria", "//clipname"}, {"fixed_field", "CLIPNAME"}});
    QList<Kelm::MetadataFieldMapping> rules;
    for (const QVariantMap &rule : json) {
        Kelm::MetadataFieldMapping f;
        f.fromJSON(rule);
        rules.append(f);
    }
    mapping.setFieldMappings(rules);
    return mapping;
}

//! Ticks the update dialog's row of \a label and types \a value into it.
void fillRow(QWidget &dialog, const QString &label, const QVariant &value)
{
    // The dialog's grid holds the check box in column 0, the label in column 1 and the editor in
    // column 2. Rows with nothing in column 1 are skipped; any other row up to the wanted one must
    // have a QLabel there.
    const auto *grid = dialog.findChild<QGridLayout *>("gridLayout");
    for (int line = 0; line < grid->rowCount(); ++line) {
        QLayoutItem *name = grid->itemAtPosition(line, 1);
        if (!name || qobject_cast<QLabel *>(name->widget())->text() != label)
            continue;
        auto *check = qobject_cast<QCheckBox *>(grid->itemAtPosition(line, 0)->widget());
        // Clicks near the left edge, where the indicator is. The centre of a check box stretched
        // wide can lie outside the area that reacts to clicks.
        QTest::mouseClick(check, Qt::LeftButton, Qt::NoModifier, QPoint(6, check->height() / 2));
        auto *editor = qobject_cast<CustomUIStackedWidget *>(grid->itemAtPosition(line, 2)->widget());
        editor->setValue(value);
        // Invokes valueChanged by name through the meta-object, so the change is announced without
        // relying on setValue to do it.
        QMetaObject::invokeMethod(editor, "valueChanged");
        return;
    }
    // Reached only when no row has the label, which then becomes the failure message.
    QFAIL(qPrintable(label));
}

} // namespace

// The tests run in the order declared and share the clips in m_entries, so what applyingAnImport
// sets on them is there when updateDialog shows them.
class TestMetadataDialogScreenshots : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(m_fixture.start());
        // Settings go to a file in the temporary directory, which keeps the user's own settings
        // out of the pictures and unchanged by the run.
        Settings::instance()->setStore(Settings::LocalStore,
                                       new SettingsStore(m_dir.filePath("settings.ini"), QSettings::IniFormat));
        Settings::instance()->setCurrentStore(Settings::LocalStore);
        QApplication::setStyle(new QuillmereStyle);
        QApplication::setPalette(QuillmereStyle::applicationPalette());
        // Assigns through the returned reference, replacing the whole list, so this mapping is the
        // only one the import dialog can pick.
        CustomUI::instance()->metadataMappings() = {sidecarMapping()};
        for (int id = 1; id <= 3; ++id) {
            // arg() replaces both places marked %1, so id 1 gives A001_C001, the base name of the
            // sidecar written in importDialog.
            Kelm::ClipData record = clipRecord(id, QStringLiteral("A00%1_C00%1").arg(id));
            m_entries.append(AssetEntry(Kelm::Clip::fromData(record)));
        }
    }

    void importDialog()
    {
        QFile sidecar(m_dir.filePath("A001_C001.xml"));
        QVERIFY(sidecar.open(QIODevice::WriteOnly));
        sidecar.write("<camera><clipname>Harbour at dawn</clipname><scene>12B</scene><take>3</take>"
                      "<tape>CARD 07</tape><note>Wide, slow pan from the quay; gulls in the last second</note>"
                      "</camera>");
        sidecar.close();
        MetaDataImportDialog dialog;
        dialog.setAssets(m_entries.mid(0, 1));
        dialog.show();
        QVERIFY(TestSupport::exposed(&dialog));
        auto *path = dialog.findChild<QLineEdit *>("lineEdit_ImportPath");
        path->setText(sidecar.fileName());
        // setText() emits neither textEdited nor editingFinished. Both are sent by hand, as typing
        // a path and leaving the field would do, to make the dialog start reading.
        emit path->textEdited(path->text());
        emit path->editingFinished();
        // Reading continues after the signals return, so the picture has to wait for its end. The
        // next check makes sure that a mapping was found for the file.
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isReading(), 30000);
        QVERIFY(dialog.mapping());
        keep(dialog, QStringLiteral("metadata-import.png"));

        // A large sidecar while it is read: how far, and Stop.
        QFile large(m_dir.filePath("A001_C001_full.xml"));
        QVERIFY(large.open(QIODevice::WriteOnly));
        large.write("<camera><scene>12B</scene>");
        // Each line is 64 bytes, so the file grows to about 25.6 MB. It has to be big enough for
        // reading to be still under way when the picture is taken.
        for (int i = 0; i < 400000; ++i)
            large.write("<note n=\"take\">a note of the take, as a logger writes it</note>\n");
        large.write("</camera>");
        large.close();
        path->setText(large.fileName());
        emit path->textEdited(path->text());
        emit path->editingFinished();
        QVERIFY(dialog.isReading());
        auto *bar = dialog.findChild<QProgressBar *>("progressBar");
        // A new progress bar has a maximum of 100 and a value of -1, and a maximum of 0 shows it
        // as busy. A value above 0 therefore means that real progress has been reported.
        QTRY_VERIFY(bar->maximum() > 0 && bar->value() > 0);
        keep(dialog, QStringLiteral("metadata-import-reading.png"));
        // Closes the dialog without waiting for the large file to be read to its end.
        dialog.reject();
    }

    void applyingAnImport()
    {
        QFile sidecar(m_dir.filePath("takes.xml"));
        QVERIFY(sidecar.open(QIODevice::WriteOnly));
        sidecar.write("<camera><scene>4</scene><take>1</take></camera>");
        sidecar.close();
        const auto importer =
            AssetIO::MetaDataImportDefault::create(sidecar.fileName(), sidecarMapping(false), m_entries, {});
        // Proves that the rules matched the sidecar before anything is applied; otherwise a
        // missing progress window could simply mean an empty import.
        QVERIFY2(importer->report().contains("Scene:\t4"), qPrintable(importer->report()));
        // A slow service: the progress stays up long enough to be seen.
        m_fixture.server.addRoute("PUT", "/metadata/*", {TestSupport::HttpStandInReply{200, {}, "{}", true, false, 300}});
        bool kept = false;
        // applyImport returns only when the work is done, so the picture is taken from a timer
        // that fires in the event loop turning meanwhile. The timer must be started before that
        // call.
        auto *poll = new QTimer;
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, [&kept, poll] {
            QProgressDialog *progress = nullptr;
            for (QWidget *window : QApplication::topLevelWidgets()) {
                if (window->objectName() == "workProgress" && window->isVisible())
                    progress = qobject_cast<QProgressDialog *>(window);
            }
            // Waits for the first step to be counted, so that the bar in the picture is not empty.
            if (!progress || progress->value() < 1)
                return;
            poll->stop();
            // The timer is still emitting timeout here, so it may only be deleted once control is
            // back in the event loop.
            poll->deleteLater();
            keep(*progress, QStringLiteral("metadata-import-applying.png"));
            kept = true;
        });
        poll->start();
        MetaDataDialogOpener::applyImport(importer, m_entries);
        // Removes the slow route before the check, so it is gone for the next test even if the
        // check fails.
        m_fixture.server.clearRoutes();
        QVERIFY(kept);
    }

    void updateDialog()
    {
        FakeMetadataService service;
        // Template 4 adds the Camera and Rating fields; the Camera row filled in below comes from
        // it.
        service.configurations.insert(
            4, FakeMetadataService::configuration(4, "Shoot", {assetField(5, "Camera", QMetaType::QString),
                                                               assetField(7, "Rating", QMetaType::Int)}));
        QSignalSpy changed(KelmSignals::instance(), &KelmSignals::signalTemplateChanged);
        CustomUI::instance()->setCurrentTemplate(4);
        // wait() counts only signals that arrive after it is called, so this relies on the
        // template being loaded from the event loop and not inside setCurrentTemplate.
        QVERIFY(changed.wait(10000));
        MetaDataUpdateDialog dialog;
        // Answers yes to every question, as nobody is there to close a message box.
        dialog.setConfirmation([](const QString &, const QString &) { return true; });
        QList<AssetEntry> many = m_entries;
        // Ids 10 to 59 add 50 clips to the three shared ones. Updating 53 takes long enough to be
        // caught halfway.
        for (int id = 10; id < 60; ++id)
            many.append(AssetEntry(Kelm::Clip::fromData(clipRecord(id))));
        dialog.setAssets(many);
        dialog.show();
        QVERIFY(TestSupport::exposed(&dialog));
        fillRow(dialog, QStringLiteral("Scene:"), QStringLiteral("12B"));
        fillRow(dialog, QStringLiteral("Camera:"), QStringLiteral("B camera"));
        fillRow(dialog, QStringLiteral("Comment:"), QStringLiteral("Checked by the second unit"));
        keep(dialog, QStringLiteral("metadata-update.png"));
        auto *bar = dialog.findChild<QProgressBar *>("progressBar");
        QTest::mouseClick(dialog.findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok),
                          Qt::LeftButton);
        // Turns the event loop until the bar has moved visibly, so the second picture shows an
        // update in progress.
        QTRY_VERIFY(bar->value() >= 5);
        keep(dialog, QStringLiteral("metadata-update-running.png"));
        // Goes back to no template and waits for the change to arrive while the local service
        // still exists.
        CustomUI::instance()->setCurrentTemplate(0);
        QVERIFY(changed.wait(10000));
    }

private:
    // Members are destroyed in reverse order: the entries first, then the fixture, and last the
    // directory that holds the settings file.
    QTemporaryDir m_dir;
    AssetsFixture m_fixture;
    QList<AssetEntry> m_entries;
};

int main(int argc, char **argv)
{
    // Takes the place of QTEST_MAIN, which would create the application at once on whatever
    // display the environment names.
    return TestSupport::runOnDisplay<TestMetadataDialogScreenshots>(argc, argv);
}
#include "tst_metadatadialogscreenshots.moc"
