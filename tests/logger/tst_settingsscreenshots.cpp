// The settings dialog of a running window on a real display, kept as pictures
// for people to look at: the Options tab with the media browser's tabs offered,
// and the Shortcuts tab with a command whose stored key another one holds and
// the window's capture commands listed by their titles.

#include "support/xvfbdisplay.h"
#include "support/windowwait.h"

#include "logger/logger.h"
#include "logger/settingsdialog.h"
#include "shortcuts/shortcuteditor.h"
#include "shortcuts/shortcutselector.h"
#include "shortcuts/shortcuttreemodel.h"
#include "widgets/style/quillmerestyle.h"
#include "windowsettings.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QScreen>
#include <QTreeView>
#include <QtTest>

namespace {

const QString screenshots = QStringLiteral(KELM_BINARY_DIR "/screenshots");

//! The dialog as drawn, and (when asked for) the whole screen it is on.
bool keep(QWidget *dialog, const QString &name)
{
    QCoreApplication::processEvents();
    if (!qEnvironmentVariableIsEmpty("KELM_SCREENSHOT_ROOT"))
        dialog->screen()->grabWindow(0).save(screenshots + QStringLiteral("/root-") + name);
    return dialog->grab().save(screenshots + QLatin1Char('/') + name);
}

} // namespace

class TestSettingsScreenshots : public QObject
{
    Q_OBJECT

private slots:
    void optionsAndShortcuts()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        WindowTest::setUpSettings(folder);
        QDir().mkpath(screenshots);
        QApplication::setStyle(new QuillmereStyle);
        QApplication::setPalette(QuillmereStyle::applicationPalette());
        Settings *settings = Settings::instance();
        // Ctrl+E is "Edit comment"'s: "Refresh" keeps Ctrl+R.
        settings->setValue(Settings::Key(Settings::Key("shortcuts"), Settings::Key("misc/refresh")),
                           QStringList{ "Ctrl+E" });
        // The "Local" tab of an older version.
        settings->setValue(Settings::Key("mediabrowser/tab"), QStringLiteral("local"));

        Logger window;
        SettingsDialog dialog(&window, nullptr);
        dialog.show();
        QVERIFY(TestSupport::exposed(&dialog));
        dialog.setCurrentTab(1);
        QCOMPARE(dialog.findChild<QComboBox *>(QStringLiteral("comboBox_tab"))->currentText(),
                 QStringLiteral("Folders"));
        QVERIFY(keep(&dialog, QStringLiteral("settings-options.png")));

        dialog.setCurrentTab(0);
        auto *editor = dialog.findChild<ShortCutEditor *>();
        auto *model = static_cast<ShortCutTreeModel *>(editor->treeView()->model());
        QCoreApplication::processEvents();
        editor->treeView()->setCurrentIndex(model->indexOf(QStringLiteral("misc/refresh")));
        // Laid out first: scrolled before, the row stays below the visible part.
        editor->treeView()->scrollTo(editor->treeView()->currentIndex(), QAbstractItemView::PositionAtCenter);
        QVERIFY(!editor->selector()->clashLabel()->isHidden());
        QVERIFY(keep(&dialog, QStringLiteral("settings-shortcuts-clash.png")));

        const QModelIndex capture = model->indexOf(QStringLiteral("logger/capture1"));
        QCOMPARE(capture.data().toString(), QStringLiteral("Switch to Capture 1"));
        editor->treeView()->setCurrentIndex(capture);
        editor->treeView()->scrollTo(capture, QAbstractItemView::PositionAtTop);
        QVERIFY(keep(&dialog, QStringLiteral("settings-shortcuts-captures.png")));

        // The predefined markers: their table with its row buttons under it.
        dialog.setCurrentTab(2);
        auto *add = dialog.findChild<QAbstractButton *>(QStringLiteral("pushButton_add"));
        QVERIFY(add && add->isVisible());
        QCOMPARE(add->toolTip(), QStringLiteral("Add"));
        QVERIFY(keep(&dialog, QStringLiteral("settings-predefined-markers.png")));
    }
};

int main(int argc, char **argv)
{
    return TestSupport::runOnDisplay<TestSettingsScreenshots>(argc, argv);
}
#include "tst_settingsscreenshots.moc"
