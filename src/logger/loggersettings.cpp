// The main window's settings dialog and what its settings change in the window.
#include "logger/logger_p.h"

#include "logger/settingsdialog.h"
#include "media/aspectratio.h"

namespace {

const Settings::Key showLogEntriesKey("logger/timeline/show-log-entries");
const Settings::Key captureDisplayKey("logger/capture/display-preference");

// The stored display aspect ratio; a value of another type is converted, one that
// cannot be is the invalid (free) ratio.
Media::AspectRatio storedAspectRatio()
{
    const QVariant value = Settings::instance()->value(aspectRatioKey);
    if (value.userType() == qMetaTypeId<Media::AspectRatio>())
        return value.value<Media::AspectRatio>();
    if (value.canConvert<QString>() && !value.toString().isEmpty())
        return Media::AspectRatio::fromString(value.toString(), Media::AspectRatio::DisplayAspectRatio);
    return Media::AspectRatio();
}

} // namespace

void Logger::LoggerPrivate::onToggleAspectRatio()
{
    static const Media::AspectRatio wide(2);
    static const Media::AspectRatio standard(3);
    const Media::AspectRatio current = storedAspectRatio();
    Media::AspectRatio next = wide;
    if (current == wide)
        next = standard;
    else if (current == standard)
        next = Media::AspectRatio(-1, -1, Media::AspectRatio::DisplayAspectRatio);
    // The preview takes the ratio when it arrives; the choice is kept already.
    Settings::instance()->setValue(aspectRatioKey, QVariant::fromValue(next));
}

void Logger::LoggerPrivate::onShowSettingsDialog()
{
    SettingsDialog dialog(q, toolbar);
    dialog.setCurrentTab(settingsTab);
    const int result = dialog.exec();
    settingsTab = dialog.currentTab();
    if (result == QDialog::Accepted)
        onSettingsDialogAccepted();
}

void Logger::LoggerPrivate::onSettingsDialogAccepted()
{
    Settings *settings = Settings::instance();
    loggingText->setVisible(settings->value(verbatimVisibleKey, true, Settings::DatabaseStore).toBool());
    if (settings->value(logsEnabledKey, true, Settings::DatabaseStore).toBool()) {
        if (!loggingPage)
            loggingPage = new QWidget;
        if (loggingTabWidget->indexOf(loggingPage) < 0)
            loggingTabWidget->addTab(loggingPage, Logger::tr("Logging"));
        logButtons->show();
    } else {
        const int tab = loggingPage ? loggingTabWidget->indexOf(loggingPage) : -1;
        if (tab >= 0)
            loggingTabWidget->removeTab(tab);
        logButtons->hide();
    }
    rebuildPredefinedMarkers();
    updateMarksDock();
    updateTimelineFromSettings();
    updateCaptureViewFromSettings();
}

void Logger::LoggerPrivate::updateTimelineFromSettings()
{
    // The timeline slider shows log entries only when both options are on.
    Settings *settings = Settings::instance();
    const bool shown = settings->value(logsEnabledKey, true, Settings::DatabaseStore).toBool()
                       && settings->value(showLogEntriesKey, true, Settings::DatabaseStore).toBool();
    if (timelineSlider)
        timelineSlider->setMarkersShown(shown);
}

void Logger::LoggerPrivate::updateCaptureViewFromSettings()
{
    const QString preference = Settings::instance()->value(captureDisplayKey, QStringLiteral("clipname")).toString();
    // A text another client wrote that this one does not know leaves the labels as they are.
    if (preference != QLatin1String("clipname") && preference != QLatin1String("channel")
        && preference != QLatin1String("source")) {
        qWarning() << "unexpected preference for capture view:" << preference;
        return;
    }
    captureView->setDisplayPreference(preference == QLatin1String("source") ? 1
                                      : preference == QLatin1String("channel") ? 2 : 0);
}
