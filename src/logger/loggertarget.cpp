// What the main window logs against: the logging mode, clip, sequence or live captures, and the template.
#include "logger/logger_p.h"

#include "logger/startup.h"
#include "data/userdata.h"
#include "logging/kelmcmdsettemplate.h"
#include "markers/markerregister.h"
// After the logging headers: the field numbers it brings name a Kelm::CustomField too.
#include "browser/assetentry.h"
#include "data/markerdata.h"
#include "player/previewinterface.h"
#include "preview/timeline.h"
#include "util/utilities.h"
#include "widgets/customui/customui.h"
#include "widgets/kelmsignals.h"
#include "widgets/kelmundostack.h"

#include <utility>

#include <QTextEdit>
#include <QComboBox>
#include <QTimer>
#include <QVBoxLayout>

void Logger::LoggerPrivate::onSwitchToLiveLogging()
{
    const bool was = loggingMode == 1;
    q->setLoggingMode(1);
    if (was)
        return;
    // Once the docks have taken their places: the window lays them out at
    // the turn after the logging dock got its width back.
    QTimer::singleShot(0, this, [this] { QTimer::singleShot(0, this, [this] { fitLoggingMode(); }); });
    // The file's target goes with the media browser: entries typed now wait
    // for a capture chosen in the capture view.
    q->chooseLiveCaptures({});
}

void Logger::LoggerPrivate::onSwitchToFileLogging()
{
    const bool was = loggingMode == 0;
    q->setLoggingMode(0);
    if (was)
        return;
    QTimer::singleShot(0, this, [this] { QTimer::singleShot(0, this, [this] { fitLoggingMode(); }); });
    // The captures' target goes with the capture view: entries typed now wait
    // for an entry chosen in the media browser.
    q->chooseLoggingTarget(Kelm::ClipPtr(), Kelm::SequencePtr());
}

void Logger::LoggerPrivate::onSwitchToGangedMode()
{
    const bool ganged = action("logger/switch_to_ganged_mode")->isChecked();
    Settings::instance()->setValue(gangedModeKey, ganged);
    captureView->setSingleSelection(!ganged);
}

void Logger::LoggerPrivate::onCaptureTriggered(int s)
{
    qDebug() << "Capture:" << s;
    if (loggingMode == 1)
        captureView->selectCapture(s);
}

void Logger::LoggerPrivate::setUpLoggingPanel()
{
    // The table fills the logging page; the window owns the provider for the run.
    QWidget *container = new QWidget(loggingPage ? loggingPage : static_cast<QWidget *>(loggingTabWidget));
    if (loggingPage) {
        auto *pageLayout = new QVBoxLayout(loggingPage);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        pageLayout->addWidget(container);
    }
    // Other clients' log changes come through the marker register.
    Logging::LoggingModel::setDefaultRemoteChangeSource(Markers::MarkerRegister::instance());
    Logging::Panel::setParentWidget(container);
    Logging::Panel *panel = Logging::Panel::instance();
    loggingPanel = panel;
    panel->setDataProvider(&logProvider);
    panel->setDefaultValueProvider(&messageHandler);
    // Entries an earlier run could not store go out with this table's own.
    panel->model()->takeJournal();
    for (int column : { 1, 7, 11 })
        panel->setColumnVisible(column, false);
    panel->setColumnVisible(3, true);
    panel->restoreHeaderState();
    loggingActions.addActions(q);
    timelineList = new Logging::PanelTimelineList(panel, this);
    // A fall-back player (proxy failed, local file taken) is what new entries log against.
    connect(preview->controller(), &Preview::previewInterfaceChanged, panel, &Logging::Panel::setInterface);
    connect(loggingText, &QTextEdit::textChanged, this, &LoggerPrivate::onLoggingTextEdited);
    connect(panel, &Logging::LogList::entryActivated, this, &LoggerPrivate::onLogEntryActivated);
    const auto onLogOrMarkerAdded = [this](int id) {
        if (addedEntryId == -1)
            addedEntryId = id;
    };
    connect(KelmSignals::instance(), &KelmSignals::signalLogAdded, this, onLogOrMarkerAdded);
    connect(KelmSignals::instance(), &KelmSignals::signalMarkerAdded, this, onLogOrMarkerAdded);
}

void Logger::LoggerPrivate::clearLoggingTarget()
{
    playerActions.setInterface(nullptr);
    Logging::Panel::instance()->setSequence(Kelm::SequencePtr());
    preview->timeline()->setSequence(Kelm::SequencePtr());
    preview->timeline()->setLoggingPanel(nullptr);
    fieldsPanel->setLogList(nullptr);
    setLogButtonsEnabled(false);
}

void Logger::LoggerPrivate::onLogEntryActivated(const Logging::LogListEntry &entry)
{
    // A live capture plays on as it records; only a file's player is taken to the entry.
    if (loggingMode != 0 || !loggingSequence || !loggingSequence->isValid())
        return;
    PreviewInterface *player = preview->previewInterface();
    const Media::TimecodePeriod period(loggingSequence->startTimecode(), loggingSequence->endTimecode());
    if (player && period.isValid() && entry.inTime().isValid() && period.contains(entry.inTime()))
        player->seek(entry.inTime());
}

void Logger::chooseLoggingTarget(const Kelm::ClipPtr &clip, const Kelm::SequencePtr &sequence)
{
    d->clearLoggingTarget();
    if (d->loggingMode != 0)
        setLoggingMode(0);
    d->captureView->clearCaptureSelection();
    d->loggingSequence.reset();
    // A clip no server holds (on a camera card, in a folder) has no capture: a
    // sequence of it would be invalid and play nothing. It plays from its own
    // files, and there is nothing to log against.
    if (!sequence && clip && clip->isValid() && clip->captureData().captureID() < 1) {
        d->preview->setClip(clip);
        d->playerActions.setInterface(d->preview->previewInterface());
        d->preview->timeline()->setClip(clip);
        d->setLogButtonsEnabled(false, tr("A local file has no log to write to"));
        return;
    }
    if (sequence)
        d->loggingSequence = sequence;
    else if (clip && clip->isValid())
        d->loggingSequence = Kelm::SequencePtr(
            new Kelm::Sequence(Kelm::ClipPtrList{ clip }, Kelm::Sequence::SEQUENCE_CAPTURE_CHAIN));
    if (!d->loggingSequence) {
        d->preview->setSequence(Kelm::SequencePtr());
        return;
    }
    Logging::Panel *panel = Logging::Panel::instance();
    d->preview->setSequence(d->loggingSequence);
    panel->setSequence(d->loggingSequence);
    PreviewInterface *player = d->preview->previewInterface();
    d->playerActions.setInterface(player);
    panel->setInterface(player);
    Timeline *timeline = d->preview->timeline();
    if (clip && !sequence)
        timeline->setClip(clip);
    else
        timeline->setSequence(d->loggingSequence);
    timeline->setLoggingPanel(d->timelineList);
    d->fieldsPanel->setLogList(panel);
    d->setLogButtonsEnabled(true);
}

void Logger::chooseLiveCaptures(const QList<CaptureDescription> &captures)
{
    if (d->loggingMode != 1)
        return;
    qDebug() << "Logger::onSelectedCapturesChanged:" << captures.size();
    Logging::Panel *panel = Logging::Panel::instance();
    if (!captures.isEmpty() && captures == panel->liveCaptures()) {
        qDebug() << "...no change";
        return;
    }
    const Kelm::SequencePtr sequence = panel->setLiveCaptures(captures);
    if (!sequence) {
        d->clearLoggingTarget();
        d->loggingSequence.reset();
        d->preview->setCapture(CaptureDescription());
        return;
    }
    for (const CaptureDescription &capture : captures)
        d->messageHandler.sources[capture.captureId] = capture.sourceNames;
    d->loggingSequence = sequence;
    Timeline *timeline = d->preview->timeline();
    timeline->setSequence(sequence);
    timeline->setLoggingPanel(d->timelineList);
    d->fieldsPanel->setLogList(panel);
    d->setLogButtonsEnabled(true);
}

void Logger::chooseEntry(const AssetEntry &entry)
{
    const Kelm::SequencePtr sequence = entry.hasValidSequence() ? entry.sequence() : Kelm::SequencePtr();
    const Kelm::ClipPtr clip = sequence ? Kelm::ClipPtr() : entry.clip();
    chooseLoggingTarget(clip, sequence);
    if (!d->loggingSequence || sequence)
        return;
    Media::Timecode start = entry.in();
    if (start.frameRate().isNull() && clip)
        start = clip->startTimecode();
    PreviewInterface *player = d->preview->previewInterface();
    if (player && !start.frameRate().isNull())
        player->seek(start);
    // The entry names a log entry by its server id.
    if (entry.hasLogEntry())
        Logging::Panel::instance()->selectEntryByDbId(entry.logEntryId());
}

void Logger::LoggerPrivate::openDropped(int clipId, int logEntryId, int markerId)
{
    qDebug() << "Logger: dropped clip:" << clipId << "log entry:" << logEntryId << "marker:" << markerId;
    // The newest drop wins over one whose clip is still loading.
    QObject::disconnect(pendingDrop);
    pendingDropClip.reset();
    const Kelm::ClipPtr clip = clipId > 0 ? Kelm::Clip::get(clipId, Kelm::Clip::Queued) : Kelm::ClipPtr();
    if (!clip) {
        qWarning() << "Logger: no clip for the dropped id:" << clipId;
        return;
    }
    if (clip->isValid()) {
        q->chooseEntry(AssetEntry(clip, logEntryId, markerId));
        return;
    }
    // Loaded by the asset generator in the background; kept here until it reports.
    pendingDropClip = clip;
    pendingDrop = connect(clip.data(), &Kelm::Asset::valueChanged, this,
                          [this, waited = clip.data(), logEntryId, markerId](Kelm::Field field) {
                              // A report of an earlier drop's clip may still be queued.
                              if (field != Kelm::ValidityField || pendingDropClip.data() != waited)
                                  return;
                              QObject::disconnect(pendingDrop);
                              const Kelm::ClipPtr loaded = std::exchange(pendingDropClip, Kelm::ClipPtr());
                              if (!loaded->isValid()) {
                                  qWarning() << "Logger: the dropped clip could not be read:" << loaded->id();
                                  return;
                              }
                              q->chooseEntry(AssetEntry(loaded, logEntryId, markerId));
                          });
}

void Logger::LoggerPrivate::onTemplateSelected()
{
    // "None" carries no id: it reads as 0, no template.
    const int id = templateBox->currentData(Qt::UserRole).toInt();
    // Edits made under the old template's fields are not undone under the new one.
    KelmUndoStack::instance()->clear();
    KelmUndoStack::instance()->push(new KelmCmdSetTemplate(id));
}

void Logger::LoggerPrivate::onTemplatesChanged()
{
    disconnect(templateBox, QOverload<int>::of(&QComboBox::activated), this, &LoggerPrivate::onTemplateSelected);
    templateBox->clear();
    QList<Kelm::CustomMetaDataConfigurationBasicDetails> templates = CustomUI::instance()->templates();
    if (templates.isEmpty()) {
        templateBox->addItem(Logger::tr("None Available"), QString());
    } else {
        templateBox->addItem(Logger::tr("None"), QString());
        std::stable_sort(templates.begin(), templates.end(),
                         [](const Kelm::CustomMetaDataConfigurationBasicDetails &a,
                            const Kelm::CustomMetaDataConfigurationBasicDetails &b) { return a.name < b.name; });
        for (const Kelm::CustomMetaDataConfigurationBasicDetails &entry : qAsConst(templates))
            templateBox->addItem(entry.name, entry.configurationId);
    }
    onTemplateChanged(CustomUI::instance()->currentTemplate().id());
    connect(templateBox, QOverload<int>::of(&QComboBox::activated), this, &LoggerPrivate::onTemplateSelected);
}

void Logger::LoggerPrivate::onTemplateChanged(int id)
{
    const QSignalBlocker blocker(templateBox);
    const int index = templateBox->findData(id);
    templateBox->setCurrentIndex(index < 0 ? 0 : index);
}

void Logger::LoggerPrivate::onTimelineLogSelected(int id)
{
    // A mark chosen on the timeline is an entry of the logging table.
    if (id >= 0 && loggingPage && loggingTabWidget->indexOf(loggingPage) >= 0)
        loggingTabWidget->setCurrentWidget(loggingPage);
}

void Logger::LoggerPrivate::onLoggedInChanged(bool loggedIn)
{
    if (loggedIn)
        userButton->setUser(Kelm::UserData::current());
}

int Logger::loggingMode() const
{
    return d->loggingMode;
}

void Logger::setLoggingMode(int mode)
{
    // The window gives the room of the dock that goes to the others: the
    // logging dock keeps the width it had, or its comments leave the view.
    const int loggingWidth = d->loggingDock->width();
    const bool loggingShown = d->loggingDock->isVisible();
    d->loggingMode = mode == 1 ? 1 : 0;
    d->setDockVisible(d->mediaBrowserDock, d->loggingMode == 0);
    d->setDockVisible(d->captureViewDock, d->loggingMode == 1);
    if (loggingShown) {
        QTimer::singleShot(0, d, [this, loggingWidth] {
            if (d->loggingDock->isVisible() && d->loggingDock->width() < loggingWidth)
                resizeDocks({ d->loggingDock }, { loggingWidth }, Qt::Horizontal);
        });
    }
    if (d->loggingMode == 1)
        d->captureView->refresh();
}
