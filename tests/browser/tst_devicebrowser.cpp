/*
 * Tests the tree that lists camera cards, one row per device known to a DevicesMonitor. Each test
 * has its own monitor and browser and feeds the monitor fake devices from two card folders laid
 * out once at the start. Rows follow the monitor as devices come and go, while activation and the
 * search actions report the selected cards' root folders through devicesChosen, which Chosen
 * records. Row texts and tool tips come from static functions and are checked without any device.
 */
#include "browser/devicebrowser.h"
#include "support/windowwait.h"
#include "devices/device.h"
#include "devices/devicesmonitor.h"
#include "support/cardbuilder.h"

#include "support/xvfbdisplay.h"

#include <QtTest>

#include <QTemporaryDir>

using TestSupport::CardBuilder;

namespace {

//! The folders of each devicesChosen, in order.
struct Chosen
{
    // The connection captures this object's address, so a Chosen must not be copied or moved and
    // has to be alive whenever the browser emits.
    explicit Chosen(DeviceBrowser *browser)
    {
        QObject::connect(browser, &DeviceBrowser::devicesChosen, browser, [this](const QList<QDir> &roots) {
            QStringList paths;
            for (const QDir &dir : roots)
                paths << dir.absolutePath();
            calls << paths;
        });
    }
    QList<QStringList> calls;
};

} // namespace

class TestDeviceBrowser : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Card folders inside m_dir, written in initTestCase and only read by the tests, which may
    // therefore run in any order.
    QString m_first;
    QString m_second;

private slots:
    void initTestCase()
    {
        m_first = m_dir.filePath(QStringLiteral("first"));
        m_second = m_dir.filePath(QStringLiteral("second"));
        CardBuilder(m_first).files({QStringLiteral("DCIM/100CANON/MVI_0001.MOV")});
        CardBuilder(m_second).files({QStringLiteral("DCIM/100GOPRO/GOPR0001.MP4")});
    }

    void rowTexts_data()
    {
        QTest::addColumn<int>("card");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tip");
        // The "[n of m]" part appears when the count is not 1, and brings a trailing space with
        // it: card 1 of 2 gives "P2 - CARD [1 of 2] ", a single card just "P2 - CARD".
        QTest::newRow("first of two") << 1 << 2 << "AJ-PX" << "" << "P2 - CARD [1 of 2] " << "Model: AJ-PX.";
        QTest::newRow("single card") << 1 << 1 << "" << "" << "P2 - CARD" << "";
        // A count of 0 means unknown and is shown as "?", so card 3 reads "[3 of ?]".
        QTest::newRow("count unknown") << 3 << 0 << "" << "S1" << "P2 - CARD [3 of ?] " << "Serial: S1.";
        QTest::newRow("model and serial") << 1 << 1 << "AJ-PX" << "S1" << "P2 - CARD" << "Model: AJ-PX. Serial: S1.";
    }

    void rowTexts()
    {
        QFETCH(int, card);
        QFETCH(int, count);
        Structure::Description description;
        description.format = QStringLiteral("P2");
        description.cardNumber = card;
        description.cardCount = count;
        QFETCH(QString, model);
        QFETCH(QString, serial);
        description.model = model;
        description.serial = serial;
        QTEST(DeviceBrowser::itemText(QStringLiteral("CARD"), description), "text");
        QTEST(DeviceBrowser::itemToolTip(description), "tip");
    }

    void activationAndSearchesEmitTheRoots()
    {
        DevicesMonitor monitor(nullptr);
        DeviceBrowser browser(nullptr, &monitor);
        // The devices arrive after the browser exists, so these rows come from the monitor's
        // notice and not from initDevices.
        monitor.addFakeDevices({m_first, m_second});
        QCOMPARE(browser.topLevelItemCount(), 2);
        Chosen chosen(&browser);

        browser.onSelectAll();
        QCOMPARE(browser.selectedItems().size(), 2);
        // Only the first row is activated, yet one emission carries both roots: activation reports
        // the whole selection.
        browser.onItemActivated(browser.topLevelItem(0), 0);
        QCOMPARE(chosen.calls.size(), 1);
        QCOMPARE(chosen.calls.first().size(), 2);

        chosen.calls.clear();
        browser.clearSelection();
        browser.topLevelItem(0)->setSelected(true);
        // The device is taken from the row itself, so the test does not depend on the order in
        // which the two cards are listed.
        Device *device = browser.deviceOf(browser.topLevelItem(0));
        QVERIFY(device->fullSearch());
        browser.onPartialSearch();
        QVERIFY(!device->fullSearch());
        // Covers everything emitted since the clear, the selection changes included: first an
        // empty list, then the root of the one selected card.
        QCOMPARE(chosen.calls, (QList<QStringList>{{}, {device->rootDirectory().absolutePath()}}));
        browser.onFullSearch();
        QVERIFY(device->fullSearch());

        // Activation leaves the search flags as they are.
        device->setFullSearch(false);
        browser.onItemActivated(browser.topLevelItem(0), 0);
        QVERIFY(!device->fullSearch());
    }

    void aRemovedDeviceLosesItsRow()
    {
        DevicesMonitor monitor(nullptr);
        // Here the device is known before the browser is made, the opposite order to the test
        // above.
        monitor.addFakeDevices({m_first});
        DeviceBrowser browser(nullptr, &monitor);
        browser.initDevices();
        browser.initDevices(); // the same device again: one row
        QCOMPARE(browser.topLevelItemCount(), 1);
        // The row count is checked without waiting, so the browser must drop the row while the
        // monitor is still removing the device.
        monitor.removeDevice(monitor.device(QDir(m_first)));
        QCOMPARE(browser.topLevelItemCount(), 0);
    }

    void noCardSaysSo()
    {
        DevicesMonitor monitor(nullptr);
        DeviceBrowser browser(nullptr, &monitor);
        browser.resize(320, 160);
        browser.show();
        QVERIFY(TestSupport::exposed(&browser));
        // Against a bare tree of the same size and look: only the text differs.
        QTreeWidget bare;
        bare.setHeaderHidden(true);
        bare.setRootIsDecorated(false);
        // Images of different sizes are unequal whatever they show, so the bare tree takes the
        // size the browser really has once on screen.
        bare.resize(browser.size());
        bare.show();
        QVERIFY(TestSupport::exposed(&bare));
        // The comparison is made on QImage, which compares pixel contents; QPixmap offers no such
        // operator.
        QVERIFY(browser.grab().toImage() != bare.grab().toImage());
        const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath("../../test-artefacts");
        QVERIFY(QDir().mkpath(folder) && browser.grab().save(QDir(folder).filePath("device-browser-empty.png")));
    }

    void picture()
    {
        DevicesMonitor monitor(nullptr);
        DeviceBrowser browser(nullptr, &monitor);
        monitor.addFakeDevices({m_first, m_second});
        browser.resize(320, 160);
        // One row is selected so that the picture shows a highlighted row next to a plain one.
        browser.topLevelItem(0)->setSelected(true);
        browser.show();
        QVERIFY(TestSupport::exposed(&browser));
        const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath("../../test-artefacts");
        QVERIFY(QDir().mkpath(folder) && browser.grab().save(QDir(folder).filePath("device-browser.png")));
    }
};

// The picture is taken as a user sees it: on a real (private) X display.
int main(int argc, char **argv)
{
    return TestSupport::runOnDisplay<TestDeviceBrowser>(argc, argv);
}
#include "tst_devicebrowser.moc"
