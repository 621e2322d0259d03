// The main window's assembly: its panels, docks and buttons, and the keys it filters.
#include "logger/logger_p.h"

#include "logger/startup.h"
#include "ingest/server.h"
#include "ingest/servers.h"
#include "logger/messagingstatus.h"
#include "logger/serverstatus.h"
#include "logger/signinagain.h"
#include "logger/writebackstatus.h"
// After the logging headers: the field numbers it brings name a Kelm::CustomField too.
#include "browser/assetentry.h"
#include "browser/searchpage.h"
#include "logger/settingsdialog.h"
#include "preview/timeline.h"
#include "services/messages/systemmessagehandler.h"
#include "session/adminserver.h"
#include "util/usernotices.h"
#include "util/utilities.h"
#include "widgets/splashscreen.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QFrame>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScreen>
#include <QStatusBar>
#include <QSpacerItem>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

QString helpText()
{
    return Logger::tr("Text entry area, timecode is logged as soon as you start typing. Pressing Enter finishes "
                      "the current entry and prepares for the next.");
}

QPushButton *logButton(QWidget *parent, const char *name, const QString &text, int minimumWidth)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setMinimumSize(minimumWidth, 30);
    // The form's width, which a small screen's window gives up for the panels.
    button->setProperty("kelm-form-width", minimumWidth);
    button->setProperty("kelm-button", QStringLiteral("silver"));
    return button;
}

} // namespace

Logger::LoggerPrivate::LoggerPrivate(Logger *window) : QObject(window), q(window)
{
    qDebug() << "Logger::CTOR >>>";
    contextMenu = new QMenu(q);
    q->installEventFilter(this);

    // Unchecked until the first show gives it the stored lock.
    lockAction = registerAction(windowActions[0]);
    lockAction->setCheckable(true);
    lockAction->setChecked(false);
    connect(lockAction, &QAction::toggled, this, &LoggerPrivate::onLockDockableWindows);

    if (q->objectName().isEmpty())
        q->setObjectName(QStringLiteral("Logger"));
    q->resize(988, 314);
    q->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    q->setWindowTitle(QStringLiteral("Form"));

    toolbar = new KelmToolbar(1);
    toolbar->setObjectName(Logger::tr("Shortcuts"));
    toolbar->setOrientation(Qt::Horizontal);
    toolbar->setAllowedAreas(Qt::AllToolBarAreas);
    q->addToolBar(Qt::TopToolBarArea, toolbar);

    auto *central = new QFrame(q);
    buildPreviewView(central);
    // The stored preview size holds while the layout settles (lifted at the first paint).
    const QStringList size = Settings::instance()->value(previewRectKey).toString().split(QLatin1Char(','));
    if (size.size() == 2) {
        const int width = qBound(0, size.at(0).trimmed().toInt(), QWIDGETSIZE_MAX);
        const int height = qBound(0, size.at(1).trimmed().toInt(), QWIDGETSIZE_MAX);
        central->setMaximumSize(width, height);
        leftPictureWidth = width;
    }
    leftWindowWidth = qBound(0, Settings::instance()->value(windowWidthKey, 0).toInt(), QWIDGETSIZE_MAX);
    q->setCentralWidget(central);
    q->setCorner(Qt::TopLeftCorner, Qt::LeftDockWidgetArea);
    q->setCorner(Qt::BottomLeftCorner, Qt::LeftDockWidgetArea);
    q->setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks | QMainWindow::AllowTabbedDocks);

    // The panels of the player, the logging table, the browser and the capture
    // view fill these docks when they arrive; until then the docks are empty.
    // The media browser: media spaces and searches above the asset browser; the
    // entry picked there becomes what is logged against.
    mediaBrowser = new Logging::MediaBrowser;
    auto *searchPage = new SearchPage;
    mediaBrowser->setSearchPage(searchPage);
    searchPage->load();
    QObject::connect(mediaBrowser, &Logging::MediaBrowser::entryChosen, q,
                     [this](const AssetEntry &entry) { q->chooseEntry(entry); });
    mediaBrowserDock = addDock(Logger::tr("Media Browser"), Qt::LeftDockWidgetArea, mediaBrowser);
    // The capture view: its current tile plays in live logging, its chosen
    // captures are what live logging logs against.
    captureView = new CaptureView;
    captureView->setSingleSelection(!Settings::instance()->value(gangedModeKey, false).toBool());
    connect(captureView, &CaptureView::previewCaptureChanged, this, [this](const CaptureDescription &capture) {
        if (loggingMode != 1)
            return;
        qDebug() << "Logger::onCaptureSelectedForPreview:" << capture.captureId << capture.clipName
                 << capture.sourceNames;
        preview->setCapture(capture);
    });
    connect(captureView, &CaptureView::selectedCapturesChanged, q, &Logger::liveCapturesChosen);
    // The ticked or chosen captures become the logging target in live logging.
    connect(q, &Logger::liveCapturesChosen, q, &Logger::chooseLiveCaptures);
    captureViewDock = addDock(Logger::tr("Capture view"), Qt::TopDockWidgetArea, captureView);
    updateCaptureViewFromSettings();
    auto *loggingFrame = new QFrame;
    auto *loggingFrameLayout = new QVBoxLayout(loggingFrame);
    loggingFrameLayout->setContentsMargins(0, 0, 0, 0);
    loggingFrameLayout->addWidget(buildLoggingView());
    loggingDock = addDock(Logger::tr("Logging"), Qt::RightDockWidgetArea, loggingFrame);

    timelineScene = new QGraphicsScene(q);
    timelineScene->setBackgroundBrush(Qt::black);
    timelineView = new QGraphicsView(timelineScene);
    QSizePolicy ignored(QSizePolicy::Ignored, QSizePolicy::Ignored);
    ignored.setHorizontalStretch(1);
    ignored.setVerticalStretch(1);
    timelineView->setSizePolicy(ignored);
    timelineView->setFrameShape(QFrame::NoFrame);
    timelineView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    timelineView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    timelineView->setFixedHeight(55);
    timelineDock = addDock(Logger::tr("Timeline"), Qt::BottomDockWidgetArea, timelineView,
                           Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea);
    timelineSlider = new TimelineSlider(timelineScene);
    connect(timelineSlider, &AbstractTimelineInterface::logSelected, this, &LoggerPrivate::onTimelineLogSelected);
    timelineScene->addItem(timelineSlider);
    preview = new Logging::Preview(timelineSlider, previewFrame);
    previewFrameLayout->addWidget(preview, 0, 0);
    playerWidget = preview->playerWidget();
    // A media file dropped on the picture plays at once.
    droppedFiles = new DroppedFilePlayback(playerWidget, this);
    // A clip, log entry or marker dragged from another panel becomes what is
    // logged against, as if it were chosen in the media browser.
    connect(playerWidget, &MediaPlayerWidget::clipDropped, this,
            [this](int clipId) { openDropped(clipId, -1, -1); });
    connect(playerWidget, &MediaPlayerWidget::logEntryDropped, this,
            [this](int clipId, int entryId) { openDropped(clipId, entryId, -1); });
    connect(playerWidget, &MediaPlayerWidget::markerDropped, this,
            [this](int clipId, int markerId) { openDropped(clipId, -1, markerId); });
    // The shortcuts and the timeline follow whatever the preview plays.
    connect(preview->controller(), &Preview::previewInterfaceChanged, &playerActions,
            &PlayerActionHandler::setInterface);
    connect(&playerActions, &PlayerActionHandler::statusMessage, q->statusBar(), &QStatusBar::showMessage);
    connect(preview->controller(), &Preview::previewInterfaceChanged, preview->timeline(),
            &Timeline::setPreviewInterface);

    auto *marks = new QWidget;
    markerLayout = new QHBoxLayout(marks);
    marksDock = addDock(Logger::tr("Predefined Marks"), Qt::BottomDockWidgetArea, marks);
    q->splitDockWidget(timelineDock, marksDock, Qt::Horizontal);

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    fieldsScroll = scroll;
    fieldsFrame = new QFrame;
    auto *fieldsLayout = new QVBoxLayout(fieldsFrame);
    fieldsPanel = new Logging::CustomFields;
    fieldsLayout->addWidget(fieldsPanel);
    fieldsPanel->setIconSize(QSize(storedIconSize(), storedIconSize()));
    scroll->setWidget(fieldsFrame);
    for (QWidget *watched : std::initializer_list<QWidget *>{ scroll, fieldsFrame, fieldsPanel })
        watched->installEventFilter(this);
    fieldsDock = addDock(Logger::tr("Fields"), Qt::BottomDockWidgetArea, scroll);
    fieldsDock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable
                            | QDockWidget::DockWidgetFloatable);
    q->splitDockWidget(timelineDock, fieldsDock, Qt::Vertical);

    for (DockWidget *dock : { mediaBrowserDock, captureViewDock, loggingDock })
        dock->installEventFilter(this);

    if (Settings::instance()->value(logsEnabledKey, true, Settings::DatabaseStore).toBool()) {
        loggingPage = new QWidget;
        loggingTabWidget->addTab(loggingPage, Logger::tr("Logging"));
    }
    loggingText->installEventFilter(this);
    setUpLoggingPanel();
    if (auto *in = logButtons->findChild<QPushButton *>(QStringLiteral("in")))
        connect(in, &QPushButton::clicked, this, &LoggerPrivate::onSetInPointClicked);
    if (auto *out = logButtons->findChild<QPushButton *>(QStringLiteral("out")))
        connect(out, &QPushButton::clicked, this, &LoggerPrivate::onSetOutPoint);
    if (auto *log = logButtons->findChild<QPushButton *>(QStringLiteral("log")))
        connect(log, &QPushButton::clicked, this, &LoggerPrivate::onLog);
    // Nothing to log against until a clip, a sequence or a capture is chosen.
    setLogButtonsEnabled(false);
    showHelpText();
    loggingText->setVisible(Settings::instance()->value(verbatimVisibleKey, true, Settings::DatabaseStore).toBool());
    logButtons->setVisible(Settings::instance()->value(logsEnabledKey, true, Settings::DatabaseStore).toBool());
    captureViewDock->hide();

    if (SplashScreen *splash = SplashScreen::instance())
        splash->repaint();
    installEventFilter(this);
    setUpToolbar();
    setUpActions();
    // New markers take the colour and text the settings dialog stored last.
    SettingsDialog::applyMarkerDefaults();
    rebuildPredefinedMarkers();
    if (SplashScreen *splash = SplashScreen::instance())
        splash->repaint();

    SystemMessageHandler::systemMessages()->registerHandler(&messageHandler);
    new MessagingStatus(q->statusBar());
    // A write the metadata service did not take for a lapsed sign-in waits
    // where it is kept (the journal, the clip's marks); signed in again, the
    // next pass sends it.
    new SignInAgain(q, new WriteBackStatus(q->statusBar()));
    // What a worker must tell the user (a drag that could not carry all it
    // should): one notice, not modal, gathers the lines of a run.
    connect(Util::UserNotices::instance(), &Util::UserNotices::told, q, [this](const QString &title, const QString &text) {
        const QString name = QStringLiteral("user_notice");
        if (auto *open = q->findChild<QMessageBox *>(name)) {
            if (open->windowTitle() == title && open->text().count(QLatin1Char('\n')) < 20) {
                open->setText(open->text() + QLatin1Char('\n') + text);
                return;
            }
        }
        auto *box = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok, q);
        box->setObjectName(name);
        box->setAttribute(Qt::WA_DeleteOnClose);
        // show(), not open(): open() blocks the window until the box is closed.
        box->setWindowModality(Qt::NonModal);
        box->show();
    });
    auto *serverStatus = new ServerStatus(q->statusBar());
    serverStatus->watch(Admin::Server::instance(), ServerStatus::tr("admin server"));
    const auto watchIngestServers = [serverStatus] {
        for (Ingest::Server *server : Ingest::Servers::instance()->servers())
            serverStatus->watch(server, ServerStatus::tr("ingest server"));
    };
    connect(Ingest::Servers::instance(), &Ingest::Servers::serversChanged, serverStatus, watchIngestServers);
    watchIngestServers();
    serverStatus->watchArchiveServers();
    Ingest::Servers::instance()->setMonitoringEnabled(true);
    connect(Admin::Server::instance(), &Admin::Server::loggedInChanged, this, &LoggerPrivate::onLoggedInChanged);
    onLoggedInChanged(Admin::Server::instance()->isLoggedIn());
    SplashScreen::setMessage(Logger::tr("Logger window created..."));
}

Logger::LoggerPrivate::~LoggerPrivate()
{
    // The table outlives the window for a moment: its requests end before the
    // provider they call goes with this object.
    if (loggingPanel)
        loggingPanel->setDataProvider(nullptr);
    // The pacing thread lets go of the player before either goes.
    delete droppedFiles;
    // No message may reach the handler once it is gone.
    SystemMessageHandler::systemMessages()->unregisterHandler(&messageHandler);
}

void Logger::LoggerPrivate::buildPreviewView(QFrame *frame)
{
    frame->setObjectName(QStringLiteral("PreviewView"));
    frame->resize(535, 353);
    frame->setProperty("kelm-frame", QStringLiteral("raised"));
    auto *layout = new QVBoxLayout(frame);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);

    previewFrame = new QFrame(frame);
    previewFrame->setObjectName(QStringLiteral("previewFrame"));
    // It grows into every pixel the docks leave, and across it gives way down
    // to what its own panel needs: held at its size hint (the transport row's
    // spacers), it kept some 70 px from the docks beside it on a small screen.
    QSizePolicy expanding(QSizePolicy::Expanding, QSizePolicy::MinimumExpanding);
    expanding.setHorizontalStretch(1);
    expanding.setVerticalStretch(1);
    previewFrame->setSizePolicy(expanding);
    previewFrame->setFrameShape(QFrame::NoFrame);
    previewFrame->setFrameShadow(QFrame::Plain);
    previewFrame->setProperty("kelm-frame", QStringLiteral("sunken"));
    previewFrameLayout = new QGridLayout(previewFrame);
    previewFrameLayout->setObjectName(QStringLiteral("previewFrameLayout"));
    previewFrameLayout->setSpacing(0);
    previewFrameLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(previewFrame);

    logButtons = new QFrame(frame);
    logButtons->setObjectName(QStringLiteral("frame_logButtons"));
    logButtons->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    logButtons->setFrameShape(QFrame::NoFrame);
    logButtons->setFrameShadow(QFrame::Plain);
    auto *buttons = new QHBoxLayout(logButtons);
    buttons->setObjectName(QStringLiteral("horizontalLayout"));
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addItem(new QSpacerItem(99, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttons->addWidget(logButton(logButtons, "in", Logger::tr("IN"), 75));
    buttons->addWidget(logButton(logButtons, "out", Logger::tr("OUT"), 75));
    logButtonsGap = new QSpacerItem(logButtonsGapWidth, 20, QSizePolicy::Fixed, QSizePolicy::Minimum);
    buttons->addItem(logButtonsGap);
    QPushButton *log = logButton(logButtons, "log", Logger::tr("LOG"), 100);
    log->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    buttons->addWidget(log);
    buttons->addItem(new QSpacerItem(99, 40, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addWidget(logButtons);
}

QWidget *Logger::LoggerPrivate::buildLoggingView()
{
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("LoggingView"));
    view->resize(500, 348);
    view->setMinimumWidth(500);
    view->setWindowTitle(QStringLiteral("Form"));
    view->setProperty("kelm-frame", QStringLiteral("raised"));
    auto *grid = new QGridLayout(view);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    loggingTabWidget = new QTabWidget(view);
    loggingTabWidget->setObjectName(QStringLiteral("loggingTabWidget"));
    grid->addWidget(loggingTabWidget, 0, 0);
    loggingText = new WrappingTextEdit(view);
    loggingText->setObjectName(QStringLiteral("loggingText"));
    loggingText->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    loggingText->setMaximumHeight(50);
    grid->addWidget(loggingText, 1, 0);
    return view;
}

void Logger::LoggerPrivate::showHelpText()
{
    const QSignalBlocker blocker(loggingText);
    loggingText->setText(helpText());
    loggingText->setStyleSheet(QStringLiteral("QTextEdit {font-size:14px}"));
    loggingText->setCursorWidth(0);
    placeholderShown = true;
}

bool Logger::LoggerPrivate::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == fieldsScroll.data() || watched == fieldsFrame.data() || watched == fieldsPanel)
        && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        fitFieldsDock();
    if (watched == loggingText) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                onLoggingTextReturnPressed();
                return true;
            }
        }
        if (event->type() == QEvent::FocusIn) {
            if (placeholderShown) {
                const QSignalBlocker blocker(loggingText);
                loggingText->clear();
                // What is typed from here on is an entry, not the help text.
                placeholderShown = false;
            }
            loggingText->setStyleSheet(QStringLiteral("QTextEdit {background:black; font-size:12px}"));
            loggingText->setCursorWidth(1);
            return true;
        }
        if (event->type() == QEvent::FocusOut) {
            if (!loggingText->toPlainText().isEmpty())
                placeholderShown = false;
            else
                showHelpText();
            return true;
        }
    }
    // Before any layout is restored or sized for the new width.
    if (watched == q && event->type() == QEvent::Resize)
        fitLogButtons();
    if (watched == q && event->type() == QEvent::Resize && !layoutOnResize.isEmpty()) {
        const QScreen *screen = q->screen();
        const bool waiting = q->isFullScreen() && screen && q->size() != screen->geometry().size();
        if (!waiting) {
            const QByteArray layout = layoutOnResize;
            layoutOnResize.clear();
            QTimer::singleShot(0, this, [this, layout] {
                q->restoreState(layout, 0);
                onLockDockableWindows();
                q->setLoggingMode(loggingMode);
                updateMarksDock();
                QTimer::singleShot(0, this, [this] { fitSideDocks(); });
            });
        }
    }
    if (watched == q && event->type() == QEvent::Resize && sizeDocksOnResize) {
        // The window manager gives a first start's window its screen later
        // than the first show: the docks are sized for each size on the way.
        const QScreen *screen = q->screen();
        sizeDocksOnResize = q->isFullScreen() && screen && q->size() != screen->geometry().size();
        QTimer::singleShot(0, this, [this] { sizeSideDocks(); });
    }
    if (event->type() == QEvent::Wheel && (static_cast<QWheelEvent *>(event)->modifiers() & Qt::ControlModifier)) {
        // Control and the wheel zoom the text of the focused panel.
        event->accept();
        if (static_cast<QWheelEvent *>(event)->angleDelta().y() < 1)
            onZoomOut();
        else
            onZoomIn();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

Logger::Logger(QWidget *parent) : QMainWindow(parent), d(new LoggerPrivate(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    qDebug() << "Logger::CTOR <<<";
}

Logger::~Logger() = default;

bool Logger::pasteIntoTextField(QWidget *focus, const QString &text)
{
    if (!qobject_cast<QLineEdit *>(focus) && !qobject_cast<QTextEdit *>(focus)
        && !qobject_cast<QPlainTextEdit *>(focus))
        return false;
    QApplication::clipboard()->setText(text);
    if (auto *line = qobject_cast<QLineEdit *>(focus))
        line->paste();
    else if (auto *edit = qobject_cast<QTextEdit *>(focus))
        edit->paste();
    else
        static_cast<QPlainTextEdit *>(focus)->paste();
    return true;
}
