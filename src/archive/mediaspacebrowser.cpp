/*
 * Shows the media spaces as a sorted, filtered tree and lets the user choose, scan and copy the
 * name of one. Data runs from the MediaSpacesModel through the FilteredMediaSpacesModel to the
 * tree; a ten-second timer and the scan and proxy status messages both lead to onRefreshTimeout(),
 * which updates the model and repaints. init() polls until the first spaces are there and only
 * then enables the model and applies the space asked for. Spaces are remembered as values and
 * found again by uuid, since model indexes do not last through updates. Filter choices are written
 * to the settings as they change and read back by the constructor.
 */
#include "archive/mediaspacebrowser.h"

#include "archive/filteredmediaspacesmodel.h"
#include "archive/mediaspaceitem.h"
#include "archive/mediaspacescanrequests.h"
#include "archive/mediaspacesmodel.h"
#include "archive/mediaspacesmodelitemdelegate.h"
#include "data/userdata.h"
#include "services/messages/systemmessagehandler.h"
#include "services/messages/systemmessagehandlerinterface.h"
#include "session/adminserver.h"
#include "session/simpleautomationservice.h"
#include "util/settings.h"
#include "widgets/highlightedtreeview.h"
#include "widgets/splashscreen.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QClipboard>
#include <QDebug>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QShortcut>
#include <QTimer>

namespace {

const Settings::Key showFilterKey("mediabrowser/showfilter");
const Settings::Key filterKey("mediabrowser/filter");
const Settings::Key groupKey("mediabrowser/group");
const Settings::Key onlineKey("mediabrowser/online");
const Settings::Key assetGroupsKey("mediabrowser/asset-groups");

} // namespace

// Holds the widgets, the state and the slots of the panel. It is a QObject child of the panel,
// which therefore deletes it, and it gives its own address to the system message handler for as
// long as it lives.
class MediaSpaceBrowser::MediaSpaceBrowserPrivate : public QObject, public SystemMessageHandlerInterface
{
public:
    MediaSpaceBrowserPrivate(MediaSpaceBrowser *panel, MediaSpacesModel *givenModel)
        : QObject(panel), q(panel), model(givenModel ? givenModel : new MediaSpacesModel(this)), filter(this)
    {
        // A model passed in is taken over: from here on it is deleted with this object, so the
        // caller must not delete it or give it to a second browser.
        if (givenModel)
            givenModel->setParent(this);
        if (SplashScreen *splash = SplashScreen::instance())
            splash->setMessage(tr("Retrieving Media Space details..."));
        buildForm();

        connect(&scans, &MediaSpaceScanRequests::waitingChanged, this,
                [this](bool waiting) { onScanWaitingChanged(waiting); });
        connect(&scans, &MediaSpaceScanRequests::scanFailed, this,
                [this](const QString &, const QString &error) { onScanFailed(error); });
        connect(tree, &QTreeView::activated, this, [this](const QModelIndex &i) { itemActivated(i); });
        connect(tree, &QTreeView::clicked, this, [this](const QModelIndex &i) { itemSelected(i); });
        tree->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(tree, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) { onContextMenu(p); });

        filter.setSourceModel(model);
        filter.setDynamicSortFilter(true);
        filter.setSortRole(Qt::DisplayRole);
        filter.setSortCaseSensitivity(Qt::CaseInsensitive);
        connect(model, &MediaSpacesModel::updateSelection, this, [this] { onUpdateSelection(); });
        tree->setModel(&filter);
        tree->setItemDelegate(new MediaSpacesModelItemDelegate(tree));
        tree->header()->hide();
        tree->header()->setStretchLastSection(false);
        tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
        tree->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
        tree->setRootIsDecorated(true);
        tree->setSortingEnabled(true);
        tree->sortByColumn(0, Qt::AscendingOrder);

        auto *shortcut = new QShortcut(QKeySequence(Qt::CTRL + Qt::Key_F), tree);
        // Ctrl+F works only while the tree or one of its children has the focus, so the same keys
        // stay free for other parts of the window.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        shortcut->setAutoRepeat(false);
        connect(shortcut, &QShortcut::activated, this, [this] { onToggleFilterVisibility(); });

        Settings *settings = Settings::instance();
        const QString text = settings->value(filterKey, QString()).toString();
        const bool group = settings->value(groupKey, true).toBool();
        const bool online = settings->value(onlineKey, true).toBool();
        const bool assetGroups = settings->value(assetGroupsKey, true).toBool();
        // The saved values go into the widgets before the connections are made. textEdited and
        // clicked are emitted for user input only, so filling in the widgets from code never
        // writes the settings back.
        lineEdit->setText(text);
        groupBox->setChecked(group);
        onlineBox->setChecked(online);
        assetGroupsBox->setChecked(assetGroups);
        // The bar stays hidden only when the saved filter leaves nothing out. With "online" saved
        // as false, for example, it is shown even if the user had hidden it, as otherwise spaces
        // would be absent from the tree with no visible reason.
        if (text.isEmpty() && group && online && assetGroups && !settings->value(showFilterKey, true).toBool()) {
            filterBar->hide();
            settings->setValue(showFilterKey, false);
        } else {
            settings->setValue(showFilterKey, true);
            filterBar->show();
        }
        connect(lineEdit, &QLineEdit::textEdited, this, [this] { onTextFilterChanged(); });
        connect(groupBox, &QCheckBox::clicked, this, [this](bool b) { onGroupSpacesChanged(b); });
        connect(onlineBox, &QCheckBox::clicked, this, [this](bool b) {
            Settings::instance()->setValue(onlineKey, b);
            updateFilter();
        });
        connect(assetGroupsBox, &QCheckBox::clicked, this, [this](bool b) {
            Settings::instance()->setValue(assetGroupsKey, b);
            updateFilter();
        });
        if (group != model->isGrouped())
            model->setGrouped(group);
        filter.setFilter(text, online, assetGroups);

        refresh.setInterval(10000);
        connect(&refresh, &QTimer::timeout, this, [this] { onRefreshTimeout(); });
        refresh.start();
        if (SystemMessageHandler *handler = SystemMessageHandler::systemMessages())
            handler->registerHandler(this);
        // Runs from the event loop, when the constructors have returned and the panel's d pointer
        // is set.
        QTimer::singleShot(0, this, [this] { init(); });
    }

    ~MediaSpaceBrowserPrivate() override
    {
        // The handler was given a plain pointer to this object, so the registration has to end
        // before the object does.
        if (SystemMessageHandler *handler = SystemMessageHandler::systemMessages())
            handler->unregisterHandler(this);
        refresh.stop();
    }

    void buildForm()
    {
        q->resize(542, 386);
        auto *layout = new QVBoxLayout(q);
        layout->setObjectName(QStringLiteral("verticalLayout"));
        layout->setContentsMargins(0, 0, 0, 0);
        tree = new HighlightedTreeView(q);
        tree->setObjectName(QStringLiteral("treeView"));
        tree->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::MinimumExpanding);
        tree->setMinimumHeight(10);
        state = new QLabel(q);
        state->setObjectName(QStringLiteral("stateLabel"));
        state->setTextFormat(Qt::PlainText);
        state->setWordWrap(true);
        state->setAlignment(Qt::AlignCenter);
        // Expanding, so that the label fills the space of the tree whenever showState() swaps the
        // two.
        state->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        state->hide();
        filterBar = new QWidget(q);
        filterBar->setObjectName(QStringLiteral("filterWidget"));
        // A narrow dock cuts the bar off at the right rather than growing over the
        // window's middle.
        filterBar->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        auto *row = new QHBoxLayout(filterBar);
        row->setObjectName(QStringLiteral("horizontalLayout"));
        row->setSpacing(4);
        row->setContentsMargins(0, 0, 0, 0);
        auto *label = new QLabel(tr("Filter:"), filterBar);
        label->setObjectName(QStringLiteral("label"));
        lineEdit = new QLineEdit(filterBar);
        lineEdit->setObjectName(QStringLiteral("lineEdit_filter"));
        groupBox = new QCheckBox(tr("Group"), filterBar);
        groupBox->setObjectName(QStringLiteral("checkBox_group"));
        onlineBox = new QCheckBox(tr("Online"), filterBar);
        onlineBox->setObjectName(QStringLiteral("checkBox_online"));
        assetGroupsBox = new QCheckBox(tr("Asset Groups"), filterBar);
        assetGroupsBox->setObjectName(QStringLiteral("checkBox_asset_groups"));
        for (QWidget *w : {static_cast<QWidget *>(label), static_cast<QWidget *>(lineEdit),
                           static_cast<QWidget *>(groupBox), static_cast<QWidget *>(onlineBox),
                           static_cast<QWidget *>(assetGroupsBox)})
            row->addWidget(w);
        layout->addWidget(tree);
        layout->addWidget(state);
        layout->addWidget(filterBar);
    }

    //! The tree, or what stands in its place: waiting, or why nothing came.
    void showState()
    {
        QString text;
        // The count is tested first, so a refresh that fails after an earlier success leaves the
        // filled tree in place; the error text appears only while there are no spaces to show.
        if (model->mediaSpaceCount() == 0) {
            text = model->fetchFailed() ? tr("The media spaces could not be fetched: %1").arg(model->fetchError())
                                        : tr("Waiting for the media spaces...");
        }
        state->setText(text);
        state->setVisible(!text.isEmpty());
        tree->setVisible(text.isEmpty());
    }

    // Starts the panel and repeats itself every second until the model has at least one media
    // space. Only then is the model enabled and updated again, and the space given to
    // setMediaSpace() in the meantime is looked up.
    void init()
    {
        tree->highlightRow(QModelIndex());
        model->update();
        showState();
        if (model->mediaSpaceCount() == 0) {
            QTimer::singleShot(1000, this, [this] { init(); });
            return;
        }
        model->setEnabled(true);
        model->update();
        setMediaSpace(current);
    }

    void onRefreshTimeout()
    {
        tree->highlightRow(QModelIndex());
        model->update();
        showState();
        // handleMessage() writes the status lists straight into the model's fields, which emits no
        // signal by itself, so the visible rows are repainted here.
        tree->viewport()->update();
    }

    // The tree hands out indexes of the filter, while itemAt() needs one of the source model,
    // hence the mapping. An invalid index gives a default-constructed space, so callers test
    // isValid() before relying on the result.
    Kelm::MediaSpaceData spaceAt(const QModelIndex &proxyIndex) const
    {
        const QModelIndex source = filter.mapToSource(proxyIndex);
        if (!source.isValid())
            return {};
        return model->itemAt(source)->space;
    }

    void itemActivated(const QModelIndex &index)
    {
        activated = spaceAt(index);
        qDebug() << "Activated:" << activated.name();
        emit q->mediaSpaceChosen(activated);
    }

    void itemSelected(const QModelIndex &index)
    {
        selected = spaceAt(index);
        emit q->mediaSpaceSelected(selected);
    }

    // Puts highlight and selection back when the model asks for it. Both spaces are looked up by
    // uuid, and one that is no longer in the model or is filtered out maps to an invalid index.
    void onUpdateSelection()
    {
        if (activated.isValid()) {
            const QModelIndex index = filter.mapFromSource(model->indexOf(model->root(), activated.uuid()));
            tree->highlightRow(index);
            // Walks from the row up through its parents, so that a space inside a collapsed group
            // becomes visible. An invalid index ends the loop at once.
            for (QModelIndex i = index; i.isValid(); i = i.parent())
                tree->expand(i);
        }
        if (selected.isValid()) {
            const QModelIndex index = filter.mapFromSource(model->indexOf(model->root(), selected.uuid()));
            if (index.isValid())
                tree->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }

    void setMediaSpace(const Kelm::MediaSpaceData &space)
    {
        // Remembered before the lookup: if the spaces have not arrived yet, the method returns
        // below and init() calls it again with this value. Neither signal is emitted, so an owner
        // that sets the space is not called back.
        current = space;
        const QModelIndex source = model->indexOf(model->root(), space.uuid());
        if (!source.isValid())
            return;
        activated = model->itemAt(source)->space;
        const QModelIndex index = filter.mapFromSource(source);
        tree->highlightRow(index);
        tree->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    void onToggleFilterVisibility()
    {
        // isHidden() reads the bar's own flag, whereas isVisible() would also be false while the
        // panel around it is not shown.
        const bool show = filterBar->isHidden();
        Settings::instance()->setValue(showFilterKey, show);
        filterBar->setVisible(show);
    }

    void onTextFilterChanged()
    {
        Settings::instance()->setValue(filterKey, lineEdit->text().trimmed());
        updateFilter();
    }

    void updateFilter() { filter.setFilter(lineEdit->text().trimmed(), onlineBox->isChecked(), assetGroupsBox->isChecked()); }

    void onGroupSpacesChanged(bool group)
    {
        Settings::instance()->setValue(groupKey, group);
        tree->highlightRow(QModelIndex());
        model->setGrouped(group);
    }

    // Takes the two status messages, for scans and for proxies, and returns false for any other
    // key. The value is a map with the string lists "queued" and "running"; a list that is absent
    // reads as empty and so clears the names held before.
    bool handleMessage(const QString &key, const QVariant &value) override
    {
        QStringList *queued = nullptr;
        QStringList *running = nullptr;
        if (key == QLatin1String("scan:spaces:status")) {
            queued = &model->queuedForScan;
            running = &model->scanning;
        } else if (key == QLatin1String("proxy:spaces:status")) {
            queued = &model->queuedForProxies;
            running = &model->creatingProxies;
        } else {
            return false;
        }
        const QVariantMap map = value.toMap();
        const QStringList newQueued = map.value(QStringLiteral("queued")).toStringList();
        const QStringList newRunning = map.value(QStringLiteral("running")).toStringList();
        // A repeated status changes nothing and costs no refresh. If "A" moves from queued to
        // running, both lists differ and one refresh is queued; it runs from the event loop, after
        // this handler has returned.
        if (newQueued != *queued || newRunning != *running) {
            *queued = newQueued;
            *running = newRunning;
            QTimer::singleShot(0, this, [this] { onRefreshTimeout(); });
        }
        return true;
    }

    void onContextMenu(const QPoint &point)
    {
        if (!selected.isValid() || selected.isRemoved())
            return;
        const QModelIndex source = model->indexOf(model->root(), selected.uuid());
        if (!source.isValid())
            return;
        // The status comes from the model's item, because "selected" is a copy made at the click
        // and does not follow later changes.
        const int status = model->itemAt(source)->status;
        QMenu menu(tree);
        Admin::Server *admin = Admin::Server::instance();
        if (selected.mountScanEnabled() && admin->hasFeatures(Kelm::Features(128))) {
            QMenu *scan = menu.addMenu(tr("Scan..."));
            // Either bit is enough: a space that is queued but not yet scanning already offers
            // Cancel in place of the scan depths, so no second scan is started from here.
            if (!(status & (MediaSpaceItem::QueuedForScan | MediaSpaceItem::Scanning))) {
                scan->addAction(tr("Quick"), this, [this] { scanMediaSpace(0); });
                scan->addAction(tr("Normal"), this, [this] { scanMediaSpace(1); });
                if (admin->isAdministrator())
                    scan->addAction(tr("Full"), this, [this] { scanMediaSpace(2); });
            } else {
                scan->addAction(tr("Cancel"), this, [this] { onScanCancel(); });
            }
        }
        menu.addAction(tr("Copy Name"), this, [this] {
            if (selected.isValid())
                QApplication::clipboard()->setText(selected.name());
        });
        SimpleAutomationService *automation = SimpleAutomationService::instance();
        if (automation->isAvailable()) {
            const QStringList templates = automation->availableTemplates();
            if (!templates.isEmpty()) {
                QMenu *submenu = menu.addMenu(tr("Automation..."));
                for (const QString &name : templates) {
                    QAction *action = submenu->addAction(name);
                    // The action's text is the template name, which onActivateAutomationTemplate()
                    // reads back from it.
                    connect(action, &QAction::triggered, this, [this, action] { onActivateAutomationTemplate(action); });
                }
            }
        }
        // exec() runs its own event loop, so refreshes and status messages are still handled while
        // the menu is open. The index and status read above may be outdated by then; the actions
        // use "selected" instead.
        menu.exec(tree->viewport()->mapToGlobal(point));
    }

    void onActivateAutomationTemplate(QAction *sender)
    {
        const QString name = sender->text();
        qDebug() << "AutomationTemplateActivated" << sender;
        qDebug() << "AutomationTemplateActivated" << name;
        if (!name.isEmpty() && !SimpleAutomationService::instance()->triggerTemplate(name, selected))
            qWarning() << "failed to trigger template";
    }

    // The depth is 0 for quick, 1 for normal and 2 for full. Only a full scan asks first, since it
    // overwrites edits; closing the question with Escape counts as No.
    void scanMediaSpace(int depth)
    {
        if (depth == 2
            && QMessageBox::warning(tree, tr("Kelm"),
                                    tr("A Full Scan re-applies metadata extraction rules to ALL media, overwriting "
                                       "changes you may have made to the Kelm database since the last Full Scan.\n\n")
                                        + tr("Do you want to continue?"),
                                    QMessageBox::Yes | QMessageBox::No)
                   == QMessageBox::No)
            return;
        if (!selected.isValid())
            return;
        scans.scan(selected.name(), depth, selected.scanCreatesProxies(), selected.scanCreatesEditingProxies(),
                   Kelm::UserData::current().credentials());
    }

    void onScanCancel() { scans.stop(selected.name(), Kelm::UserData::current().credentials()); }

    void onScanFailed(const QString &error)
    {
        // open() returns at once, so the box must live on the heap and delete itself when closed.
        // Plain text keeps markup characters in the error from being interpreted.
        auto *box = new QMessageBox(QMessageBox::Warning, tr("Scan Failed"), error, QMessageBox::Ok, q);
        box->setTextFormat(Qt::PlainText);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    }

    //! The scan service is being waited for: the tree says so by its cursor.
    void onScanWaitingChanged(bool waiting)
    {
        // The cursor is set on the viewport, the child widget that covers the rows and lies under
        // the mouse.
        if (waiting)
            tree->viewport()->setCursor(Qt::BusyCursor);
        else
            tree->viewport()->unsetCursor();
    }

    MediaSpaceBrowser *q;
    MediaSpacesModel *model;
    // A member that also has this object as its parent. Members are destroyed before QObject
    // deletes the children, so the filter is gone, and off the child list, before its source model
    // is deleted.
    FilteredMediaSpacesModel filter;
    HighlightedTreeView *tree = nullptr;
    QLabel *state = nullptr;
    QWidget *filterBar = nullptr;
    QLineEdit *lineEdit = nullptr;
    QCheckBox *groupBox = nullptr;
    QCheckBox *onlineBox = nullptr;
    QCheckBox *assetGroupsBox = nullptr;
    // "current" is the space the owner asked for, "activated" the one highlighted in the tree, and
    // "selected" the last one clicked, on which the context menu and the scans act.
    Kelm::MediaSpaceData current, activated, selected;
    QTimer refresh;
    MediaSpaceScanRequests scans;
};

MediaSpaceBrowser::MediaSpaceBrowser(QWidget *parent, MediaSpacesModel *model)
    : QWidget(parent), d(new MediaSpaceBrowserPrivate(this, model))
{
}

// Nothing to delete here: d is a child of this widget and goes with its children.
MediaSpaceBrowser::~MediaSpaceBrowser() = default;

void MediaSpaceBrowser::setMediaSpace(const Kelm::MediaSpaceData &space)
{
    d->setMediaSpace(space);
}

QString MediaSpaceBrowser::stateText() const
{
    // What counts is whether the label itself was hidden, so the text is also returned while the
    // panel is not yet on screen.
    return d->state->isVisible() || !d->state->isHidden() ? d->state->text() : QString();
}

bool MediaSpaceBrowser::increaseFontSize()
{
    QFont font = d->tree->font();
    // Sizes run from 6 to 32 points in steps of one. From 31 the font grows to 32 and the result
    // is true; the next call changes nothing and returns false.
    if (font.pointSize() >= 32)
        return false;
    font.setPointSize(font.pointSize() + 1);
    d->tree->setFont(font);
    return true;
}

bool MediaSpaceBrowser::decreaseFontSize()
{
    QFont font = d->tree->font();
    // The lower end works the same way: 7 becomes 6 with true, and at 6 the answer is false.
    if (font.pointSize() <= 6)
        return false;
    font.setPointSize(font.pointSize() - 1);
    d->tree->setFont(font);
    return true;
}
