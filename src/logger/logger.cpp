#include "logger/logger.h"

#include "data/userdata.h"
#include "session/adminserver.h"
#include "util/settings.h"
#include "widgets/dockwidget.h"
#include "widgets/imagebutton.h"
#include "widgets/kelmtoolbar.h"
#include "widgets/splashscreen.h"
#include "widgets/userbutton.h"
#include "widgets/windowutils.h"
#include "widgets/wrappingtextedit.h"

#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDebug>
#include <QFrame>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSpacerItem>
#include <QTabWidget>
#include <QTransform>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

const Settings::Key geometryGroup("geometry/logger");
const Settings::Key windowKey(geometryGroup, Settings::Key("/window"));
const Settings::Key fullScreenKey(geometryGroup, Settings::Key("/full-screen"));
const Settings::Key dockGroup(geometryGroup, Settings::Key("dock-state"));
const Settings::Key layoutKey(dockGroup, Settings::Key("/layout"));
const Settings::Key lockedKey(dockGroup, Settings::Key("/locked"));
const Settings::Key previewRectKey(geometryGroup, Settings::Key("preview-rect"));
const Settings::Key loggingModeKey("current_logging-mode");
const Settings::Key logsEnabledKey("logs/enabled");
const Settings::Key verbatimVisibleKey("verbatim_text/visible");

// Set by the first show of the run; the stored layout is applied only then.
bool g_shown = false;
bool g_painted = false;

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
    button->setProperty("kelm-button", QStringLiteral("silver"));
    return button;
}

} // namespace

class Logger::LoggerPrivate : public QObject
{
    Q_OBJECT

public:
    explicit LoggerPrivate(Logger *window);

    void buildPreviewView(QFrame *frame);
    QWidget *buildLoggingView();
    DockWidget *addDock(const QString &title, Qt::DockWidgetArea area, QWidget *content,
                        Qt::DockWidgetAreas allowed = Qt::AllDockWidgetAreas);
    void setUpToolbar();
    void setDockVisible(DockWidget *dock, bool visible);
    void applyLock(bool locked);
    void showHelpText();
    bool eventFilter(QObject *watched, QEvent *event) override;

    QByteArray defaultLayout;
    KelmToolbar *toolbar = nullptr;
    UserButton *userButton = nullptr;
    int loggingMode = 0;
    Logger *q;
    QTabWidget *loggingTabWidget = nullptr;
    WrappingTextEdit *loggingText = nullptr;
    QWidget *loggingPage = nullptr;
    QString lastText;
    QHBoxLayout *markerLayout = nullptr;
    QGraphicsScene *timelineScene = nullptr;
    QGraphicsView *timelineView = nullptr;
    DockWidget *mediaBrowserDock = nullptr;
    DockWidget *captureViewDock = nullptr;
    DockWidget *loggingDock = nullptr;
    DockWidget *timelineDock = nullptr;
    DockWidget *marksDock = nullptr;
    DockWidget *fieldsDock = nullptr;
    QFrame *previewFrame = nullptr;
    QFrame *logButtons = nullptr;
    QGridLayout *previewFrameLayout = nullptr;
    QGridLayout *gridLayout = nullptr;
    QMenu *contextMenu = nullptr;
    QAction *lockAction = nullptr;
    QComboBox *templateBox = nullptr;
    bool placeholderShown = false;
    int currentEntryId = -1;
    int addedEntryId = -1;
    int settingsTab = 0;

public slots:
    void onLockDockableWindows();
    void onLoggedInChanged(bool loggedIn);
};

Logger::LoggerPrivate::LoggerPrivate(Logger *window) : QObject(window), q(window)
{
    qDebug() << "Logger::CTOR >>>";
    contextMenu = new QMenu(q);
    q->installEventFilter(this);

    lockAction = new QAction(Logger::tr("Lock dockable windows"), q);
    lockAction->setObjectName(QStringLiteral("misc/lock_dockable_windows"));
    lockAction->setCheckable(true);
    lockAction->setChecked(true);
    connect(lockAction, &QAction::toggled, this, &LoggerPrivate::onLockDockableWindows);
    contextMenu->addAction(lockAction);
    QAction *reset = contextMenu->addAction(Logger::tr("Reset layout"));
    connect(reset, &QAction::triggered, q, &Logger::resetLayout);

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
    }
    q->setCentralWidget(central);
    q->setCorner(Qt::TopLeftCorner, Qt::LeftDockWidgetArea);
    q->setCorner(Qt::BottomLeftCorner, Qt::LeftDockWidgetArea);
    q->setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks | QMainWindow::AllowTabbedDocks);

    // The panels of the player, the logging table, the browser and the capture
    // view fill these docks when they arrive; until then the docks are empty.
    mediaBrowserDock = addDock(Logger::tr("Media Browser"), Qt::LeftDockWidgetArea, new QWidget);
    captureViewDock = addDock(Logger::tr("Capture view"), Qt::TopDockWidgetArea, new QWidget);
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

    auto *marks = new QWidget;
    markerLayout = new QHBoxLayout(marks);
    marksDock = addDock(Logger::tr("Predefined Marks"), Qt::BottomDockWidgetArea, marks);
    q->splitDockWidget(timelineDock, marksDock, Qt::Horizontal);

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    auto *fieldsFrame = new QFrame;
    new QVBoxLayout(fieldsFrame);
    scroll->setWidget(fieldsFrame);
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
    showHelpText();
    loggingText->setVisible(Settings::instance()->value(verbatimVisibleKey, true, Settings::DatabaseStore).toBool());
    logButtons->setVisible(Settings::instance()->value(logsEnabledKey, true, Settings::DatabaseStore).toBool());
    captureViewDock->hide();

    if (SplashScreen *splash = SplashScreen::instance())
        splash->repaint();
    installEventFilter(this);
    setUpToolbar();
    if (SplashScreen *splash = SplashScreen::instance())
        splash->repaint();

    connect(Admin::Server::instance(), &Admin::Server::loggedInChanged, this, &LoggerPrivate::onLoggedInChanged);
    onLoggedInChanged(Admin::Server::instance()->isLoggedIn());
    SplashScreen::setMessage(Logger::tr("Logger window created..."));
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
    QSizePolicy expanding(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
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
    buttons->addItem(new QSpacerItem(30, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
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

DockWidget *Logger::LoggerPrivate::addDock(const QString &title, Qt::DockWidgetArea area, QWidget *content,
                                           Qt::DockWidgetAreas allowed)
{
    auto *dock = new DockWidget(title, q);
    dock->setObjectName(title);
    dock->setAllowedAreas(allowed);
    dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    dock->setWidget(content);
    q->addDockWidget(area, dock);
    return dock;
}

void Logger::LoggerPrivate::setUpToolbar()
{
    toolbar->addSeparator();
    auto *label = new QLabel(Logger::tr("Template:"));
    label->setMargin(4);
    toolbar->addWidget(label);
    templateBox = new QComboBox;
    templateBox->setObjectName(QStringLiteral("templateBox"));
    toolbar->addWidget(templateBox);
    userButton = new UserButton;
    toolbar->addWidget(userButton);
    auto *settings = new ImageButton;
    settings->setObjectName(QStringLiteral("settings"));
    settings->setMinimumSize(30, 0);
    settings->setCheckable(false);
    settings->setImage(QPixmap(QStringLiteral(":/icons/cogs")));
    settings->setHoverImage(QPixmap(QStringLiteral(":/icons/cogs_hover")));
    settings->setPressedImage(QPixmap(QStringLiteral(":/icons/cogs_on")));
    toolbar->addWidget(settings);
    const QPixmap logo(QStringLiteral(":/logger/logo/logger"));
    if (!logo.isNull()) {
        toolbar->setLogo(logo, Qt::Horizontal);
        toolbar->setLogo(logo.transformed(QTransform().rotate(90)), Qt::Vertical);
    }
}

void Logger::LoggerPrivate::showHelpText()
{
    const QSignalBlocker blocker(loggingText);
    loggingText->setText(helpText());
    loggingText->setStyleSheet(QStringLiteral("QTextEdit {font-size:14px}"));
    loggingText->setCursorWidth(0);
    placeholderShown = true;
}

void Logger::LoggerPrivate::onLockDockableWindows()
{
    applyLock(lockAction->isChecked());
}

void Logger::LoggerPrivate::applyLock(bool locked)
{
    const QList<DockWidget *> docks{ mediaBrowserDock, fieldsDock, loggingDock, marksDock, timelineDock,
                                     captureViewDock };
    for (DockWidget *dock : docks) {
        const QDockWidget::DockWidgetFeatures closable = dock->features() & QDockWidget::DockWidgetClosable;
        if (locked) {
            if (dock->isFloating()) {
                dock->setAllowedAreas(Qt::NoDockWidgetArea);
                continue;
            }
            delete dock->titleBarWidget();
            dock->setTitleBarWidget(new QWidget(dock));
        } else {
            dock->setAllowedAreas(dock == timelineDock ? Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea
                                                       : Qt::AllDockWidgetAreas);
            QWidget *custom = dock->titleBarWidget();
            dock->setTitleBarWidget(nullptr);
            delete custom;
        }
        dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable | closable);
    }
    toolbar->setMovable(!locked);
}

void Logger::LoggerPrivate::setDockVisible(DockWidget *dock, bool visible)
{
    if (!lockAction->isChecked() && !dock->isFloating()) {
        if (visible) {
            QWidget *custom = dock->titleBarWidget();
            dock->setTitleBarWidget(nullptr);
            delete custom;
        } else {
            delete dock->titleBarWidget();
            dock->setTitleBarWidget(new QWidget(dock));
        }
    }
    dock->setVisible(visible);
}

void Logger::LoggerPrivate::onLoggedInChanged(bool loggedIn)
{
    if (loggedIn)
        userButton->setUser(Kelm::UserData::current());
}

bool Logger::LoggerPrivate::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == loggingText) {
        if (event->type() == QEvent::FocusIn) {
            if (placeholderShown) {
                const QSignalBlocker blocker(loggingText);
                loggingText->clear();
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
    if (event->type() == QEvent::Wheel && (static_cast<QWheelEvent *>(event)->modifiers() & Qt::ControlModifier)) {
        // Control and the wheel zoom the text of the focused panel; the panels
        // that have text to zoom hook in here when they arrive.
        event->accept();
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

QList<QDockWidget *> Logger::docks() const
{
    return { d->mediaBrowserDock, d->captureViewDock, d->loggingDock, d->timelineDock, d->marksDock, d->fieldsDock };
}

bool Logger::docksLocked() const
{
    return d->lockAction->isChecked();
}

void Logger::setDocksLocked(bool locked)
{
    d->lockAction->setChecked(locked);
}

int Logger::loggingMode() const
{
    return d->loggingMode;
}

void Logger::setLoggingMode(int mode)
{
    d->loggingMode = mode == 1 ? 1 : 0;
    d->setDockVisible(d->mediaBrowserDock, d->loggingMode == 0);
    d->setDockVisible(d->captureViewDock, d->loggingMode == 1);
}

void Logger::resetLayout()
{
    restoreState(d->defaultLayout, 0);
    d->onLockDockableWindows();
}

void Logger::resetFirstShowForTest()
{
    g_shown = false;
    g_painted = false;
}

void Logger::paintEvent(QPaintEvent *event)
{
    static const QColor background(QStringLiteral("#0e1216"));
    QPainter painter(this);
    painter.fillRect(rect(), background);
    if (!g_painted) {
        g_painted = true;
        if (QWidget *central = centralWidget()) {
            central->setMinimumSize(0, 0);
            central->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        }
    }
    QMainWindow::paintEvent(event);
}

void Logger::closeEvent(QCloseEvent *event)
{
    qDebug() << "Logger::closeEvent";
    Admin::Server::instance()->shutdown();
    Settings *settings = Settings::instance();
    settings->setValue(windowKey, saveGeometry(), Settings::DatabaseStore);
    settings->setValue(fullScreenKey, bool(windowState() & Qt::WindowFullScreen), Settings::DatabaseStore);
    settings->setValue(layoutKey, saveState(0), Settings::DatabaseStore);
    settings->setValue(lockedKey, d->lockAction->isChecked(), Settings::DatabaseStore);
    settings->setValue(loggingModeKey, d->loggingMode, Settings::DatabaseStore);
    if (centralWidget() && centralWidget()->isVisible()) {
        const QSize size = centralWidget()->size();
        settings->setValue(previewRectKey, QStringLiteral("%1,%2").arg(size.width()).arg(size.height()),
                           Settings::DatabaseStore);
    }
    settings->sync();
    QMainWindow::closeEvent(event);
}

void Logger::contextMenuEvent(QContextMenuEvent *event)
{
    event->accept();
    d->contextMenu->exec(event->globalPos());
}

void Logger::showEvent(QShowEvent *event)
{
    if (!g_shown) {
        g_shown = true;
        Settings *settings = Settings::instance();
        d->defaultLayout = saveState(0);
        const QByteArray stored = settings->value(layoutKey).toByteArray();
        if (stored.isEmpty() || !restoreState(stored, 0))
            restoreState(d->defaultLayout, 0);
        restoreGeometry(settings->value(windowKey).toByteArray());
        {
            const QSignalBlocker blocker(d->lockAction);
            d->lockAction->setChecked(settings->value(lockedKey, true).toBool());
        }
        const bool full = windowState() & Qt::WindowFullScreen;
        const bool storedFull = settings->value(fullScreenKey, true).toBool();
        if (!((full && storedFull) || (!full && !storedFull && !stored.isEmpty())))
            WindowUtils::toggleFullScreen(this);
        d->onLockDockableWindows();
        setLoggingMode(settings->value(loggingModeKey, 0).toInt() == 1 ? 1 : 0);
    }
    QMainWindow::showEvent(event);
}

#include "logger.moc"
