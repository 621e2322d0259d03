// The main window as a logger first sees it on a 1920x1080 screen: no stored
// layout, a clip chosen, played through and logged against. Every panel reads
// whole: the media browser's tabs, the logging table up to its Comment column,
// both ends of the timeline, meters at rest once playback stopped, and field
// panels without blank buttons. The window is kept as a picture for people to
// look at.

// The logging table first: its headers name the custom-field class before
// the field enumeration does.
#include "logging/panel.h"
#include "support/windowwait.h"

#include "startupdriver.h"
#include "windowclip.h"
#include "windowsettings.h"

#include "assets/clip.h"
#include "logger/mediabrowser.h"
#include "logger/startup.h"
#include "logging/loggingmodel.h"
#include "player/openalsystem.h"
#include "player/player_testsupport.h"
#include "preview/audiochannel.h"
#include "preview/previewpanel.h"
#include "preview/timelineslider.h"
#include "preview/timelineslider_p.h"
#include "support/xvfbdisplay.h"
#include "widgets/buttonpanel.h"
#include "widgets/wrappingtextedit.h"

#include <QDockWidget>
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

    //! How the first start left the window: the side docks' widths and the
    //! logging table's columns (logical order: visual index, hidden, width).
    struct Column
    {
        int visual;
        bool hidden;
        int size;
        bool operator==(const Column &other) const
        {
            return visual == other.visual && hidden == other.hidden && size == other.size;
        }
    };
    int m_browserWidth = 0;
    int m_loggingWidth = 0;
    QList<Column> m_columns;

    static QList<Column> columnsOf(QHeaderView *header)
    {
        // The widths the user sets; the others follow what the rows hold.
        using Model = Logging::LoggingModel;
        const QList<int> sized{ Model::ThumbColumn, Model::InColumn, Model::OutColumn, Model::CommentColumn };
        QList<Column> columns;
        for (int column = 0; column < header->count(); ++column)
            columns.append({ header->visualIndex(column), header->isSectionHidden(column),
                             header->isSectionHidden(column) || !sized.contains(column) ? 0 : header->sectionSize(column) });
        return columns;
    }
    static QString describe(const QList<Column> &columns)
    {
        QStringList parts;
        for (const Column &column : columns)
            parts.append(QStringLiteral("%1%2:%3").arg(column.visual).arg(column.hidden ? "h" : "").arg(column.size));
        return parts.join(QLatin1Char(' '));
    }

    //! The window as the program dresses it, shown at the screen's size (a
    //! window manager would give it; the bare X server may not).
    static Logger *shownWindow()
    {
        auto *window = new Logger;
        Startup::dressWindow(window);
        window->show();
        if (!TestSupport::exposed(window))
            return window;
        QCoreApplication::processEvents();
        if (window->size() != QSize(1920, 1080))
            window->setGeometry(QRect(0, 0, 1920, 1080));
        return window;
    }
    static QDockWidget *dock(QWidget *window, const char *title)
    {
        return window->findChild<QDockWidget *>(QLatin1String(title));
    }
    //! Where the comment column ends, and where the table's view does.
    static QPair<int, int> commentEnd(QTableView *table)
    {
        QHeaderView *header = table->horizontalHeader();
        return { header->sectionViewportPosition(Logging::LoggingModel::CommentColumn)
                     + header->sectionSize(Logging::LoggingModel::CommentColumn),
                 table->viewport()->width() };
    }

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
        Startup::installApplicationLook();
        OpenAlSystem audio;
        auto *window = new Logger;
        Startup::dressWindow(window);
        window->show();
        QVERIFY(TestSupport::exposed(window));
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
        m_browserWidth = dock(window, "Media Browser")->width();
        m_loggingWidth = dock(window, "Logging")->width();
        m_columns = columnsOf(header);
        // Quit as the user does: the window keeps its layout for the next start.
        window->close();
        delete window;
    }

    //! The window after quitting and starting again, then after Reset layout.
    void secondStartIsTheLayoutLeft()
    {
        QVERIFY(m_browserWidth > 0);
        Logger::resetFirstShowForTest();
        Logger *window = shownWindow();
        QTRY_COMPARE(window->size(), QSize(1920, 1080));
        QDockWidget *browser = dock(window, "Media Browser");
        QDockWidget *logging = dock(window, "Logging");
        QVERIFY(browser && logging);
        // The docks come back as they were left (a pixel or two of rounding).
        QTRY_VERIFY2_WITH_TIMEOUT(qAbs(browser->width() - m_browserWidth) <= 2
                                      && qAbs(logging->width() - m_loggingWidth) <= 2,
                                  qPrintable(QStringLiteral("browser %1 (left at %2), logging %3 (left at %4)")
                                                 .arg(browser->width())
                                                 .arg(m_browserWidth)
                                                 .arg(logging->width())
                                                 .arg(m_loggingWidth)),
                                  5000);
        auto *table = window->findChild<QTableView *>(QStringLiteral("loggingTableView"));
        QVERIFY(table);
        QHeaderView *header = table->horizontalHeader();
        QCOMPARE(describe(columnsOf(header)), describe(m_columns));
        const QPair<int, int> comment = commentEnd(table);
        QVERIFY2(comment.first <= comment.second,
                 qPrintable(QStringLiteral("the comment ends at %1, the table at %2").arg(comment.first).arg(comment.second)));
        // Every column shown has a header.
        for (int visual = 0; visual < header->count(); ++visual) {
            const int column = header->logicalIndex(visual);
            if (!header->isSectionHidden(column) && header->sectionSize(column) > 0)
                QVERIFY2(!table->model()->headerData(column, Qt::Horizontal).toString().isEmpty(),
                         qPrintable(QStringLiteral("column %1 at %2 has no header").arg(column).arg(visual)));
        }
        StartupTest::keepPicture(window, QStringLiteral("second-start-1920x1080.png"));

        // Moved and narrowed by the user, the table comes back with Reset layout.
        header->moveSection(header->visualIndex(Logging::LoggingModel::CommentColumn), 1);
        header->resizeSection(Logging::LoggingModel::CommentColumn, 40);
        window->resetLayout();
        QTRY_COMPARE(describe(columnsOf(header)), describe(m_columns));
        QTRY_VERIFY(commentEnd(table).first <= commentEnd(table).second);
        window->close();
        delete window;
    }
};

int main(int argc, char **argv)
{
    return TestSupport::runOnScreen<TestWindowScreenshots>(argc, argv, "1920x1080x24");
}

#include "tst_windowscreenshots.moc"
