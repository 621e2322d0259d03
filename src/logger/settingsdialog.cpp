/*
 * Builds the settings dialog in code, fills it from the stored settings and writes the values back
 * when the user accepts. Construction runs buildForm(), load() and the signal connections in that
 * order; accept() runs apply(). In between, edits live in the widgets and, for shortcuts, in a
 * sandbox shared by the shortcut editor and the predefined markers. One table drives the check
 * boxes in both directions, while the other fields are read and written one by one.
 */
#include "logger/settingsdialog.h"

#include "logger/mediabrowser.h"
#include "util/buildinfo.h"
#include "util/logfile.h"
#include "util/settings.h"
#include "util/version.h"
#include "markers/markerlist.h"
#include "markers/predefinedmarkerstable.h"
#include "shortcuts/shortcuteditor.h"
#include "shortcuts/shortcutssandbox.h"
#include "widgets/colorbutton.h"
#include "widgets/kelmtoolbar.h"
#include "widgets/markercolours.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Each option: its check box, key, store and the value it has when never set.
struct CheckOption
{
    // The object name buildForm() gives the check box; box() finds the widget by it, so the two
    // spellings must match.
    const char *widget;
    const char *key;
    int store;
    bool fallback;
};

// load() and apply() both walk this table, so a value is read from and written to the same store.
// A new row also needs a check box of that name in buildForm(), because the loops use the result
// of box() without a null check, and a line in onReset(), which lists the names itself.
const CheckOption checkOptions[] = {
    { "checkBox_enable_logging", "logging", Settings::LocalStore, true },
    { "checkBox_enable_proxycache", "proxy-file-cache/file-cache-enabled", Settings::LocalStore, true },
    { "checkBox_enable_markers", "logs/enabled", Settings::DatabaseStore, true },
    { "checkBox_show_text", "verbatim_text/visible", Settings::DatabaseStore, true },
    { "checkBox_show_markers", "logger/timeline/show-log-entries", Settings::DatabaseStore, true },
    { "checkBox_autoRefresh", "mediabrowser/auto-refresh-file-list", Settings::CurrentStore, false },
    { "checkBox_autoRefreshScanIngest", "mediabrowser/auto-refresh-scan-ingest", Settings::CurrentStore, false },
};

const Settings::Key intervalKey("mediabrowser/auto-refresh-interval");
// Read and written with Settings::DatabaseStore, unlike the other keys here, which name no store.
// load() and apply() must agree on this, or a saved value would not be the one read back.
const Settings::Key reactionTimeKey("marker_reaction_time");
const Settings::Key markerColorKey("mediabrowser/marker-color");
const Settings::Key markerTextKey("mediabrowser/marker-text");
// Only written in this file; load() gets the tab to show from MediaBrowser::startTab().
const Settings::Key tabKey("mediabrowser/tab");
const Settings::Key captureLabelKey("logger/capture/display-preference");

QCheckBox *checkBox(QWidget *parent, const char *name, const QString &text)
{
    auto *box = new QCheckBox(text, parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

QLabel *label(QWidget *parent, const char *name, const QString &text)
{
    auto *widget = new QLabel(text, parent);
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QSpacerItem *expanding()
{
    // The layout that receives the item with addItem() owns and deletes it.
    return new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
}

// Selects the item whose data equals the text exactly; the first item stays
// selected when none does.
void selectByData(QComboBox *box, const QString &value)
{
    for (int i = 0; i < box->count(); ++i) {
        if (box->itemData(i).toString() == value) {
            box->setCurrentIndex(i);
            return;
        }
    }
    // This also moves the box back if it stood on another item. An empty box has no item 0 and
    // stays without a current one, which apply() allows for.
    box->setCurrentIndex(0);
}

} // namespace

// Holds the widgets, the slots and the moves between form and settings. It is a QObject child of
// the dialog, which gives it its lifetime, and because its Q_OBJECT stands in a .cpp file the moc
// output is included at the end.
class SettingsDialog::SettingsDialogPrivate : public QObject
{
    Q_OBJECT

public:
    SettingsDialogPrivate(SettingsDialog *dialog, KelmToolbar *toolbar);

    void buildForm();
    void load();
    void apply();
    // Searches the dialog's whole widget tree, so it works only once buildForm() has put the pages
    // into the dialog. An unknown name gives null, which the callers do not test for.
    QCheckBox *box(const char *name) const { return q->findChild<QCheckBox *>(QLatin1String(name)); }

    SettingsDialog *q;
    // Not owned; load() passes it to the sandbox and to the shortcut editor.
    KelmToolbar *toolbar;
    QTabWidget *tabWidget = nullptr;
    ShortCutEditor *shortcutEditor = nullptr;
    PredefinedMarkersWidget *predefMarksEditor = nullptr;
    // The pending shortcut edits, null until load() creates it. They take effect through its
    // apply(), called from this class's apply().
    ShortCutsSandbox *sandbox = nullptr;
    QPushButton *browseLogs = nullptr;
    QLabel *refreshLabel = nullptr;
    QSpinBox *refreshInterval = nullptr;
    QDoubleSpinBox *reactionTime = nullptr;
    ColorButton *markerColour = nullptr;
    QLineEdit *markerText = nullptr;
    QComboBox *tabBox = nullptr;
    QComboBox *captureViewBox = nullptr;
    QPushButton *reset = nullptr;
    QLabel *buildId = nullptr;
    QDialogButtonBox *buttonBox = nullptr;

public slots:
    void onAutoRefreshChanged();
    void onBrowseLogs();
    void onReset();
};

SettingsDialog::SettingsDialogPrivate::SettingsDialogPrivate(SettingsDialog *dialog, KelmToolbar *bar)
    : QObject(dialog), q(dialog), toolbar(bar)
{
    // The order matters: load() needs the widgets, and the connections come after it so that
    // filling the form does not run the slots. load() therefore sets the enabled state of the
    // interval field itself.
    buildForm();
    load();
    buildId->setText(tr("v%1 (%2)").arg(Version::current().toString(), BuildInfo::buildId()));
    connect(box("checkBox_autoRefresh"), &QCheckBox::stateChanged, this, &SettingsDialogPrivate::onAutoRefreshChanged);
    connect(refreshInterval, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &SettingsDialogPrivate::onAutoRefreshChanged);
    connect(browseLogs, &QPushButton::clicked, this, &SettingsDialogPrivate::onBrowseLogs);
    connect(reset, &QPushButton::clicked, this, &SettingsDialogPrivate::onReset);
    connect(buttonBox, &QDialogButtonBox::accepted, q, &SettingsDialog::accept);
    // Finishing in the shortcut editor counts as OK: the whole dialog is applied and closed, not
    // just the shortcuts.
    connect(shortcutEditor, &ShortCutEditor::done, q, &SettingsDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, q, &SettingsDialog::reject);
}

void SettingsDialog::SettingsDialogPrivate::buildForm()
{
    q->setObjectName(QStringLiteral("SettingsDialog"));
    q->resize(449, 540);
    // Texts of the form go through SettingsDialog::tr() to be looked up in the dialog's
    // translation context; a bare tr() in this class uses the context of the private class.
    q->setWindowTitle(SettingsDialog::tr("Settings"));
    auto *layout = new QVBoxLayout(q);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(4);
    layout->setContentsMargins(3, 3, 3, 3);
    // The layout holds the dialog at its size hint, so the user cannot resize it and it follows
    // its contents.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    tabWidget = new QTabWidget(q);
    tabWidget->setObjectName(QStringLiteral("tabWidget"));
    layout->addWidget(tabWidget);

    // Created without a parent; addTab() below hands the page to the tab widget, which puts its
    // children within reach of box().
    auto *shortcuts = new QWidget;
    shortcuts->setObjectName(QStringLiteral("tab_shortcuts"));
    auto *shortcutsLayout = new QVBoxLayout(shortcuts);
    shortcutsLayout->setContentsMargins(4, 4, 4, 4);
    shortcutEditor = new ShortCutEditor(shortcuts);
    shortcutEditor->setObjectName(QStringLiteral("shortcutEditor"));
    shortcutsLayout->addWidget(shortcutEditor);
    tabWidget->addTab(shortcuts, SettingsDialog::tr("Shortcuts"));

    auto *options = new QWidget;
    options->setObjectName(QStringLiteral("tab_options"));
    auto *rows = new QVBoxLayout(options);
    rows->setObjectName(QStringLiteral("verticalLayout_2"));
    auto *row1 = new QHBoxLayout;
    row1->addWidget(checkBox(options, "checkBox_enable_logging", SettingsDialog::tr("Enable logging")));
    browseLogs = new QPushButton(SettingsDialog::tr("Open Logs"), options);
    browseLogs->setObjectName(QStringLiteral("pushButton_BrowseLogs"));
    row1->addWidget(browseLogs);
    rows->addLayout(row1);
    rows->addWidget(checkBox(options, "checkBox_enable_proxycache", SettingsDialog::tr("Enable proxy file cache")));
    rows->addWidget(checkBox(options, "checkBox_autoRefresh", SettingsDialog::tr("Auto refresh searches")));
    auto *row4 = new QHBoxLayout;
    row4->addItem(new QSpacerItem(40, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    refreshLabel = label(options, "label_refresh", SettingsDialog::tr("Refresh every:"));
    row4->addWidget(refreshLabel);
    refreshInterval = new QSpinBox(options);
    refreshInterval->setObjectName(QStringLiteral("spinBox_refreshInterval"));
    // In seconds, while the setting is in milliseconds; load() and apply() convert. The 300 is
    // repeated in the clamp in load().
    refreshInterval->setRange(5, 300);
    refreshInterval->setSuffix(SettingsDialog::tr(" s"));
    row4->addWidget(refreshInterval);
    row4->addItem(expanding());
    rows->addLayout(row4);
    rows->addWidget(checkBox(options, "checkBox_autoRefreshScanIngest",
                             SettingsDialog::tr("Auto refresh searches during scan and ingest")));
    rows->addWidget(checkBox(options, "checkBox_show_text", SettingsDialog::tr("Show verbatim text area")));
    rows->addWidget(checkBox(options, "checkBox_enable_markers", SettingsDialog::tr("Enable markers")));
    rows->addWidget(checkBox(options, "checkBox_show_markers", SettingsDialog::tr("Show markers on timeline")));
    auto *row9 = new QHBoxLayout;
    row9->addWidget(label(options, "label_refresh_2", SettingsDialog::tr("CaptureView Label:")));
    captureViewBox = new QComboBox(options);
    captureViewBox->setObjectName(QStringLiteral("comboBox_capture_view"));
    row9->addWidget(captureViewBox);
    row9->addItem(expanding());
    rows->addLayout(row9);
    rows->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Fixed));
    auto *row11 = new QHBoxLayout;
    row11->addWidget(label(options, "label_4", SettingsDialog::tr("Markers reaction time:")));
    // No range is set, so Qt's defaults hold: 0.0 to 99.99 with two decimals. A stored value
    // outside that is pulled to the nearer end when shown, and OK then stores the shown value.
    reactionTime = new QDoubleSpinBox(options);
    reactionTime->setObjectName(QStringLiteral("spinBox_reaction_time"));
    reactionTime->setMinimumWidth(60);
    reactionTime->setSuffix(SettingsDialog::tr("[s]"));
    row11->addWidget(reactionTime);
    row11->addItem(expanding());
    rows->addLayout(row11);
    auto *grid = new QGridLayout;
    grid->setObjectName(QStringLiteral("gridLayout"));
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    grid->addWidget(label(options, "label_2", SettingsDialog::tr("Default Marker Colour:")), 0, 0, right);
    markerColour = new ColorButton(options);
    markerColour->setObjectName(QStringLiteral("pushButton_marker"));
    markerColour->setMaximumSize(24, 24);
    grid->addWidget(markerColour, 0, 1);
    grid->addWidget(label(options, "label_3", SettingsDialog::tr("Default Marker Text:")), 1, 0, right);
    markerText = new QLineEdit(options);
    markerText->setObjectName(QStringLiteral("lineEdit_marker"));
    grid->addWidget(markerText, 1, 1);
    grid->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Expanding), 2, 0);
    grid->addWidget(label(options, "label_5", SettingsDialog::tr("Default Tab:")), 4, 0, right);
    tabBox = new QComboBox(options);
    tabBox->setObjectName(QStringLiteral("comboBox_tab"));
    grid->addWidget(tabBox, 4, 1);
    // Only the rows with fields get a spacer in column 2, which takes up spare width to the right
    // of them. Row 2 is the vertical gap before the tab choice and row 3 stays empty.
    for (int row : { 0, 1, 4 })
        grid->addItem(expanding(), row, 2);
    rows->addLayout(grid);
    rows->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    tabWidget->addTab(options, SettingsDialog::tr("Options"));

    auto *marks = new QWidget;
    marks->setObjectName(QStringLiteral("tab_predefined_marks"));
    auto *marksLayout = new QGridLayout(marks);
    marksLayout->setContentsMargins(4, 4, 4, 4);
    predefMarksEditor = new PredefinedMarkersWidget(marks);
    predefMarksEditor->setObjectName(QStringLiteral("predefMarksEditor"));
    marksLayout->addWidget(predefMarksEditor, 0, 0);
    tabWidget->addTab(marks, SettingsDialog::tr("Predefined Markers"));
    // Index 1 is "Options", the second page added. The order of the addTab() calls is also what
    // setCurrentTab() and currentTab() count by, so a page inserted earlier shifts their callers'
    // indexes.
    tabWidget->setCurrentIndex(1);

    auto *bottom = new QHBoxLayout;
    bottom->setObjectName(QStringLiteral("horizontalLayout_2"));
    reset = new QPushButton(SettingsDialog::tr("Reset to Defaults"), q);
    reset->setObjectName(QStringLiteral("pushButton_reset"));
    bottom->addWidget(reset);
    bottom->addItem(expanding());
    buildId = label(q, "buildID", QString());
    bottom->addWidget(buildId);
    bottom->addItem(expanding());
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, q);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    bottom->addWidget(buttonBox);
    layout->addLayout(bottom);
}

void SettingsDialog::SettingsDialogPrivate::load()
{
    // Null on the first call, where delete does nothing. The new sandbox must exist before the two
    // editors are set up, since both are given its pointer.
    delete sandbox;
    sandbox = new ShortCutsSandbox(toolbar, this);
    // The table's shortcuts are edited in the same sandbox as every other.
    shortcutEditor->initialize(sandbox, toolbar);
    predefMarksEditor->load(sandbox);
    Settings *settings = Settings::instance();
    for (const CheckOption &option : checkOptions)
        box(option.widget)->setChecked(
            settings->value(Settings::Key(option.key), option.fallback, option.store).toBool());

    // The first folder is the one named in the tooltips and the one onBrowseLogs() opens, so the
    // two should change together. With no folder the tooltips stay unset.
    const QList<QDir> folders = Log::logDirectories(QStringLiteral("kelm"));
    if (!folders.isEmpty()) {
        const QString tip = tr("Log Location: %1").arg(folders.first().path());
        box("checkBox_enable_logging")->setToolTip(tip);
        browseLogs->setToolTip(tip);
    }

    const bool autoRefresh = box("checkBox_autoRefresh")->isChecked();
    refreshInterval->setEnabled(autoRefresh);
    refreshLabel->setEnabled(autoRefresh);
    // Milliseconds shown as whole seconds; the spin box keeps them in 5 … 300.
    bool ok = false;
    const qlonglong interval = settings->value(intervalKey, 30000).toLongLong(&ok);
    // Whole division drops the rest: 45500 shows as 45, and OK then stores 45000. 2000 gives 2,
    // which the spin box raises to 5; 900000 gives 900, cut to 300. Bounding before the cast keeps
    // a huge number from overflowing int, and text that is no number shows 30.
    refreshInterval->setValue(ok ? int(qBound<qlonglong>(0, interval / 1000, 300)) : 30);
    reactionTime->setValue(settings->value(reactionTimeKey, 0, Settings::DatabaseStore).toDouble());

    markerText->setText(settings->value(markerTextKey).toString());
    // The colours every marker chooser offers; one outside them leaves no colour chosen.
    const QList<QColor> palette = NLE::markerColours();
    markerColour->setColors(palette);
    const QColor colour = settings->value(markerColorKey, QColor(Qt::green)).value<QColor>();
    // The invalid QColor() marks "none chosen". As long as the button still has no palette colour
    // at OK, apply() skips the key and the stored colour survives.
    markerColour->setColor(palette.contains(colour) ? colour : QColor());

    // The media browser's own tabs, so that the one chosen is one it opens on.
    for (const auto &tab : Logging::MediaBrowser::tabChoices())
        tabBox->addItem(tab.second, tab.first);
    // startTab() has already turned an outdated or unknown value into a current one, so the box
    // finds it, and OK writes that current value over the old one.
    selectByData(tabBox, Logging::MediaBrowser::startTab());
    // The data string is what gets stored and compared; the visible text is translated and may
    // change with the language.
    captureViewBox->addItem(tr("Clip Name"), QStringLiteral("clipname"));
    captureViewBox->addItem(tr("Channel"), QStringLiteral("channel"));
    captureViewBox->addItem(tr("Source Name"), QStringLiteral("source"));
    // An unknown stored value selects the first item, "Clip Name", and OK then stores "clipname"
    // in its place.
    selectByData(captureViewBox, settings->value(captureLabelKey, QStringLiteral("clipname")).toString());
}

void SettingsDialog::SettingsDialogPrivate::apply()
{
    Settings *settings = Settings::instance();
    for (const CheckOption &option : checkOptions)
        settings->setValue(Settings::Key(option.key), box(option.widget)->isChecked(), option.store);
    // Back to milliseconds: 30 is stored as 30000, and the spin box limits the result to 5000 to
    // 300000.
    settings->setValue(intervalKey, refreshInterval->value() * 1000);
    settings->setValue(reactionTimeKey, reactionTime->value(), Settings::DatabaseStore);
    // Shortcuts first: the predefined markers' commands are among them.
    if (sandbox)
        sandbox->apply();
    predefMarksEditor->save();
    // OK without a colour chosen keeps the colour new markers had.
    const QColor colour = markerColour->color();
    if (NLE::markerColours().contains(colour))
        settings->setValue(markerColorKey, colour);
    // Outer blanks are dropped, so "  Take 1 " is stored as "Take 1" and a text of blanks alone as
    // an empty one.
    settings->setValue(markerTextKey, markerText->text().trimmed());
    // Reads the colour and text back from the settings, so it has to follow the two writes above;
    // it makes them count for new markers without a restart.
    SettingsDialog::applyMarkerDefaults();
    const QString tab = tabBox->currentData().toString();
    // A box without a current item yields an empty string; skipping it leaves the stored tab
    // alone. The label below is handled the same way.
    if (!tab.isEmpty())
        settings->setValue(tabKey, tab);
    const QString label = captureViewBox->currentData().toString();
    if (!label.isEmpty())
        settings->setValue(captureLabelKey, label);
}

// Serves both the check box and the interval field; Qt drops the int the signals carry, and the
// state is read from the box instead. It touches only the widgets, so a new interval reaches the
// settings with OK.
void SettingsDialog::SettingsDialogPrivate::onAutoRefreshChanged()
{
    const bool on = box("checkBox_autoRefresh")->isChecked();
    refreshInterval->setEnabled(on);
    refreshLabel->setEnabled(on);
}

void SettingsDialog::SettingsDialogPrivate::onBrowseLogs()
{
    const QList<QDir> folders = Log::logDirectories(QStringLiteral("kelm"));
    // Without a log folder the button does nothing.
    if (!folders.isEmpty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(folders.first().absolutePath()));
}

void SettingsDialog::SettingsDialogPrivate::onReset()
{
    // These values repeat the fallbacks in checkOptions, so a changed fallback has to be changed
    // here too. The same goes for the 30 seconds, the reaction time of 0 and "clipname", which
    // load() uses as its own defaults.
    for (const char *name : { "checkBox_enable_logging", "checkBox_enable_proxycache", "checkBox_show_text",
                              "checkBox_enable_markers", "checkBox_show_markers" })
        box(name)->setChecked(true);
    box("checkBox_autoRefresh")->setChecked(false);
    box("checkBox_autoRefreshScanIngest")->setChecked(false);
    refreshInterval->setEnabled(false);
    refreshLabel->setEnabled(false);
    refreshInterval->setValue(30);
    reactionTime->setValue(0.0);
    // Only the copies change: Cancel still writes nothing.
    shortcutEditor->reset();
    predefMarksEditor->clear();
    tabBox->setCurrentIndex(0); // the browser's first tab, "Media Spaces"
    selectByData(captureViewBox, QStringLiteral("clipname"));
}

// The base class is built before d, so the private object can already parent widgets to this
// dialog and lay them out. By the time the body runs the form is complete and filled, and
// adjustSize() measures the real contents.
SettingsDialog::SettingsDialog(QWidget *parent, KelmToolbar *toolbar, Qt::WindowFlags flags)
    : QDialog(parent, flags), d(new SettingsDialogPrivate(this, toolbar))
{
    setMinimumSize(200, 200);
    adjustSize();
}

// d needs no delete: it is a child QObject of the dialog and goes with it.
SettingsDialog::~SettingsDialog() = default;

// Counts pages as buildForm() adds them: 0 shortcuts, 1 options, 2 predefined markers. QTabWidget
// ignores an index out of range.
void SettingsDialog::setCurrentTab(int index)
{
    d->tabWidget->setCurrentIndex(index);
}

int SettingsDialog::currentTab() const
{
    return d->tabWidget->currentIndex();
}

// Works from the stored settings alone, not from the form, so it needs no open dialog. A stored
// value that does not convert to a colour passes on the invalid QColor().
void SettingsDialog::applyMarkerDefaults()
{
    Settings *settings = Settings::instance();
    const QVariant colour = settings->value(markerColorKey);
    Markers::MarkerList::setNewMarkerColour(colour.canConvert<QColor>() ? colour.value<QColor>() : QColor());
    Markers::MarkerList::setNewMarkerComment(settings->value(markerTextKey).toString());
}

void SettingsDialog::accept()
{
    // Before QDialog::accept(), which closes the dialog and emits accepted(), so whoever reacts to
    // that signal reads the new settings. reject() is not overridden and so never reaches apply().
    d->apply();
    QDialog::accept();
}

#include "settingsdialog.moc"
