// The window's custom fields under the timeline and its LOG button: LOG logs at
// the picture's time and closes the entry before, a click on a field's value is
// written into the current entry as an undo step. The window is kept as a
// picture for people to look at.

// The logging table first: its headers name the custom-field class before
// the field enumeration does.
#include "logging/panel.h"
#include "support/windowwait.h"

#include "../assets/assetsfixture.h"
#include "startupdriver.h"
#include "windowclip.h"
#include "windowsettings.h"

#include "assets/clip.h"
#include "logging/customfields.h"
#include "logging/customfieldspaneladapter.h"
#include "player/openalsystem.h"
#include "player/player_testsupport.h"
#include "player/previewinterface.h"
#include "preview/previewpanel.h"
#include "support/xvfbdisplay.h"
#include "widgets/buttonpanel.h"
#include "widgets/customui/customui.h"
#include "widgets/customui/fakemetadataservice.h"
#include "widgets/imagebutton.h"
#include "widgets/kelmsignals.h"
#include "widgets/kelmundostack.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

Kelm::CustomMetaDataFieldData panelField(int id, const QString &key, const QString &name,
                                         Kelm::CustomMetaDataField::CustomUI ui, const QStringList &values)
{
    Kelm::CustomMetaDataFieldData f;
    f.setID(id);
    f.setDbKey(key);
    f.setName(name);
    f.setType(QMetaType::QString);
    f.setExtends(Kelm::CustomMetaDataField::Logs);
    f.setUI(ui);
    f.setMultiSelect(false);
    f.setAllowedValues(FakeMetadataService::allowedValues(values));
    return f;
}

} // namespace

class TestLoggerFields : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    AssetsFixture m_assets;
    FakeMetadataService m_service;

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        WindowTest::setUpSettings(m_folder);
        PlayerTestSupport::registerFormats();
        QVERIFY(m_assets.start());
        const QList<Kelm::CustomMetaDataFieldData> fields{
            panelField(1, "shot", "Shot", Kelm::CustomMetaDataField::Buttons, { "Wide", "Medium", "Close-up", "Insert" }),
            panelField(2, "mood", "Mood", Kelm::CustomMetaDataField::Icons, { "Calm", "Tense" }),
            panelField(3, "place", "Place", Kelm::CustomMetaDataField::Buttons, { "Harbour", "Market", "Quay" }),
        };
        m_service.configurations.insert(3, FakeMetadataService::configuration(3, "Harbour logging", fields));
        m_service.fields = fields;
        QSignalSpy changed(KelmSignals::instance(), &KelmSignals::signalTemplateChanged);
        CustomUI::instance()->setCurrentTemplate(3);
        QVERIFY(changed.wait(10000));
    }

    void logButtonAndFieldsWriteTheEntries()
    {
        const Kelm::ClipPtr clip = WindowTest::timecodedClip(m_folder.path(), QStringLiteral("fields.mov"), 42,
                                                             QStringLiteral("Harbour, take 2"));
        QVERIFY(clip && clip->isValid());
        OpenAlSystem audio;
        auto *window = new Logger;
        window->resize(1280, 860);
        window->show();
        QVERIFY(TestSupport::exposed(window));
        Logging::Panel *panel = Logging::Panel::instance();
        KelmUndoStack::instance()->clear();

        auto *fields = window->findChild<Logging::CustomFields *>();
        QVERIFY(fields);
        // The fields sit in the dock under the timeline, one panel a field.
        QCOMPARE(fields->buttonAdapters().at(0)->field().dbKey(), QStringLiteral("shot"));
        QCOMPARE(fields->buttonAdapters().at(1)->field().dbKey(), QStringLiteral("place"));
        QCOMPARE(fields->iconAdapters().at(0)->field().dbKey(), QStringLiteral("mood"));
        QVERIFY(fields->isVisible());

        window->chooseLoggingTarget(clip);
        auto *preview = window->findChild<Logging::Preview *>();
        QVERIFY(preview);
        auto *play = preview->findChild<ImageButton *>(QStringLiteral("play"));
        QTRY_VERIFY_WITH_TIMEOUT(play->isEnabled(), 30000);
        PreviewInterface *player = preview->previewInterface();
        QVERIFY(player);
        QTRY_VERIFY_WITH_TIMEOUT(!player->currentTimecode().frameRate().isNull(), 30000);

        auto *log = window->findChild<QPushButton *>(QStringLiteral("log"));
        QVERIFY(log->isEnabled());
        const Media::Timecode start = player->currentTimecode();
        QTest::mouseClick(log, Qt::LeftButton);
        QCOMPARE(panel->entryCount(), 1);
        const int first = panel->currentEntry().id();
        QCOMPARE(panel->entry(first).inTime(), start);

        // LOG again further on: the open entry ends where the next begins.
        const Media::Timecode later(10, 0, 1, 10, start.frameRate());
        player->seek(later);
        // A wait, not a measure: on a busy machine the seek's decode takes
        // seconds; a seek that never lands is what this catches.
        QTRY_VERIFY2_WITH_TIMEOUT(player->currentTimecode() == later, qPrintable(player->currentTimecode().toString()),
                                  30000);
        QTest::mouseClick(log, Qt::LeftButton);
        QCOMPARE(panel->entryCount(), 2);
        const int second = panel->currentEntry().id();
        QVERIFY(second != first);
        QCOMPARE(panel->entry(first).outTime(), later);
        QCOMPARE(panel->entry(second).inTime(), later);

        // A click on a value writes it into the current entry, as one undo step.
        auto *shot = qobject_cast<ButtonPanel *>(fields->buttonAdapters().at(0)->panel());
        QPushButton *medium = nullptr;
        for (QPushButton *button : shot->buttons()) {
            if (button->text() == QLatin1String("Medium"))
                medium = button;
        }
        QVERIFY(medium);
        const int steps = KelmUndoStack::instance()->count();
        QTest::mouseClick(medium, Qt::LeftButton);
        QCOMPARE(KelmUndoStack::instance()->count(), steps + 1);
        QCOMPARE(panel->customData(QStringLiteral("shot"), second).toStringList(), QStringList{ "Medium" });
        QVERIFY(panel->customData(QStringLiteral("shot"), first).toStringList().isEmpty());
        // Choosing the first entry shows its (empty) value; the second shows its own again.
        panel->selectEntry(first);
        QVERIFY(shot->selected().isEmpty());
        panel->selectEntry(second);
        QCOMPARE(shot->selected(), QStringList{ "Medium" });

        QCoreApplication::processEvents();
        StartupTest::keepPicture(window, QStringLiteral("logger-fields.png"));
        KelmUndoStack::instance()->clear();
        delete window;
    }
};

int main(int argc, char **argv)
{
    return TestSupport::runOnDisplay<TestLoggerFields>(argc, argv);
}

#include "tst_loggerfields.moc"
