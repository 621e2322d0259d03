// The model put together: its construction, its providers and the log fields it shows.

// The template registry first: the record field number Kelm::CustomField of the
// database headers hides the class of that name once it is declared.
#include "widgets/customui/customui.h"

#include "logging/loggingmodel.h"
#include "logging/loggingmodel_p.h"

#include "logging/logdataproviderinterface.h"
#include "logging/writejournal.h"
#include "player/previewinterface.h"
#include "widgets/logdefaultvalueproviderinterface.h"

#include <QDebug>
#include <QPointer>

namespace Logging {

namespace {

QPointer<QObject> defaultRemoteSource;
LoggingModel::FieldSource &defaultFieldSource()
{
    static LoggingModel::FieldSource source;
    return source;
}

QList<Kelm::CustomMetaDataFieldData> templateFields()
{
    const Kelm::CustomConfiguration &current = CustomUI::instance()->currentTemplate();
    if (!current.isValid())
        return {};
    qDebug() << "LoggingModel: using template:" << current.name();
    return current.fieldsExtending(Kelm::CustomMetaDataField::Logs);
}

} // namespace

LoggingModelPrivate::LoggingModelPrivate(LoggingModel *model) : QObject(model), q(model)
{
    fieldSource = defaultFieldSource() ? defaultFieldSource() : LoggingModel::FieldSource(templateFields);
    publishTimer.setSingleShot(true);
    publishTimer.setInterval(0);
    connect(&publishTimer, &QTimer::timeout, this, &LoggingModelPrivate::publish);
    slowPassTimer.setSingleShot(true);
    slowPassTimer.setTimerType(Qt::PreciseTimer);
    slowPassTimer.setInterval(slowPassMs + 1);
    connect(&slowPassTimer, &QTimer::timeout, this, &LoggingModelPrivate::publish);
}

LoggingModelPrivate::~LoggingModelPrivate()
{
    timer.stop();
    stopRequests();
    int unsent = 0;
    for (const QList<LogListEntry *> *list : { &rows, &detached }) {
        for (LogListEntry *row : *list) {
            if (isUnsent(row)) {
                qWarning() << "Entry was still to be updated:" << row->inTime();
                ++unsent;
            }
        }
    }
    // What the server has not stored stays in the journal for the next run (a
    // journal let go since the model last spoke holds it in its file already).
    WriteJournal *journal = WriteJournal::instance();
    journal->retire(this, journalItems());
    if (journal->isOpen() && (unsent > 0 || !pendingDeletions.isEmpty()))
        qWarning() << "LoggingModel: kept in the journal:" << unsent << "entries and" << pendingDeletions.size()
                   << "deletions";
    qDeleteAll(rows);
    qDeleteAll(detached);
}

LoggingModel::LoggingModel(QObject *parent) : QAbstractTableModel(parent), d(new LoggingModelPrivate(this))
{
    if (defaultRemoteSource)
        connectRemoteChanges(defaultRemoteSource);
    d->reloadColumns();
    d->startTimer();
    qDebug() << "LoggingModel CTOR impl:" << static_cast<const void *>(d);
}

LoggingModel::~LoggingModel()
{
    // Nothing is waited for here: the window stores what it can before it
    // closes (flush), and what the server has not stored is warned about.
    delete d;
    d = nullptr;
}

void LoggingModel::setDefaultRemoteChangeSource(QObject *source)
{
    defaultRemoteSource = source;
}

void LoggingModel::setDataProvider(LogDataProviderInterface *provider)
{
    if (d->provider)
        d->provider->disconnect(d);
    // The requests to the former provider end first (within a bound): none may
    // run once its owner lets it go.
    const bool readAgain = d->loading || d->loadFailed;
    d->useProvider(provider);
    d->provider = provider;
    if (!provider) {
        // Nothing left to read from: no line may say a read is on its way.
        d->loadFailed = false;
        d->setLoadState(LoggingModel::Loaded);
        return;
    }
    d->reloadColumns();
    connect(provider, &LogDataProviderInterface::entryAdded, d, &LoggingModelPrivate::onEntryAdded);
    connect(provider, &LogDataProviderInterface::entryFetched, d, &LoggingModelPrivate::onEntryFetched);
    connect(provider, &LogDataProviderInterface::entryEdited, d, &LoggingModelPrivate::onEntryEdited);
    connect(provider, &LogDataProviderInterface::entryDeleted, d, &LoggingModelPrivate::onEntryDeleted);
    // The read dropped with the former provider's requests is asked of this one.
    if (readAgain)
        d->postLoad();
}

LogDataProviderInterface *LoggingModel::dataProvider() const
{
    return d->provider;
}

void LoggingModel::setDefaultValueProvider(LogDefaultValueProviderInterface *provider)
{
    d->defaults = provider;
}

PreviewInterface *LoggingModel::previewInterface() const
{
    return d->preview;
}

void LoggingModel::setFieldSource(FieldSource source)
{
    beginResetModel();
    d->fieldSource = std::move(source);
    d->reloadColumns();
    endResetModel();
}

void LoggingModel::setDefaultFieldSource(FieldSource source)
{
    defaultFieldSource() = std::move(source);
}

void LoggingModel::setPreviewInterface(PreviewInterface *preview)
{
    d->preview = preview;
}

} // namespace Logging
