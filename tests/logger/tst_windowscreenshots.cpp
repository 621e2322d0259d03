// The main window as a logger first sees it on a 1920x1080 screen: no stored
// layout, a clip chosen, played through and logged against. Every panel reads
// whole: the media browser's tabs, the logging table up to its Comment column,
// both ends of the timeline, meters at rest once playback stopped, and field
// panels without blank buttons. The window is kept as a picture for people to
// look at.

// The logging table first: its headers name the custom-field class before
// the field enumeration does.
#include "logging/panel.h"

#include "startupdriver.h"
#include "windowclip.h"
#include "windowsettings.h"

#include "assets/clip.h"
#include "logger/mediabrowser.h"
#include "logging/loggingmodel.h"
#include "player/openalsystem.h"
#include "player/player_testsupport.h"
#include "preview/audiochannel.h"
#include "preview/previewpanel.h"
#include "preview/timelineslider.h"
#include "preview/timelineslider_p.h"
#include "support/xvfbdisplay.h"
#include "widgets/buttonpanel.h"
#include "widgets/style/quillmerestyle.h"
#include "widgets/wrappingtextedit.h"

#include <QDockWidget>
#include <QFile>
#include <QGraphicsView>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace {

//! Where a widget lies in the window, for messages.
QString placeOf(const QWidget *widget, const QWidget *window)
{
    const QRect r(widget->mapTo(window, QPoint(0, 0)), widget->size());
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

class TestWindowScreenshots : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    AssetsFixture m_assets;

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        WindowTest::setUpSettings(m_folder);
        PlayerTestSupport::registerFormats();
        QVERIFY(m_assets.start());
        QCOMPARE(QGuiApplication::primaryScreen()->size(), QSize(1920, 1080));
    }

    void firstStartShowsEveryPanelReadable()
    {
        const Kelm::ClipPtr clip = WindowTest::timecodedClip(m_folder.path(), QStringLiteral("harbour.mov"), 51,
                                                             QStringLiteral("Harbour interview, take 3"));
        QVERIFY(clip && clip->isValid());

        // Dressed as the program dresses it, with nothing stored: a first start.
        QApplication::setStyle(new QuillmereStyle);
        QFile sheet(QStringLiteral(":/style/style"));
        if (sheet.open(QIODevice::ReadOnly))
            qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
        OpenAlSystem audio;
        auto *window = new Logger;
        QFile windowSheet(QStringLiteral(":/logger/style/style"));
        if (windowSheet.open(QIODevice::ReadOnly))
            window->setStyleSheet(QString::fromUtf8(windowSheet.readAll()));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // A first start asks for the full screen; the bare X server has no
        // window manager to grant it, so the test gives what one would.
        QVERIFY(window->isFullScreen());
        QCoreApplication::processEvents();
        if (window->size() != QSize(1920, 1080))
            window->setGeometry(QRect(0, 0, 1920, 1080));
        QTRY_COMPARE(window->size(), QSize(1920, 1080));
        auto *preview = window->findChild<Logging::Preview *>();
        QVERIFY(preview);
        TimelineSlider *slider = WindowTest::timelineSlider(window);
        QVERIFY(slider);

        // Two entries typed while the clip plays.
        window->chooseLoggingTarget(clip);
        Logging::Panel *panel = Logging::Panel::instance();
        QVERIFY(panel->sequence());
        auto *left = preview->findChild<AudioChannel *>(QStringLiteral("leftAudio"));
        auto *right = preview->findChild<AudioChannel *>(QStringLiteral("rightAudio"));
        QVERIFY(left && right);
        QVERIFY(WindowTest::playPast(preview, slider, 10));
        QTRY_VERIFY(left->level() > 0.01);
        auto *text = window->findChild<WrappingTextEdit *>(QStringLiteral("loggingText"));
        QVERIFY(text);
        window->activateWindow();
        for (const char *comment : { "Boat leaves the harbour, gulls over the quay",
                                     "Skipper waves; good reaction shot for the cut" }) {
            text->setFocus();
            QTest::keyClicks(text, QString::fromLatin1(comment));
            QTest::keyClick(text, Qt::Key_Return);
        }
        QCOMPARE(panel->entryCount(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(!preview->previewInterface()->isPlaying(), 20000);
        QCoreApplication::processEvents();

        // Playback has stopped: nothing sounds, so the meters show nothing.
        QCOMPARE(left->level(), 0.0);
        QCOMPARE(right->level(), 0.0);

        // The media browser shows its four tabs whole.
        auto *browser = window->findChild<Logging::MediaBrowser *>();
        QVERIFY(browser);
        auto *tabs = browser->findChild<QTabWidget *>(QStringLiteral("tabWidget"));
        QVERIFY(tabs);
        QVERIFY2(tabs->tabBar()->sizeHint().width() <= tabs->width(),
                 qPrintable(QStringLiteral("tabs need %1 px, the browser is at %2")
                                .arg(tabs->tabBar()->sizeHint().width())
                                .arg(placeOf(tabs, window))));

        // The logging table shows every column up to the comment whole.
        auto *table = window->findChild<QTableView *>(QStringLiteral("loggingTableView"));
        QVERIFY(table);
        QHeaderView *header = table->horizontalHeader();
        const int commentEnd = header->sectionViewportPosition(Logging::LoggingModel::CommentColumn)
                               + header->sectionSize(Logging::LoggingModel::CommentColumn);
        QVERIFY2(commentEnd <= table->viewport()->width(),
                 qPrintable(QStringLiteral("the comment ends at %1, the table at %2 (%3)")
                                .arg(commentEnd)
                                .arg(table->viewport()->width())
                                .arg(placeOf(table, window))));
        QCOMPARE(header->sectionViewportPosition(0) >= 0 || header->isSectionHidden(0), true);

        // Both ends of the timeline read whole.
        QGraphicsView *timeline = slider->scene()->views().first();
        int labels = 0;
        for (QGraphicsItem *item : slider->childItems()) {
            auto *label = dynamic_cast<TimecodeLabel *>(item);
            if (!label)
                continue;
            ++labels;
            const QRect shown =
                label->deviceTransform(timeline->viewportTransform()).mapRect(label->boundingRect()).toAlignedRect();
            // Rounded out to whole pixels, a label placed at a fraction may
            // reach one pixel further than it paints.
            QVERIFY2(timeline->viewport()->rect().adjusted(-1, 0, 1, 0).contains(shown),
                     qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 in a view of %6x%7")
                                    .arg(label->text())
                                    .arg(shown.x())
                                    .arg(shown.y())
                                    .arg(shown.width())
                                    .arg(shown.height())
                                    .arg(timeline->viewport()->width())
                                    .arg(timeline->viewport()->height())));
        }
        QCOMPARE(labels, 2);

        // The field panels show the values they offer, never a blank button.
        for (ButtonPanel *fields : window->findChildren<ButtonPanel *>()) {
            for (QPushButton *button : fields->buttons())
                QVERIFY(!button->isVisible() || !button->text().isEmpty());
        }

        StartupTest::keepPicture(window, QStringLiteral("first-start-1920x1080.png"));
        delete window;
    }
};

int main(int argc, char **argv)
{
    return TestSupport::runOnScreen<TestWindowScreenshots>(argc, argv, "1920x1080x24");
}

#include "tst_windowscreenshots.moc"
