#include "preview_fakes.h"

#include "media/aspectratio.h"
#include "preview/playeractionhandler.h"
#include "util/settings.h"
#include "widgets/shortcutactions.h"

#include <QAction>
#include <QHash>
#include <QSignalSpy>
#include <QWidget>
#include <QtTest>

#include <memory>

namespace {

// The registry's playback rows, without the two record actions it lacks.
class PlaybackKeys : public ShortCutActions
{
public:
    PlaybackKeys()
    {
        for (const char *key : { "playback/toggle_play", "playback/rewind", "playback/ffwd", "playback/step_forwd",
                                 "playback/step_backwd", "playback/step_forwd_x12", "playback/step_backwd_x12",
                                 "playback/jog_backwd", "playback/stop", "playback/jog_forwd",
                                 "playback/toggle_aspect_ratio" })
            actions.insert(QString::fromLatin1(key), std::make_shared<QAction>());
    }
    // The shared pointer returned by value() is a temporary; the raw pointer stays good because
    // the map still holds the action. An unknown key gives null.
    QAction *action(const QString &key) override { return actions.value(key).get(); }
    QHash<QString, std::shared_ptr<QAction>> actions;
};

} // namespace

class TestPlayerActionHandler : public QObject
{
    Q_OBJECT

private:
    // The same object that is registered as the ShortCutActions instance, kept under its own type
    // so that cases can reach its map.
    PlaybackKeys *m_keys = nullptr;

    // The key must be in the registry, since the action found is used without a null check.
    void trigger(const char *key) { m_keys->action(QString::fromLatin1(key))->trigger(); }

private slots:
    void initTestCase()
    {
        m_keys = new PlaybackKeys;
        ShortCutActions::setInstance(m_keys);
    }

    // Each key press, through the registry's action, is one transport call.
    void keysReachThePlayer_data()
    {
        QTest::addColumn<QStringList>("keys");
        // The state travels as an int and is cast back to PreviewInterface::State in the test.
        QTest::addColumn<int>("state");
        QTest::addColumn<QStringList>("calls");
        const int stopped = PreviewInterface::Stopped;
        const int playing = PreviewInterface::Playing;
        QTest::newRow("space while stopped plays") << QStringList{ "playback/toggle_play" } << stopped
                                                   << QStringList{ "play" };
        QTest::newRow("space while playing stops") << QStringList{ "playback/toggle_play" } << playing
                                                   << QStringList{ "stop" };
        QTest::newRow("steps") << QStringList{ "playback/step_forwd", "playback/step_backwd",
                                               "playback/step_forwd_x12", "playback/step_backwd_x12" }
                               << stopped << QStringList{ "forward 1", "back 1", "forward 12", "back 12" };
        QTest::newRow("transport") << QStringList{ "playback/rewind", "playback/ffwd", "playback/stop" } << stopped
                                   << QStringList{ "rewind", "forward", "stop" };
        // The speed doubles up to 4 and then starts over: four presses give -1, -2, -4, -1. The
        // first press turns straight from forward play to -1.
        QTest::newRow("J three times while playing, then a fourth")
            << QStringList{ "playback/jog_backwd", "playback/jog_backwd", "playback/jog_backwd",
                            "playback/jog_backwd" }
            << playing << QStringList{ "shuttle -1", "shuttle -2", "shuttle -4", "shuttle -1" };
        // One J gives -1; the first L then goes directly to 1, without passing through a stop, and
        // the next three give 2, 4 and 1 again.
        QTest::newRow("L while shuttling backward plays forward")
            << QStringList{ "playback/jog_backwd", "playback/jog_forwd", "playback/jog_forwd", "playback/jog_forwd",
                            "playback/jog_forwd" }
            << stopped << QStringList{ "shuttle -1", "shuttle 1", "shuttle 2", "shuttle 4", "shuttle 1" };
    }

    void keysReachThePlayer()
    {
        QFETCH(QStringList, keys);
        QFETCH(int, state);
        QFETCH(QStringList, calls);
        QWidget window;
        PlayerActionHandler handler;
        handler.setWidget(&window);
        // Eleven is the number of keys PlaybackKeys inserts; a key added there for the handler
        // changes this count too.
        QCOMPARE(window.actions().size(), 11);
        PreviewFakes::RecordingPlayer player;
        player.playerState = PreviewInterface::State(state);
        // The speed is set to agree with the state before the handler gets the player: 1.0 when
        // playing, otherwise 0.0.
        player.playerSpeed = state == PreviewInterface::Playing ? 1.0 : 0.0;
        handler.setInterface(&player);
        for (const QString &key : keys)
            trigger(key.toLatin1().constData());
        // Comparing the whole list after the last press also catches extra calls and a wrong
        // order.
        QCOMPARE(player.calls, calls);
    }

    void nothingWithoutPlayer()
    {
        QWidget window;
        PlayerActionHandler handler;
        handler.setWidget(&window);
        const Settings::Key ratioKey("playback/display-aspect-ratio");
        Settings::instance()->setValue(ratioKey, QVariant());
        {
            // The inner scope destroys the player while the handler is still attached to it, with
            // no setInterface(nullptr) in between.
            PreviewFakes::RecordingPlayer player;
            handler.setInterface(&player);
        }
        // A player that went away is not called.
        QVERIFY(!handler.interface());
        for (const auto &key : m_keys->actions.keys())
            trigger(key.toLatin1().constData());
        // The aspect ratio key was among those pressed, so a still invalid value shows that it
        // stores nothing without a player.
        QVERIFY(!Settings::instance()->value(ratioKey).isValid());
    }

    void aspectRatioCycles()
    {
        const Settings::Key ratioKey("playback/display-aspect-ratio");
        Settings::instance()->setValue(ratioKey, QVariant());
        QWidget window;
        PlayerActionHandler handler;
        handler.setWidget(&window);
        PreviewFakes::RecordingPlayer player;
        handler.setInterface(&player);
        const Media::AspectRatio wide(16, 9, Media::AspectRatio::DisplayAspectRatio);
        const Media::AspectRatio narrow(4, 3, Media::AspectRatio::DisplayAspectRatio);
        // From an unset value the presses store 16:9, 4:3, the default-constructed ratio and 16:9
        // again; the fourth press proves that the cycle closes.
        const QList<Media::AspectRatio> expected{ wide, narrow, Media::AspectRatio(), wide };
        for (const Media::AspectRatio &next : expected) {
            trigger("playback/toggle_aspect_ratio");
            QCOMPARE(Settings::instance()->value(ratioKey).value<Media::AspectRatio>(), next);
        }
        // Unset again, so that the stored ratio does not carry over into later cases.
        Settings::instance()->setValue(ratioKey, QVariant());
    }

    // A recording's start takes the services' time: its key is off meanwhile and
    // the status line says it is starting, then what came of it.
    void recordingStartIsShown()
    {
        auto record = std::make_shared<QAction>();
        // Added before the handler is created, because PlaybackKeys has no record action of its
        // own.
        m_keys->actions.insert(QStringLiteral("misc/start_record"), record);
        PreviewFakes::RecordingPlayer player;
        PlayerActionHandler handler;
        handler.setInterface(&player);
        QSignalSpy status(&handler, &PlayerActionHandler::statusMessage);
        emit player.recordingStartChanged(true, QStringLiteral("Starting the recording..."));
        QVERIFY(!record->isEnabled());
        QCOMPARE(status.last(), (QList<QVariant>{ QStringLiteral("Starting the recording..."), 0 }));
        emit player.recordingStartChanged(false, QStringLiteral("The recording did not start: full"));
        QVERIFY(record->isEnabled());
        QCOMPARE(status.last(), (QList<QVariant>{ QStringLiteral("The recording did not start: full"), 10000 }));
        // Another player's start is not this one's.
        emit player.recordingStartChanged(true, QStringLiteral("Starting the recording..."));
        // The start is still pending here, so letting the player go must itself turn the key back
        // on.
        handler.setInterface(nullptr);
        QVERIFY(record->isEnabled());
        emit player.recordingStartChanged(true, QStringLiteral("Starting the recording..."));
        QVERIFY(record->isEnabled());
        // Two starts and one failure make three messages; detaching the player and the signal sent
        // after it add none.
        QCOMPARE(status.count(), 3);
        // The registry outlives this case, so the extra action is removed; the local shared
        // pointer keeps it alive until the end.
        m_keys->actions.remove(QStringLiteral("misc/start_record"));
    }
};

// The cases create widgets, so they need the QApplication this macro sets up when Qt Widgets is in
// use.
QTEST_MAIN(TestPlayerActionHandler)

#include "tst_playeractionhandler.moc"
