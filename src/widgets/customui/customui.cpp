/*
 * Keeps the process-wide cache of metadata templates, the current template, the custom fields and
 * the import mappings, and builds field editors. Requests run one at a time on a private worker;
 * each job works on copied arguments and returns a complete result, which a second step stores on
 * the registry's own thread before signals go out. Start-up, a template choice, field updates and
 * server messages all take this path. Because the cache changes later than the call that asked for
 * it, the second steps check whether another choice was made meanwhile.
 */
#include "widgets/customui/customui.h"

#include "services/messages/systemmessagehandler.h"
#include "services/messages/systemmessagehandlerinterface.h"
#include "util/commandlineparser.h"
#include "util/settings.h"
#include "widgets/customui/customfield.h"
#include "widgets/customui/customuistackedwidget.h"
#include "widgets/customui/customuiwidget.h"
#include "widgets/kelmsignals.h"
#include "widgets/metadataservice.h"

#include <QFutureWatcher>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent>
#include <QtDebug>

namespace {

const Settings::Key templateKey("template");

// The command-line option naming the template to start with.
const bool templateOptionAdded = [] {
    // Runs during static initialisation, so the option is registered before the registry's
    // constructor asks for it.
    CommandLineParser::addOption(QStringLiteral("template"), QStringLiteral("Custom MetaData template to use"),
                                 QMetaType::QString, QString());
    return true;
}();

// Ids from the servers are positive; 0 or below means none. (The database layer's
// helper cannot be included here: its field enumeration also names a CustomField.)
bool isValidId(int id)
{
    return id > 0;
}

// May return null after the warning; each caller checks before use.
Kelm::MetadataService *service()
{
    Kelm::MetadataService *s = Kelm::MetadataService::instance();
    if (!s)
        qWarning() << "CustomUI - no metadata service";
    return s;
}

QList<Kelm::CustomMetaDataConfigurationBasicDetails> fetchTemplates()
{
    bool ok = false;
    Kelm::MetadataService *s = service();
    return s ? s->templateList(&ok) : QList<Kelm::CustomMetaDataConfigurationBasicDetails>();
}

QList<Kelm::CustomMetaDataFieldData> fetchFields()
{
    return Kelm::CustomField::allFields();
}

QList<Kelm::MetadataMapping> fetchMappings()
{
    bool ok = false;
    Kelm::MetadataService *s = service();
    QList<Kelm::MetadataMapping> kept;
    if (!s)
        return kept;
    for (const Kelm::MetadataMapping &m : s->metadataMappings(true, true, &ok)) {
        // Both conditions must hold. A disabled mapping never enters the cache, so
        // metadataMapping() reports it as not found.
        if (m.allowManualImport() && m.enabled())
            kept.append(m);
    }
    return kept;
}

// Filled on the worker and handed over whole, so the worker never touches the registry's members.
struct StartState
{
    QList<Kelm::CustomMetaDataConfigurationBasicDetails> templates;
    Kelm::CustomConfiguration current;
    QList<Kelm::CustomMetaDataFieldData> fields;
    QList<Kelm::MetadataMapping> mappings;
};

// Everything the registry needs at start, fetched off the GUI thread. The option
// and the setting are read on the GUI thread and handed in.
StartState loadStart(bool optionSet, const QString &optionName, int storedId)
{
    StartState state;
    state.templates = fetchTemplates();
    // The option, once set, shuts out the stored id: if it names no known template, the default is
    // tried next, not the setting.
    if (optionSet) {
        for (const auto &t : state.templates) {
            if (t.name == optionName) {
                state.current = Kelm::CustomConfiguration(t.configurationId);
                break;
            }
        }
    } else if (isValidId(storedId)) {
        state.current = Kelm::CustomConfiguration(storedId);
    }
    // Also catches a chosen template that failed to load, since that one is invalid as well.
    if (!state.current.isValid()) {
        for (const auto &t : state.templates) {
            if (t.isDefault) {
                state.current = Kelm::CustomConfiguration(t.configurationId);
                break;
            }
        }
    }
    state.fields = fetchFields();
    state.mappings = fetchMappings();
    return state;
}

} // namespace

class CustomUI::CustomUIImpl : public QObject, public SystemMessageHandlerInterface
{
public:
    explicit CustomUIImpl(CustomUI *owner) : QObject(owner), owner(owner)
    {
        // One request at a time, in the order asked, like the one connection they share.
        pool.setMaxThreadCount(1);
    }
    // Jobs still queued are run to their end here, not dropped, so this can block for several
    // requests.
    ~CustomUIImpl() override { pool.waitForDone(); }

    // Messages arrive on the handler's thread; the registry's state belongs to
    // its own thread, so a message from elsewhere is handed over there.
    bool handleMessage(const QString &key, const QVariant &value) override
    {
        // On the registry's own thread the caller gets the real answer at once.
        if (thread() == QThread::currentThread())
            return owner->handleMessage(key, value);
        // The answer of a queued call cannot be waited for, so the prefix alone decides. True here
        // means handed over, not that the value was accepted.
        if (!key.startsWith(QLatin1String("template:")) && !key.startsWith(QLatin1String("metadata:mapping:")))
            return false;
        QPointer<CustomUI> target(owner);
        QMetaObject::invokeMethod(
            this,
            [target, key, value] {
                if (target)
                    target->handleMessage(key, value);
            },
            Qt::QueuedConnection);
        return true;
    }

    // Runs \a work on the registry's worker and hands its result to \a done on
    // the GUI thread, unless the registry is gone by then.
    template<typename Result, typename Work, typename Done>
    void run(Work work, Done done)
    {
        auto watcher = new QFutureWatcher<Result>(this);
        // Connected before setFuture(), so that a job that ends at once is not missed. The watcher
        // deletes itself after its result has been passed on.
        connect(watcher, &QFutureWatcherBase::finished, this, [watcher, done] {
            done(watcher->result());
            watcher->deleteLater();
        });
        watcher->setFuture(QtConcurrent::run(&pool, work));
    }

    Kelm::CustomConfiguration current;
    QList<Kelm::CustomMetaDataConfigurationBasicDetails> templates;
    QList<Kelm::CustomMetaDataFieldData> allFields;
    QList<Kelm::MetadataMapping> mappings;
    CustomUI *owner;
    // Set once the start-up state has arrived, and never reset.
    bool ready = false;
    //! A template chosen while the start-up state was still loading: that
    //! state's (older) template must not replace it when it arrives.
    bool chosenDuringStart = false;
    QThreadPool pool;
};

namespace {
CustomUI *processRegistry = nullptr;
}

// The first call creates the registry in the calling thread, which is then the one its state
// belongs to and its results arrive on.
CustomUI *CustomUI::instance()
{
    if (!processRegistry)
        processRegistry = new CustomUI;
    return processRegistry;
}

void CustomUI::shutdownInstance(int timeoutMs)
{
    if (!processRegistry)
        return;
    // Drops the jobs that have not started, so the wait covers no more than the one running. The
    // registry object itself stays.
    processRegistry->d->pool.clear();
    if (!processRegistry->d->pool.waitForDone(timeoutMs))
        qWarning() << "CustomUI::shutdownInstance - a metadata request is still under way";
}

CustomUI::CustomUI(QObject *parent)
    : QObject(parent)
    , d(new CustomUIImpl(this))
{
    Q_UNUSED(templateOptionAdded)
    const bool optionSet = CommandLineParser::isSet(QStringLiteral("template"));
    const QString optionName = CommandLineParser::valueOr(QStringLiteral("template"), QVariant()).toString();
    const QVariant stored = Settings::instance()->value(templateKey);
    // With no stored setting the id is -1, which loadStart() treats as no choice.
    const int storedId = stored.isValid() ? stored.toInt() : -1;
    d->run<StartState>([=] { return loadStart(optionSet, optionName, storedId); },
                       [this](const StartState &state) {
                           d->templates = state.templates;
                           // The fields are skipped along with the template because the choice
                           // made meanwhile has its own job queued behind this one, and that job
                           // fetches both.
                           if (!d->chosenDuringStart) {
                               d->current = state.current;
                               d->allFields = state.fields;
                           }
                           // Taken in either case, as a template choice does not fetch mappings.
                           d->mappings = state.mappings;
                           // Set before the signals, so a slot that picks a template in response
                           // is not taken for a choice made during start-up.
                           d->ready = true;
                           emit ready();
                           // The window and the editors read the list and the
                           // current template when these reach them.
                           emit templatesChanged();
                           // A template chosen meanwhile announces itself when it
                           // arrives; announcing the empty one shown until then
                           // would only make every editor rebuild twice.
                           if (!d->chosenDuringStart)
                               emit KelmSignals::instance()->signalTemplateChanged(d->current.id());
                       });
    SystemMessageHandler::systemMessages()->registerHandler(d);
}

CustomUI::~CustomUI()
{
    // Must happen here, while the handler object still exists: as a child it is deleted afterwards
    // by the QObject destructor.
    SystemMessageHandler::systemMessages()->unregisterHandler(d);
}

bool CustomUI::isReady() const
{
    return d->ready;
}

// Refers to the live cache, which a later load overwrites; copy it to keep a template across event
// loop turns.
const Kelm::CustomConfiguration &CustomUI::currentTemplate() const
{
    return d->current;
}

QList<Kelm::CustomMetaDataConfigurationBasicDetails> CustomUI::templates() const
{
    return d->templates;
}

// Changes made through this reference stay local and are lost when the next fetch replaces the
// whole list.
QList<Kelm::CustomMetaDataFieldData> &CustomUI::allFields()
{
    return d->allFields;
}

QList<Kelm::MetadataMapping> &CustomUI::metadataMappings()
{
    return d->mappings;
}

// The first mapping with that format wins. The output pointer may be null when just the existence
// matters; without a match it receives a default mapping.
bool CustomUI::metadataMapping(int format, Kelm::MetadataMapping *mapping) const
{
    for (const Kelm::MetadataMapping &m : d->mappings) {
        if (m.baseFormat() == format) {
            if (mapping)
                *mapping = m;
            return true;
        }
    }
    if (mapping)
        *mapping = Kelm::MetadataMapping();
    return false;
}

// The map is sorted by key, so the template's field order is lost, and of two fields with the same
// key the later name stays.
QMap<QString, QString> CustomUI::fieldNames(int extends) const
{
    QMap<QString, QString> names;
    for (const Kelm::CustomMetaDataFieldData &field : d->current.fieldsExtending(extends))
        names.insert(field.dbKey(), field.name());
    return names;
}

void CustomUI::setCurrentTemplate(int id)
{
    // Since the current template is emptied below, going back is not stopped here: from 5 to 7 and
    // at once to 5 again, the id is -1 by then, and 5 is loaded after 7 and ends up current.
    if (id == d->current.id())
        return;
    qDebug() << "CustomUI::setCurrentTemplate:" << id;
    if (!d->ready)
        d->chosenDuringStart = true;
    struct Loaded
    {
        Kelm::CustomConfiguration current;
        QList<Kelm::CustomMetaDataFieldData> fields;
    };
    // Until the template arrives the registry shows none rather than the old one.
    d->current = Kelm::CustomConfiguration();
    // Stored before the load, so the choice is remembered for the next start even if this load
    // fails.
    Settings::instance()->setValue(templateKey, id);
    d->run<Loaded>(
        [id] {
            Loaded loaded;
            // An id of 0 or below skips the template but not the fields, and the signals still
            // follow, with -1 as the current id.
            if (isValidId(id))
                loaded.current = Kelm::CustomConfiguration(id);
            loaded.fields = fetchFields();
            return loaded;
        },
        [this, id](const Loaded &loaded) {
            d->current = loaded.current;
            d->allFields = loaded.fields;
            // This carries the id asked for, the signal below the id that was loaded: if 7 cannot
            // be loaded, they report 7 and -1.
            emit templateLoaded(id);
            // The editors rebuild from the template now here, not from the empty
            // one shown while it loaded.
            emit KelmSignals::instance()->signalTemplateChanged(d->current.id());
        });
}

// Writes the fields one after another on the worker, then refetches the template and all fields,
// so the cache shows what the server holds, even after a partly failed update.
void CustomUI::updateFields(const QList<Kelm::CustomMetaDataFieldData> &fields)
{
    qDebug() << "CustomUI::updateFields #fields" << fields.size();
    struct Updated
    {
        bool ok = true;
        Kelm::CustomConfiguration current;
        QList<Kelm::CustomMetaDataFieldData> fields;
    };
    const int currentId = d->current.id();
    d->run<Updated>(
        [fields, currentId] {
            Updated updated;
            for (const Kelm::CustomMetaDataFieldData &definition : fields) {
                // These are the definition's own texts, so it is the change marks it already
                // carries that cause a write; an unmarked field counts as a success.
                QStringList texts;
                for (const auto &value : definition.allowedValues().values())
                    texts.append(value.value());
                Kelm::CustomField field(definition);
                // The call stands left of the && on purpose: the other way round, the first
                // failure would keep the remaining fields from being written.
                updated.ok = field.setAllowedValues(texts) && updated.ok;
            }
            // The template holds its own copies of its fields, so it has to be loaded again too.
            if (isValidId(currentId))
                updated.current = Kelm::CustomConfiguration(currentId);
            updated.fields = fetchFields();
            return updated;
        },
        [this, currentId](const Updated &updated) {
            // If another template was chosen while the job ran, that choice stays and just the
            // field list is replaced.
            if (isValidId(currentId) && d->current.id() == currentId)
                d->current = updated.current;
            d->allFields = updated.fields;
            if (!updated.ok)
                qWarning() << "CustomUI::updateFields - not every field could be written";
            // Sent after the cache is replaced, so receivers can read the new fields at once.
            emit fieldsUpdated(updated.ok);
        });
}

bool CustomUI::handleMessage(const QString &key, const QVariant &value)
{
    if (key.startsWith(QLatin1String("template:"))) {
        bool ok = false;
        const int id = value.toInt(&ok);
        // A value that is no positive number is turned down before any request is made.
        if (!ok || id < 1)
            return false;
        if (key == QLatin1String("template:changed")) {
            // A change to another template needs no work here, because its content is loaded when
            // it is chosen.
            if (id == d->current.id()) {
                d->run<Kelm::CustomConfiguration>([id] { return Kelm::CustomConfiguration(id); },
                                                  [this, id](const Kelm::CustomConfiguration &loaded) {
                                                      if (d->current.id() != id)
                                                          return; // another template was chosen meanwhile
                                                      d->current = loaded;
                                                      emit KelmSignals::instance()->signalTemplateChanged(
                                                          d->current.id());
                                                  });
            }
            return true;
        }
        if (key == QLatin1String("template:added") || key == QLatin1String("template:removed")
            || key == QLatin1String("template:renamed") || key == QLatin1String("template:permissions")) {
            // The whole list is fetched again whichever of the four it was; the id in the message
            // is not used.
            d->run<QList<Kelm::CustomMetaDataConfigurationBasicDetails>>(
                fetchTemplates, [this](const QList<Kelm::CustomMetaDataConfigurationBasicDetails> &list) {
                    // An unchanged list is not announced, which spares the receivers a needless
                    // refresh.
                    if (list == d->templates)
                        return;
                    d->templates = list;
                    emit templatesChanged();
                });
            return true;
        }
        // An unknown key with this prefix is still claimed as handled, after a warning.
        qWarning() << "unhandled template message:" << key;
        return true;
    }
    if (key == QLatin1String("metadata:mapping:added") || key == QLatin1String("metadata:mapping:removed")
        || key == QLatin1String("metadata:mapping:deleted")) {
        d->run<QList<Kelm::MetadataMapping>>(fetchMappings,
                                             [this](const QList<Kelm::MetadataMapping> &m) { d->mappings = m; });
    }
    return false;
}

// Returns null when there is no editor for the field, so callers must check. Otherwise the editor
// is wrapped together with the field it edits.
CustomUIStackedWidget *CustomUI::createStackedWidget(const Kelm::CustomField &field, bool searchable)
{
    CustomUIWidget *editor = CustomUIWidget::createForField(field, searchable);
    return editor ? new CustomUIStackedWidget(editor, field, searchable) : nullptr;
}

// The same for a bare type without a field definition; the editor is never a searchable one.
CustomUIStackedWidget *CustomUI::createStackedWidget(int type)
{
    CustomUIWidget *editor = CustomUIWidget::createFor(type, false);
    return editor ? new CustomUIStackedWidget(editor, type) : nullptr;
}
