// The settings dialog: what it shows of the stored options, what OK writes and
// that Cancel and "Reset to Defaults" write nothing.

#include "logger/settingsdialog.h"
#include "markers/markerlist.h"
#include "markers/predefinedmarkerstable.h"
#include "markers/predefmarksmodel.h"
#include "shortcuts/shortcuts.h"
#include "widgets/colorbutton.h"
#include "widgets/colorgrid.h"
#include "widgets/colorpopup.h"
#include "widgets/markercolours.h"
#include "windowsettings.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

namespace {

const Settings::Key intervalKey("mediabrowser/auto-refresh-interval");
const Settings::Key autoRefreshKey("mediabrowser/auto-refresh-file-list");
const Settings::Key tabKey("mediabrowser/tab");
const Settings::Key markerTextKey("mediabrowser/marker-text");
const Settings::Key markerColorKey("mediabrowser/marker-color");
const Settings::Key logsEnabledKey("logs/enabled");
const Settings::Key captureKey("logger/capture/display-preference");
const Settings::Key predefinedKey(Settings::Key(Settings::Key("predefined_marks"), Settings::Key("/")),
                                  Settings::Key("desc"));

// Finds a child widget by type and object name. A missing one ends the whole test program through
// qFatal(), so callers use the result without checking it, and a widget renamed in the dialog
// shows up here by name.
template<typename T>
T *part(SettingsDialog &dialog, const char *name)
{
    T *found = dialog.findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("settings dialog without %s", name);
    return found;
}

} // namespace

class TestSettingsDialog : public QObject
{
    Q_OBJECT

private:
    // A member, so the folder handed to the settings lasts through all tests; QTemporaryDir
    // deletes it when the test object is destroyed.
    QTemporaryDir m_folder;

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        WindowTest::setUpSettings(m_folder);
    }

    // Stored values are milliseconds, the spin box shows seconds from 5 to 300, and OK writes
    // milliseconds again. So 45500 is shown as 45 and comes back as 45000.
    void refreshIntervalInWholeSeconds_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("written");
        QTest::newRow("fraction dropped") << QVariant(45500) << 45 << 45000;
        // 2 s is raised to the least of 5 s, and OK stores the raised value.
        QTest::newRow("below the least") << QVariant(2000) << 5 << 5000;
        QTest::newRow("above the most") << QVariant(9000000) << 300 << 300000;
        QTest::newRow("negative") << QVariant(-4000) << 5 << 5000;
        // This is 1099511627776, whose lower 32 bits are all zero. Cut to an int it would become 0
        // and be shown as 5; the expected 300 demands that the full value is compared with the
        // limit.
        QTest::newRow("beyond 32 bits") << QVariant(qlonglong(1) << 40) << 300 << 300000;
        // Text that is no number gives the default of 30 s, not the least of 5 s that a failed
        // conversion to 0 would lead to.
        QTest::newRow("not a number") << QVariant("soon") << 30 << 30000;
    }
    void refreshIntervalInWholeSeconds()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, shown);
        QFETCH(int, written);
        Settings::instance()->setValue(intervalKey, stored);
        SettingsDialog dialog(nullptr, nullptr);
        QCOMPARE(part<QSpinBox>(dialog, "spinBox_refreshInterval")->value(), shown);
        // Nothing was edited, yet accepting stores the interval as shown, so a value out of range
        // is put right by a plain OK.
        dialog.accept();
        QCOMPARE(Settings::instance()->value(intervalKey).toInt(), written);
    }

    // The stored text is matched exactly with the item data, not with the label. "Search"
    // therefore matches neither "search" nor anything else and falls back to the first tab, and OK
    // then replaces the stored text with that of the tab selected.
    void choicesSelectedByTheirStoredText_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("written");
        QTest::newRow("known") << "folders" << "Folders" << "folders";
        QTest::newRow("unknown") << "archive" << "Media Spaces" << "media spaces";
        QTest::newRow("case differs") << "Search" << "Media Spaces" << "media spaces";
        // Older versions offered tabs the media browser does not have.
        QTest::newRow("former local tab") << "local" << "Folders" << "folders";
        // Unlike "local", which is taken over as "folders", this one is treated like any unknown
        // text.
        QTest::newRow("former projects tab") << "projects" << "Media Spaces" << "media spaces";
    }
    void choicesSelectedByTheirStoredText()
    {
        QFETCH(QString, stored);
        QFETCH(QString, selected);
        QFETCH(QString, written);
        Settings::instance()->setValue(tabKey, stored);
        SettingsDialog dialog(nullptr, nullptr);
        QCOMPARE(part<QComboBox>(dialog, "comboBox_tab")->currentText(), selected);
        dialog.accept();
        QCOMPARE(Settings::instance()->value(tabKey).toString(), written);
    }

    void defaultTabOffersTheBrowsersTabs()
    {
        SettingsDialog dialog(nullptr, nullptr);
        auto *tabs = part<QComboBox>(dialog, "comboBox_tab");
        QStringList offered;
        // Label and stored text are joined into one string per item, so a single comparison covers
        // both of them and the order.
        for (int i = 0; i < tabs->count(); ++i)
            offered << tabs->itemText(i) + QLatin1Char('=') + tabs->itemData(i).toString();
        QCOMPARE(offered, (QStringList{ "Media Spaces=media spaces", "Search=search", "Devices=devices",
                                        "Folders=folders" }));
        // Moves off the default first (index 2 is "Devices"), so that the reset has something to
        // change.
        tabs->setCurrentIndex(2);
        part<QPushButton>(dialog, "pushButton_reset")->click();
        QCOMPARE(tabs->currentData().toString(), QStringLiteral("media spaces"));
    }

    // Each option checked after the reset is stored with a value other than its default, so a
    // reset that wrote at once would be noticed when the settings are read back after Cancel.
    void cancelAfterResetWritesNothing()
    {
        Settings *settings = Settings::instance();
        settings->setValue(logsEnabledKey, false, Settings::DatabaseStore);
        settings->setValue(autoRefreshKey, true);
        settings->setValue(intervalKey, 120000);
        settings->setValue(captureKey, QStringLiteral("channel"));
        const Settings::Key &predefined = predefinedKey;
        const QString stored = QStringLiteral(
            "[{\"colour\":\"#ff0000\",\"comment\":\"goal\",\"shortcut\":\"logging/predefined_markers/marker_0\"}]");
        settings->setValue(predefined, stored, Settings::DatabaseStore);
        // A shortcut is moved as well, since it lives in the ShortCuts instance and not in a field
        // of the dialog; the reset must leave it alone until OK.
        const QKeySequence moved(QStringLiteral("F12"));
        ShortCuts::instance()->setShortCut(QStringLiteral("playback/stop"), QStringLiteral("Stop"), QString(), QIcon(),
                                           { moved });
        SettingsDialog dialog(nullptr, nullptr);
        // Shows that the dialog did load the stored values, without which the unchanged settings
        // at the end would say little.
        QCOMPARE(dialog.findChild<PredefinedMarkersTable *>()->markers().size(), 1);
        QVERIFY(!part<QCheckBox>(dialog, "checkBox_enable_markers")->isChecked());
        QCOMPARE(part<QComboBox>(dialog, "comboBox_capture_view")->currentText(), QStringLiteral("Channel"));
        part<QPushButton>(dialog, "pushButton_reset")->click();
        QVERIFY(part<QCheckBox>(dialog, "checkBox_enable_markers")->isChecked());
        QVERIFY(!part<QCheckBox>(dialog, "checkBox_autoRefresh")->isChecked());
        // The reset unticks auto refresh, which disables the interval, but the interval still goes
        // back to 30 while disabled.
        QVERIFY(!part<QSpinBox>(dialog, "spinBox_refreshInterval")->isEnabled());
        QCOMPARE(part<QSpinBox>(dialog, "spinBox_refreshInterval")->value(), 30);
        QCOMPARE(part<QComboBox>(dialog, "comboBox_capture_view")->currentData().toString(), QStringLiteral("clipname"));
        // Clicks the real button rather than calling reject(), so the button's connection to the
        // dialog is tested too.
        part<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Cancel)->click();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // The default passed is true, the opposite of what was stored, so a value that got lost
        // fails here as well.
        QCOMPARE(settings->value(logsEnabledKey, true, Settings::DatabaseStore).toBool(), false);
        QCOMPARE(settings->value(autoRefreshKey).toBool(), true);
        QCOMPARE(settings->value(intervalKey).toInt(), 120000);
        QCOMPARE(settings->value(captureKey).toString(), QStringLiteral("channel"));
        QCOMPARE(settings->value(predefined, QString(), Settings::DatabaseStore).toString(), stored);
        QCOMPARE(ShortCuts::instance()->action(QStringLiteral("playback/stop"))->shortcuts(), QList<QKeySequence>{ moved });
        // The settings are shared by all tests of this class, so the marker list is taken out
        // again for those that follow.
        settings->remove(predefined);
    }

    // Edits the widgets, clicks OK and reads the settings back, checking on the way that the
    // interval and its label follow the auto refresh box.
    void okWritesTheOptions()
    {
        Settings *settings = Settings::instance();
        // Stored before the dialog is built, because the dialog takes its first state, here the
        // disabled interval, from the settings.
        settings->setValue(autoRefreshKey, false);
        SettingsDialog dialog(nullptr, nullptr);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Settings"));
        QCOMPARE(dialog.currentTab(), 1); // "Options"
        QVERIFY(part<QLabel>(dialog, "buildID")->text().startsWith(QLatin1Char('v')));
        // Auto refresh off: the interval is disabled until the box is ticked.
        QVERIFY(!part<QSpinBox>(dialog, "spinBox_refreshInterval")->isEnabled());
        QVERIFY(!part<QLabel>(dialog, "label_refresh")->isEnabled());
        part<QCheckBox>(dialog, "checkBox_autoRefresh")->setChecked(true);
        QVERIFY(part<QSpinBox>(dialog, "spinBox_refreshInterval")->isEnabled());
        QVERIFY(part<QLabel>(dialog, "label_refresh")->isEnabled());

        part<QLineEdit>(dialog, "lineEdit_marker")->setText(QStringLiteral("   "));
        part<QCheckBox>(dialog, "checkBox_enable_markers")->setChecked(false);
        // Index 2 is the entry stored as "source"; as with the tabs, the item data is written and
        // not the label.
        part<QComboBox>(dialog, "comboBox_capture_view")->setCurrentIndex(2);
        part<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok)->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(settings->value(autoRefreshKey).toBool(), true);
        QCOMPARE(settings->value(logsEnabledKey, true, Settings::DatabaseStore).toBool(), false);
        QCOMPARE(settings->value(captureKey).toString(), QStringLiteral("source"));
        // A text of spaces is written empty.
        QCOMPARE(settings->value(markerTextKey, QStringLiteral("x")).toString(), QString());
    }

    // An OK without a change must leave the stored text exactly as it was, even where the dialog
    // would write the same markers differently or cannot read them as a list.
    void okKeepsUnchangedPredefinedMarkers_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("none stored") << QVariant();
        QTest::newRow("empty text") << QVariant(QString());
        // Spaces, the order of the keys and the colour name "red" all differ from the form the
        // client writes, so rewriting the same marker would change the text.
        QTest::newRow("another spelling")
            << QVariant(QStringLiteral("[ { \"comment\": \"goal\", \"colour\": \"red\", "
                                       "\"shortcut\": \"logging/predefined_markers/marker_0\" } ]"));
        // The shortcut lies outside logging/predefined_markers, and that alone must not count as a
        // change either.
        QTest::newRow("key outside the group") << QVariant(QStringLiteral(
            "[{\"colour\":\"#00ff00\",\"comment\":\"foul\",\"shortcut\":\"misc/quit\"}]"));
        QTest::newRow("not a list") << QVariant(QStringLiteral("{\"colour\":\"#00ff00\"}"));
    }
    void okKeepsUnchangedPredefinedMarkers()
    {
        QFETCH(QVariant, stored);
        Settings *settings = Settings::instance();
        // An invalid value means that nothing is stored, so the key is removed; reading it back
        // with an invalid default then compares equal only if OK wrote nothing.
        if (stored.isValid())
            settings->setValue(predefinedKey, stored, Settings::DatabaseStore);
        else
            settings->remove(predefinedKey);
        {
            // The block destroys this dialog before the second one is built, so the second starts
            // from the settings alone.
            SettingsDialog dialog(nullptr, nullptr);
            dialog.accept();
        }
        QCOMPARE(settings->value(predefinedKey, QVariant(), Settings::DatabaseStore), stored);

        // A change is written, in the one stored form.
        SettingsDialog dialog(nullptr, nullptr);
        PredefinedMarkersTable *table = dialog.findChild<PredefinedMarkersTable *>();
        // The new row is expected at the end whatever the table held before, so it is addressed as
        // rowCount() - 1; column 2 is the comment.
        table->model()->insertRow(-1);
        const QModelIndex comment = table->model()->index(table->model()->rowCount() - 1, 2);
        QVERIFY(table->model()->setData(comment, QStringLiteral("added"), Qt::EditRole));
        dialog.accept();
        // Only fragments are compared, because the markers already in the list differ from row to
        // row, and with them the number that follows "marker_".
        const QString written = settings->value(predefinedKey, QVariant(), Settings::DatabaseStore).toString();
        QVERIFY2(written.contains(QLatin1String("\"comment\":\"added\"")), qPrintable(written));
        QVERIFY2(written.contains(QLatin1String("\"shortcut\":\"logging/predefined_markers/marker_")),
                 qPrintable(written));
        settings->remove(predefinedKey);
    }

    // The default colour is chosen from the colours every marker chooser of the
    // client offers (those the editing systems show), no others.
    void markerColourChoices_data()
    {
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<bool>("offered");
        QTest::newRow("red") << QColor(Qt::red) << true;
        QTest::newRow("cyan") << QColor(Qt::cyan) << true;
        QTest::newRow("magenta") << QColor(Qt::magenta) << true;
        QTest::newRow("white") << QColor(Qt::white) << false;
        QTest::newRow("black") << QColor(Qt::black) << false;
    }

    // Checks the same answer in three places: the shared list of colours, the button filled from
    // the settings, and the grid in its popup. A colour not offered leaves button and grid with an
    // invalid QColor, not with a nearby colour.
    void markerColourChoices()
    {
        QFETCH(QColor, colour);
        QFETCH(bool, offered);
        QCOMPARE(NLE::markerColours().contains(colour), offered);
        Settings::instance()->setValue(markerColorKey, colour);
        SettingsDialog dialog(nullptr, nullptr);
        ColorButton *button = part<ColorButton>(dialog, "pushButton_marker");
        QCOMPARE(button->color(), offered ? colour : QColor());
        ColorGrid *grid = button->popup()->grid();
        // Set directly on the grid, which has to refuse a colour it does not offer by itself,
        // whatever the button did.
        grid->setCurrentColor(colour);
        QCOMPARE(grid->currentColor(), offered ? colour : QColor());
    }

    // A stored colour that the palette lacks cannot be shown, so the button is left without one.
    // The dialog must tell this from a choice made by the user: the first OK keeps the old colour,
    // the second, after red is picked, replaces it.
    void markerColourOutsideThePalette()
    {
        Settings::instance()->setValue(markerColorKey, QColor(1, 2, 3));
        SettingsDialog dialog(nullptr, nullptr);
        QVERIFY(!part<ColorButton>(dialog, "pushButton_marker")->color().isValid());
        dialog.accept();
        // OK without a choice keeps the colour: a restart gives new markers the same.
        QCOMPARE(Settings::instance()->value(markerColorKey).value<QColor>(), QColor(1, 2, 3));
        // Accepting also hands the colour to MarkerList at once, so new markers need no restart to
        // get it.
        QCOMPARE(Markers::MarkerList::newMarkerColour(), QColor(1, 2, 3));
        part<ColorButton>(dialog, "pushButton_marker")->setColor(QColor(Qt::red));
        // The spaces around the text are dropped on saving, as the comparison with "goal" below
        // shows.
        part<QLineEdit>(dialog, "lineEdit_marker")->setText(QStringLiteral(" goal "));
        dialog.accept();
        // Both defaults are emptied to stand for a fresh start, so what applyMarkerDefaults()
        // brings back can only come from the settings.
        Markers::MarkerList::setNewMarkerColour(QColor());
        Markers::MarkerList::setNewMarkerComment(QString());
        SettingsDialog::applyMarkerDefaults();
        QCOMPARE(Markers::MarkerList::newMarkerColour(), QColor(Qt::red));
        QCOMPARE(Markers::MarkerList::newMarkerComment(), QStringLiteral("goal"));

        Settings::instance()->setValue(markerColorKey, QColor(Qt::cyan));
        // A new dialog is needed here: the colour on the button is read from the settings when the
        // dialog is built.
        SettingsDialog again(nullptr, nullptr);
        QCOMPARE(part<ColorButton>(again, "pushButton_marker")->color(), QColor(Qt::cyan));
    }
};

QTEST_MAIN(TestSettingsDialog)
#include "tst_settingsdialog.moc"
