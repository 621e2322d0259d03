/*
 * Builds a panel of icons and buttons from the current template's log fields and keeps it in step
 * with the log list. A template change runs onTemplateChanged(), which hands each usable field an
 * adapter with its panel, reusing those already made, and then sizes the button grids. Thumbnails
 * load on a worker thread; a generation counter drops the ones that arrive after a newer template.
 * A selection in the log list leads to refresh(), which updates the adapters. The form has to be
 * built before the first template is applied, since the panels go into its layouts.
 */
#include "logging/customfields.h"
#include "logging/customfields_p.h"

#include "clients/json/kelmapi.h"
#include "logging/customfieldspaneladapter.h"
#include "logging/loglist.h"
#include "widgets/buttonpanel.h"
#include "widgets/customui/customui.h"
#include "widgets/iconpanel.h"
#include "widgets/kelmsignals.h"

#include <QDebug>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QtConcurrent>

namespace Logging {

namespace {

constexpr int minimumIconPanels = 1;
// Also the limit up to which layOutButtonPanels() gives all panels the same grid.
constexpr int minimumButtonPanels = 4;
constexpr int buttonsPerColumn = 8;

// Division rounded up: 9 items at 8 per column give (9 + 7) / 8 = 2 columns. A divisor of zero
// gives 0 instead of a crash.
int ceilDiv(int a, int b)
{
    return b > 0 ? (a + b - 1) / b : 0;
}

} // namespace

CustomFields::CustomFieldsPrivate::CustomFieldsPrivate(CustomFields *panel) : QObject(panel), q(panel) {}

void CustomFields::CustomFieldsPrivate::buildForm()
{
    if (q->objectName().isEmpty())
        q->setObjectName(QStringLiteral("Fields"));
    q->resize(150, 238);
    q->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    q->setWindowTitle(QCoreApplication::translate("Fields", "Form"));
    auto *layout = new QVBoxLayout(q);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);

    // Icon panels one below the other, centred between two stretching spacers.
    iconRow = new QHBoxLayout;
    iconRow->setObjectName(QStringLiteral("horizontalLayout_2"));
    iconRow->setSpacing(0);
    iconRow->addItem(new QSpacerItem(0, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto *icons = new QWidget(q);
    icons->setObjectName(QStringLiteral("icon_panels"));
    icons->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    iconLayout = new QVBoxLayout(icons);
    iconLayout->setObjectName(QStringLiteral("verticalLayout_2"));
    iconLayout->setSpacing(0);
    iconLayout->setContentsMargins(4, 0, 4, 4);
    iconRow->addWidget(icons);
    iconRow->addItem(new QSpacerItem(0, 17, QSizePolicy::Expanding, QSizePolicy::Minimum));
    iconRow->setStretch(0, 1);
    iconRow->setStretch(2, 1);
    layout->addLayout(iconRow);

    // Button panels side by side.
    auto *buttonRow = new QHBoxLayout;
    buttonRow->setObjectName(QStringLiteral("horizontalLayout"));
    buttonRow->setSpacing(0);
    buttonRow->addItem(new QSpacerItem(0, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto *buttons = new QWidget(q);
    buttons->setObjectName(QStringLiteral("button_panels"));
    buttons->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    buttonLayout = new QHBoxLayout(buttons);
    buttonLayout->setObjectName(QStringLiteral("horizontalLayout_3"));
    buttonLayout->setSpacing(4);
    buttonLayout->setContentsMargins(4, 4, 4, 4);
    buttonRow->addWidget(buttons);
    buttonRow->addItem(new QSpacerItem(0, 17, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addLayout(buttonRow);

    emptyText = new QLabel(CustomFields::tr("The current template has no fields shown as buttons or icons."), q);
    emptyText->setObjectName(QStringLiteral("no_fields"));
    emptyText->setAlignment(Qt::AlignCenter);
    emptyText->setWordWrap(true);
    emptyText->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(emptyText);

    // Takes the spare height, so that the rows above stay at the top.
    layout->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
}

CustomFieldsPanelAdapter *CustomFields::CustomFieldsPrivate::addIconAdapter()
{
    auto *panel = new IconPanel;
    // A panel made after setIconSize() needs the size as well; until that was called, panels keep
    // their own.
    if (iconSizeSet)
        panel->setIconSize(iconSize);
    auto *adapter = new CustomFieldsPanelAdapter(panel, this);
    iconAdapters.append(adapter);
    iconLayout->addWidget(panel);
    return adapter;
}

CustomFieldsPanelAdapter *CustomFields::CustomFieldsPrivate::addButtonAdapter()
{
    auto *panel = new ButtonPanel;
    auto *adapter = new CustomFieldsPanelAdapter(panel, this);
    buttonAdapters.append(adapter);
    buttonLayout->addWidget(panel);
    return adapter;
}

// Runs on a selection, on a new log list and after a template change. The list is handed over each
// time, so that adapters made since the last call get it too.
void CustomFields::CustomFieldsPrivate::refresh()
{
    for (const QList<CustomFieldsPanelAdapter *> *list : { &iconAdapters, &buttonAdapters }) {
        for (CustomFieldsPanelAdapter *adapter : *list) {
            adapter->setLogList(logList);
            adapter->update();
        }
    }
}

// The entries themselves are not used, as the adapters work from the log list.
void CustomFields::CustomFieldsPrivate::onLogEntrySelected(const Logging::LogListEntryList &)
{
    refresh();
}

// Loads the pictures on a pool thread and puts them on the panel once back on this object's
// thread. An empty name gives a null image rather than none, so that picture i still belongs to
// text i.
void CustomFields::CustomFieldsPrivate::fetchImages(CustomFieldsPanelAdapter *adapter, const QStringList &texts,
                                                    const QStringList &names)
{
    auto *watcher = new QFutureWatcher<QList<QImage>>(this);
    // The generation this fetch belongs to. Adapters are reused across templates, so without the
    // comparison a late result would put the old template's texts and pictures on a panel that now
    // shows another field.
    const int wanted = generation;
    // Becomes null when the adapter is deleted as surplus while the fetch still runs.
    QPointer<CustomFieldsPanelAdapter> target(adapter);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, wanted, target, texts] {
        watcher->deleteLater();
        if (wanted != generation || !target || !target->panel())
            return;
        // The worker delivers QImage because QPixmap belongs to the GUI thread; the conversion
        // happens here.
        QList<QPixmap> pixmaps;
        for (const QImage &image : watcher->result())
            pixmaps.append(QPixmap::fromImage(image));
        target->panel()->setItems(texts, pixmaps);
        // These items were set after the last refresh(), so this adapter needs an update of its
        // own.
        target->setLogList(logList);
        target->update();
    });
    // The names are copied into the job, which may still run when this object is gone.
    watcher->setFuture(QtConcurrent::run([names] {
        QList<QImage> images;
        for (const QString &name : names)
            images.append(name.isEmpty() ? QImage() : KelmAPI::getThumbnail(name));
        return images;
    }));
}

// Fields take the adapters in list order, so the used ones are always at the front. With six
// button fields, the four least panels are reused and two are added; a following template with two
// such fields deletes the last two and resets the third and fourth.
void CustomFields::CustomFieldsPrivate::onTemplateChanged()
{
    // Raised before any panel is reused, which makes the fetches still under way stale.
    ++generation;
    if (iconAdapters.isEmpty())
        addIconAdapter();
    while (buttonAdapters.size() < minimumButtonPanels)
        addButtonAdapter();

    int iconsUsed = 0;
    int buttonsUsed = 0;
    const Kelm::CustomConfiguration &current = CustomUI::instance()->currentTemplate();
    // Without a valid template no field is used: all adapters left are reset and the text for an
    // empty panel appears.
    if (current.isValid()) {
        qDebug() << "CustomFields: using template:" << current.name();
        for (const Kelm::CustomMetaDataFieldData &field : current.fieldsExtending(Kelm::CustomMetaDataField::Logs)) {
            if (field.type() != QMetaType::QString) {
                qWarning() << "Only strings are currently supported. Field" << field.name() << "is" << field.type();
                continue;
            }
            if (field.ui() == Kelm::CustomMetaDataField::Normal) {
                qDebug() << "Ignoring custom field:" << field.name() << " - no ui required";
                continue;
            }
            qDebug() << "Adding custom field:" << field.name();
            QStringList texts;
            QStringList pictures;
            for (const Kelm::CustomMetaDataFieldValuesDataValue &value : field.allowedValues().values()) {
                texts.append(value.value());
                pictures.append(value.thumbnail());
            }
            CustomFieldsPanelAdapter *adapter = nullptr;
            if (field.ui() == Kelm::CustomMetaDataField::Icons) {
                adapter = iconsUsed < iconAdapters.size() ? iconAdapters.at(iconsUsed) : addIconAdapter();
                ++iconsUsed;
            } else {
                // Whatever is neither Normal nor Icons ends up as buttons.
                adapter = buttonsUsed < buttonAdapters.size() ? buttonAdapters.at(buttonsUsed) : addButtonAdapter();
                ++buttonsUsed;
            }
            adapter->setField(Kelm::CustomField(field));
            adapter->panel()->setTitle(field.name());
            // One blank picture per text: the texts can be used at once, and a reused panel does
            // not keep its former pictures while the new ones load.
            QList<QPixmap> blank;
            for (int i = 0; i < texts.size(); ++i)
                blank.append(QPixmap());
            adapter->panel()->setItems(texts, blank);
            bool anyPicture = false;
            for (const QString &name : qAsConst(pictures))
                anyPicture = anyPicture || !name.isEmpty();
            if (anyPicture)
                fetchImages(adapter, texts, pictures);
        }
    }

    // Surplus goes from the end, where the unused adapters are, and never below the minimum.
    while (iconAdapters.size() > qMax(minimumIconPanels, iconsUsed))
        delete iconAdapters.takeLast();
    while (buttonAdapters.size() > qMax(minimumButtonPanels, buttonsUsed))
        delete buttonAdapters.takeLast();
    for (int i = iconsUsed; i < iconAdapters.size(); ++i)
        iconAdapters.at(i)->reset();
    for (int i = buttonsUsed; i < buttonAdapters.size(); ++i) {
        buttonAdapters.at(i)->reset();
        buttonAdapters.at(i)->panel()->setMinimumSize(200, 0);
    }
    // Only now, since the grid depends on how many button panels remain and how many items each
    // one holds.
    layOutButtonPanels();
    // The least panels stay made, but one without a field offers nothing: a
    // grid of blank buttons only. The panel says so instead.
    for (const QList<CustomFieldsPanelAdapter *> *list : { &iconAdapters, &buttonAdapters }) {
        for (CustomFieldsPanelAdapter *adapter : *list)
            adapter->panel()->setVisible(adapter->field().isValid());
    }
    emptyText->setVisible(iconsUsed + buttonsUsed == 0);
    if (logList)
        refresh();
}

// The fullest panel decides the grid. Up to four panels share one: with at most 12 items that is 2
// columns and 16 places, with 20 items 3 columns and 24 places. From five panels on, each gets
// only the columns it needs: if the fullest has 20 items, a column holds 8, and a panel of 5 items
// gets 1 column with 8 places.
void CustomFields::CustomFieldsPrivate::layOutButtonPanels()
{
    int maxItems = 0;
    for (CustomFieldsPanelAdapter *adapter : qAsConst(buttonAdapters))
        maxItems = qMax(maxItems, adapter->panel()->count());
    const int perColumn = qMin(maxItems, buttonsPerColumn);
    const int columns8 = ceilDiv(maxItems, buttonsPerColumn);
    const bool shared = buttonAdapters.size() <= minimumButtonPanels;
    for (CustomFieldsPanelAdapter *adapter : qAsConst(buttonAdapters)) {
        FieldsPanel *panel = adapter->panel();
        if (shared) {
            // At most four panels all show the same grid.
            panel->setColumnCount(qMax(2, columns8));
            panel->setMinimumCount(qMax(16, perColumn * columns8));
            panel->setMinimumSize(200, 0);
        } else {
            // When no panel has an item, perColumn is 0; each panel then still gets one column.
            const int columns = qMax(1, perColumn > 0 ? ceilDiv(panel->count(), perColumn) : 1);
            panel->setColumnCount(columns);
            panel->setMinimumCount(columns * perColumn);
            panel->setMinimumSize(120, 0);
        }
    }
}

CustomFields::CustomFields(QWidget *parent) : QWidget(parent), d(new CustomFieldsPrivate(this))
{
    d->buildForm();
    connect(KelmSignals::instance(), &KelmSignals::signalTemplateChanged, d, &CustomFieldsPrivate::onTemplateChanged);
    // The signal tells only of later changes, so the template already in use is applied here.
    d->onTemplateChanged();
}

CustomFields::~CustomFields() = default;

void CustomFields::setLogList(LogList *list)
{
    // The old connection goes first, else the former list would still trigger updates, and setting
    // the same list twice would double them.
    if (d->logList)
        disconnect(d->logList, &LogList::entriesSelected, d, &CustomFieldsPrivate::onLogEntrySelected);
    d->logList = list;
    // Needed for a null list as well: the adapters must let go of the former one.
    d->refresh();
    if (list) {
        connect(list, &LogList::entriesSelected, d, &CustomFieldsPrivate::onLogEntrySelected);
        d->onLogEntrySelected(list->selectedEntries());
    }
}

void CustomFields::setIconSize(const QSize &size)
{
    // The flag makes the first call count even when the size equals the initial value.
    if (d->iconSizeSet && d->iconSize == size)
        return;
    // Holds back painting until all icon panels have the new size.
    setUpdatesEnabled(false);
    d->iconRow->setEnabled(false);
    d->iconSize = size;
    d->iconSizeSet = true;
    for (CustomFieldsPanelAdapter *adapter : qAsConst(d->iconAdapters))
        adapter->panel()->setIconSize(size);
    d->iconRow->setEnabled(true);
    setUpdatesEnabled(true);
}

bool CustomFields::showsNoFields() const
{
    // isHidden() rather than isVisible(), which would be false as long as the panel itself is not
    // on screen.
    return !d->emptyText->isHidden();
}

QList<CustomFieldsPanelAdapter *> CustomFields::iconAdapters() const
{
    // Includes the adapter kept as the minimum, even when no field uses it.
    return d->iconAdapters;
}

QList<CustomFieldsPanelAdapter *> CustomFields::buttonAdapters() const
{
    return d->buttonAdapters;
}

} // namespace Logging
