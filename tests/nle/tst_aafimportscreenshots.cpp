// The AAF import dialog on a real display, kept as a picture for people to
// look at: a parsed edit relinked by clip name, ready to import.
#include "aafimportfixture.h"
#include "support/windowwait.h"
#include "nle/aafimportdialog.h"
#include "support/xvfbdisplay.h"

#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

class TestAafImportScreenshots : public QObject
{
    Q_OBJECT

private slots:
    void dialogWithTree()
    {
        AssetsFixture fixture;
        QVERIFY(fixture.start());
        std::atomic<int> nextId{100};
        std::atomic<bool> failEntries{false};
        fixture.server.setHandler(aafServer(nextId, failEntries));
        AafImportDialog::registerSettings();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Reel 3 edit.aaf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("aaf");
        file.close();

        AafImportDialog dialog;
        AafImportDialog::AafImportDialogPrivate *d = startImport(dialog, path);
        // Taller than the form's own 727 x 499, as a user would pull it, so
        // that the tree shows its groups.
        dialog.resize(727, 820);
        dialog.show();
        QVERIFY(TestSupport::exposed(&dialog));
        QTRY_VERIFY_WITH_TIMEOUT(d->ui.ok_button->isEnabled(), 20000);
        d->ui.summary_treeView->expandAll();
        QCoreApplication::processEvents();
        const QString shots = QStringLiteral(KELM_BINARY_DIR "/screenshots");
        QDir().mkpath(shots);
        QVERIFY(dialog.grab().toImage().save(shots + QStringLiteral("/aaf-import.png")));
    }
};

int main(int argc, char **argv)
{
    return TestSupport::runOnDisplay<TestAafImportScreenshots>(argc, argv);
}
#include "tst_aafimportscreenshots.moc"
