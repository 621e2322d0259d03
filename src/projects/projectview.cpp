/*
 * Gives the project tree its behaviour: it builds the context menu, acts on the selected rows and
 * swaps in a new model when the projects change. The view shows a sort proxy on top of the project
 * model, so an index from the view is mapped to the source before the model sees it, and a new row
 * is mapped back before it is selected. Slow requests to the service run off the window's thread,
 * and their follow-up checks that its target still exists. setProjects must have run before there
 * is a model or proxy, so the handlers return early without them. Results leave through signals,
 * the clipboard, or the function members set in the constructor.
 */
#include "projects/projectview.h"
#include "projects/projectview_p.h"

#include "clients/json/kelmapi.h"
#include "clients/json/metadatajsonclient.h"
#include "projects/projectmodel.h"
#include "projects/projectsortmodel_p.h"
#include "browser/downloadproxydialog.h"
#include "session/adminserver.h"
#include "session/simpleautomationservice.h"
#include "util/jsonclient.h"
#include "util/offguithread.h"
#include "widgets/mimeidlist.h"
#include "widgets/projecthandovers.h"

#include <QApplication>
#include <QClipboard>
#include <QDebug>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QSet>

#include <functional>

namespace {

// Copy, paste and the menu's check for pasting share this clipboard format. It carries sequence
// ids and not the sequences, so a paste has to ask the service for copies by id.
const QString SequenceIds = QStringLiteral("application/sequence.id.list");

} // namespace

// The outside services are reached through function members that get their defaults here. The
// handlers call these members and not the services, so another function can be put in place of a
// default without touching the handlers.
ProjectView::ProjectViewPrivate::ProjectViewPrivate(ProjectView *view) : QObject(view), view(view)
{
    hasFeatures = [](Kelm::Features features) {
        // Without a server instance every feature counts as missing, which leaves the actions that
        // depend on one out of the menu.
        Admin::Server *admin = Admin::Server::instance();
        return admin && admin->hasFeatures(features);
    };
    automationTemplates = [](const QList<AutomationItem> &items) {
        SimpleAutomationService *automation = SimpleAutomationService::instance();
        // An unavailable service gives an empty list, and buildContextMenu then adds no automation
        // submenu.
        return automation->isAvailable() ? automation->availableTemplates(items) : QStringList();
    };
    triggerAutomation = [](const QString &name, const QList<AutomationItem> &items) {
        return SimpleAutomationService::instance()->triggerTemplate(name, items, false);
    };
    showInExplorer = [](const AssetEntry &entry) { return entry.showInExplorer(); };
    openWithDefaultApplication = [](const AssetEntry &entry) { return entry.openWithDefaultApplication(); };
    downloadProxies = [](const QList<AssetEntry> &entries) {
        DownloadProxyDialog dialog;
        dialog.setEntries(entries);
        dialog.init();
        // Blocks in the dialog's own event loop until it is closed, which is why the dialog can
        // live on the stack.
        dialog.exec();
    };
}

ProjectView::ProjectViewPrivate::~ProjectViewPrivate() = default;

// The source row that single-row actions work on. It is invalid without a model or proxy, so
// callers that got a valid index may use both without checking them again.
QModelIndex ProjectView::ProjectViewPrivate::currentSourceIndex() const
{
    if (!model || !proxy)
        return {};
    const QModelIndex current = view->currentIndex();
    // The current index counts only while exactly one row is selected. With none or several
    // selected, the fallback below decides.
    if (view->selectionModel() && view->selectionModel()->selectedRows().size() == 1 && current.isValid())
        return proxy->mapToSource(current);
    // With a single project loaded, that project stands in for a missing selection. setProject
    // makes the project the view's root, where it has no row to select, so this is how "Create
    // folder" reaches the top level. With two projects the choice would be ambiguous and the
    // result is invalid.
    const QList<Kelm::ProjectData> projects = model->projects();
    if (projects.size() == 1)
        return model->indexOfProject(projects.first());
    return {};
}

// The indexes are plain ones, good only until the model changes. Code that removes rows while
// walking them has to hold persistent indexes instead, as the deletion plan does.
QModelIndexList ProjectView::ProjectViewPrivate::selectedSourceIndexes() const
{
    QModelIndexList list;
    if (!proxy || !view->selectionModel())
        return list;
    // Asking for column 0 gives one index per selected row, so a row with several columns is not
    // handled more than once.
    for (const QModelIndex &index : view->selectionModel()->selectedRows(0)) {
        const QModelIndex source = proxy->mapToSource(index);
        if (source.isValid())
            list.append(source);
    }
    return list;
}

QList<AssetEntry> ProjectView::ProjectViewPrivate::selectedEntries() const
{
    QList<AssetEntry> entries;
    for (const QModelIndex &index : selectedSourceIndexes())
        entries.append(model->assetEntry(index));
    return entries;
}

// Orders rows so that removing them one after another never takes a folder before the folders
// inside it. For a project at depth 1, folder A at 2 and its sub-folder B at 3, the input A, B
// comes back as B, A.
QList<QPersistentModelIndex> ProjectView::ProjectViewPrivate::childrenFirst(const QList<QPersistentModelIndex> &indexes)
{
    // Deeper rows first; a descendant is always deeper than its ancestor.
    auto depth = [](QModelIndex index) {
        int n = 0;
        for (; index.isValid(); index = index.parent())
            ++n;
        return n;
    };
    QList<QPair<int, QPersistentModelIndex>> byDepth;
    for (const QPersistentModelIndex &index : indexes)
        byDepth.append({ depth(index), index });
    // The stable sort leaves rows of equal depth in the order they were given.
    std::stable_sort(byDepth.begin(), byDepth.end(),
                     [](const auto &a, const auto &b) { return a.first > b.first; });
    QList<QPersistentModelIndex> ordered;
    for (const auto &entry : qAsConst(byDepth))
        ordered.append(entry.second);
    return ordered;
}

// The activated index belongs to the sort proxy and has to be mapped before the model can resolve
// it.
void ProjectView::ProjectViewPrivate::onItemActivated(const QModelIndex &sortIndex)
{
    if (!proxy)
        return;
    const QModelIndex source = proxy->mapToSource(sortIndex);
    if (!source.isValid())
        return;
    const AssetEntry entry = model->assetEntry(source);
    // A row that stands for no asset, such as a folder, is not announced as chosen.
    if (entry.asset())
        emit view->entryChosen(entry);
}

// Works on the view's current row alone, whatever else is selected. The menu offers it for a
// single entry; onDeleteSelectedItems handles several rows.
void ProjectView::ProjectViewPrivate::onDeleteCurrentItem()
{
    qDebug() << "onDeleteCurrentItem";
    const QModelIndex current = view->currentIndex();
    if (!current.isValid() || !proxy)
        return;
    const QModelIndex source = proxy->mapToSource(current);
    // The read-only state is checked again here, since the row may have changed after the menu was
    // built.
    if (!source.isValid() || model->isReadOnly(source))
        return;
    model->removeRows(source.row(), 1, source.parent());
}

// Works out what a delete would remove, without removing anything. The menu takes its count from
// this plan and onDeleteSelectedItems carries it out, so both follow the same rules. Take a folder
// with entries a and b: selecting the folder and a plans one entry and no folder, while selecting
// all three rows plans two entries and the folder, a count of 3.
ProjectView::ProjectViewPrivate::Deletion ProjectView::ProjectViewPrivate::deletion() const
{
    Deletion plan;
    // Holds entries and folders together, because a folder is judged by whether each of its
    // children is in this set. Read-only rows never get in, so one read-only child is enough to
    // keep its folder.
    QSet<QModelIndex> selected;
    for (const QModelIndex &index : selectedSourceIndexes()) {
        if (model->isReadOnly(index))
            continue;
        // The numbers are the tree's item kinds: 3 is an entry and 4 a folder. The root and the
        // projects have other kinds and are never planned for deletion.
        const int kind = model->itemKind(index);
        if (kind == 3)
            plan.entries.append(index);
        if (kind == 3 || kind == 4)
            selected.insert(index);
    }
    // A folder goes only once it is empty: every row under it (loaded ones only;
    // a folder not yet opened keeps its rows) must be removed with it.
    std::function<bool(const QModelIndex &)> emptied = [&](const QModelIndex &folder) {
        // A folder whose level is unread or failed to load may hold rows that the tree does not
        // show, so it does not count as emptied.
        if (model->canFetchMore(folder) || !model->loadError(folder).isEmpty())
            return false;
        for (int row = 0; row < model->rowCount(folder); ++row) {
            const QModelIndex child = model->index(row, 0, folder);
            // A selected sub-folder is not enough by itself: its own children must all go too,
            // which the recursion checks down to the deepest level.
            if (!selected.contains(child) || (model->itemKind(child) == 4 && !emptied(child)))
                return false;
        }
        return true;
    };
    for (const QModelIndex &index : qAsConst(selected)) {
        if (model->itemKind(index) == 4 && emptied(index))
            plan.folders.append(index);
    }
    return plan;
}

// Removes the planned entries first and then the folders, deepest first, so that a folder's turn
// comes after its contents were dealt with.
void ProjectView::ProjectViewPrivate::onDeleteSelectedItems()
{
    const Deletion plan = deletion();
    // This pass only logs what was selected and which folders stay behind; the removal happens in
    // the two loops below.
    for (const QModelIndex &index : selectedSourceIndexes()) {
        if (model->isReadOnly(index))
            continue;
        const int kind = model->itemKind(index);
        if (kind == 3)
            qDebug() << "item:" << index.data().toString();
        if (kind != 4)
            continue;
        qDebug() << "folder:" << index.data().toString();
        if (!plan.folders.contains(QPersistentModelIndex(index)))
            qDebug() << "folder still has children:" << index.data().toString();
    }
    // The plan holds persistent indexes because each removal shifts the rows after it. An index
    // whose row has vanished in the meantime turns invalid and is skipped.
    for (const QPersistentModelIndex &entry : plan.entries) {
        if (!entry.isValid() || model->isReadOnly(entry))
            continue;
        qDebug() << "removing row" << entry.row() << entry.data().toString();
        model->removeRows(entry.row(), 1, entry.parent());
    }
    for (const QPersistentModelIndex &folder : childrenFirst(plan.folders)) {
        if (!folder.isValid())
            continue;
        // An entry the server refused to remove keeps its folder.
        if (model->hasChildren(folder) && !model->isBeingEmptied(folder)) {
            qDebug() << "folder still has children:" << folder.data().toString();
            continue;
        }
        qDebug() << "removing row" << folder.row() << folder.data().toString();
        model->removeRows(folder.row(), 1, folder.parent());
    }
}

void ProjectView::ProjectViewPrivate::onAddUserFolder()
{
    qDebug() << "onAddUserFolder";
    // A valid result also means that there is a model, so no separate check is needed before the
    // call.
    const QModelIndex current = currentSourceIndex();
    if (current.isValid())
        model->newFolder(current);
}

// Makes a new sequence row current and announces the sequence as chosen. The proxy must exist, as
// it does for a caller that has just inserted a row.
void ProjectView::ProjectViewPrivate::chooseNewSequence(const QModelIndex &sourceIndex)
{
    const QModelIndex shown = proxy->mapFromSource(sourceIndex);
    // The filter may hide the new row, and then there is nothing to make current. The sequence is
    // announced all the same.
    if (shown.isValid())
        view->setCurrentIndex(shown);
    const AssetEntry entry = model->assetEntry(sourceIndex);
    emit view->entryChosen(AssetEntry(entry.sequence(), -1));
}

// The service makes the sequence off the window's thread; its row becomes the
// current one, in edit for its name, once it is there.
void ProjectView::ProjectViewPrivate::onAddUserSequence()
{
    const QModelIndex current = currentSourceIndex();
    if (!current.isValid())
        return;
    // The callback runs once the sequence has been made, by which time the view may be gone. The
    // guarded pointer turns null in that case.
    QPointer<ProjectViewPrivate> self(this);
    model->newSequence(current, [self](const QModelIndex &made) {
        if (!self || !self->model)
            return;
        // The row has no place in the view when the insert failed or the filter hides it, and then
        // neither selection nor editing is attempted.
        const QModelIndex shown = made.isValid() && self->proxy ? self->proxy->mapFromSource(made) : QModelIndex();
        if (shown.isValid()) {
            self->view->setCurrentIndex(shown);
            self->view->edit(shown);
        }
        emit self->view->entryChosen(AssetEntry(self->model->assetEntry(made).sequence(), -1));
    });
}

void ProjectView::ProjectViewPrivate::onAddSharedResource()
{
    // Persistent, because rows can move or disappear while the service is working. The index
    // follows its row, and an invalid one later means that the place is gone.
    const QPersistentModelIndex current = currentSourceIndex();
    if (!current.isValid())
        return;
    // Both lambdas share this one record, so anything the service call writes into it is there
    // when the row is inserted.
    auto resource = std::make_shared<Kelm::SharedResourceData>();
    resource->setName(QStringLiteral("This is a shared resource"));
    QPointer<ProjectViewPrivate> self(this);
    Util::runOffThread<bool>(
        this, [resource] { return KelmAPI::client()->createSharedResource(*resource); },
        [self, current, resource](const bool &created) {
            if (!created) {
                qWarning().noquote() << "ProjectView: the service did not make the shared resource";
                return;
            }
            // The service has already made the resource at this point; when the view, the model or
            // the target row is gone, only the insertion into the tree is left out.
            if (!self || !self->model || !current.isValid())
                return;
            self->model->insertSharedResource(current, *resource, [self](const QModelIndex &made) {
                const QModelIndex shown = self && made.isValid() && self->proxy ? self->proxy->mapFromSource(made)
                                                                                 : QModelIndex();
                if (shown.isValid())
                    self->view->setCurrentIndex(shown);
            });
        });
}

void ProjectView::ProjectViewPrivate::onRemoveUserFolder()
{
    qDebug() << "onRemoveUserFolder";
    if (!proxy)
        return;
    const QModelIndex source = proxy->mapToSource(view->currentIndex());
    if (source.isValid())
        model->removeRow(source);
}

// Puts the id of the current row's sequence on the clipboard. When the row has no valid sequence,
// the clipboard keeps what it held.
void ProjectView::ProjectViewPrivate::onCopySequenceFromCurrentItem()
{
    const QModelIndex current = currentSourceIndex();
    if (!current.isValid())
        return;
    const Kelm::SequencePtr sequence = model->assetEntry(current).sequence();
    if (!sequence || !sequence->isValid())
        return;
    auto *data = new QMimeData;
    setIdListMimeData(data, SequenceIds, { sequence->id() });
    // The clipboard takes ownership of the data object, so it must not be deleted here.
    QApplication::clipboard()->setMimeData(data);
}

void ProjectView::ProjectViewPrivate::onPasteSequenceFromClipBoard()
{
    const QMimeData *data = QApplication::clipboard()->mimeData();
    if (!data || !model)
        return;
    // The service makes the copies off the window's thread, in order. Every copy
    // goes where the paste was asked for: each new row becomes the current one,
    // and a sequence row holds no rows of its own.
    const QPersistentModelIndex target = currentSourceIndex();
    // The ids are taken out before the work starts, because the clipboard owns the data and
    // another copy may replace it at any time. The worker gets its own list.
    const QList<qint32> ids = idListFromMimeData(data, SequenceIds);
    if (ids.isEmpty())
        return;
    Util::runOffThread<QList<int>>(
        this,
        [ids] {
            QList<int> copies;
            // One failed copy does not stop the rest. For ids 7, 8 and 9 where 8 fails, the
            // follow-up receives two new ids, the copies of 7 and 9 in that order.
            for (qint32 id : ids) {
                const Kelm::SequenceData copy = KelmAPI::cloneSequence(id);
                if (copy.sequenceID() > 0)
                    copies << copy.sequenceID();
                else
                    qWarning().noquote() << "ProjectView: the service did not copy the sequence" << id;
            }
            return copies;
        },
        [this, target](const QList<int> &copies) {
            for (int id : copies) {
                // Checked for each copy and not once up front, since inserting a row and
                // announcing its sequence run other code between two passes.
                if (!target.isValid() || !model)
                    continue;
                const QModelIndex made = model->insertSequence(target, Kelm::Sequence::get(id, 0));
                if (made.isValid())
                    chooseNewSequence(made);
            }
        });
}

// Fills the menu for the selection and returns whether it has anything to show. Showing it is left
// to the caller, so the contents can be built without opening a menu.
bool ProjectView::ProjectViewPrivate::buildContextMenu(QMenu *menu)
{
    if (!model || !proxy || !view->selectionModel())
        return false;
    const QModelIndexList rows = view->selectionModel()->selectedRows(0);
    const QMimeData *clipboard = QApplication::clipboard()->mimeData();
    const bool canPaste = clipboard && clipboard->hasFormat(SequenceIds);
    // No selection is treated like a single row, because currentSourceIndex can fall back to the
    // only project.
    if (rows.size() < 2) {
        const QModelIndex source = currentSourceIndex();
        const QModelIndex shown = source.isValid() ? proxy->mapFromSource(source) : QModelIndex();
        // A row that the proxy does not show gets no menu. This also covers the case of several
        // projects with nothing selected.
        if (!shown.isValid())
            return false;
        const bool readOnly = model->isReadOnly(source);
        const QString text = shown.data().toString();
        const AssetEntry entry = model->assetEntry(source);
        auto addRestore = [&] {
            if (hasFeatures(Kelm::ZuvFileRestoreFeature))
                menu->addAction(ProjectView::tr("Create Zuv Restore Job from '%1'").arg(text), this,
                                &ProjectViewPrivate::onCreateRestoreJobFromCurrentItem);
        };
        // The cases are the tree's item kinds: 2 is a project, 3 an entry and 4 a folder.
        // Read-only rows lose the actions that change the tree but keep those that only read, such
        // as restore and export.
        switch (model->itemKind(source)) {
        case 2:
            if (!readOnly) {
                menu->addAction(ProjectView::tr("Create sequence"), this, &ProjectViewPrivate::onAddUserSequence);
                menu->addAction(ProjectView::tr("Create folder"), this, &ProjectViewPrivate::onAddUserFolder);
                if (canPaste)
                    menu->addAction(ProjectView::tr("Paste sequence"), this,
                                    &ProjectViewPrivate::onPasteSequenceFromClipBoard);
            }
            addRestore();
            break;
        case 3:
            if (!readOnly)
                menu->addAction(ProjectView::tr("Delete '%1'").arg(text), this, &ProjectViewPrivate::onDeleteCurrentItem);
            addRestore();
            if (entry.hasValidSequence())
                menu->addAction(ProjectView::tr("Copy Sequence '%1'").arg(text), this,
                                &ProjectViewPrivate::onCopySequenceFromCurrentItem);
            menu->addAction(ProjectView::tr("Metadata Export..."), this, &ProjectViewPrivate::onExport);
            if (entry.isPlayable()) {
                menu->addAction(ProjectView::tr("Explore to..."), this, &ProjectViewPrivate::onExploreToClip);
                menu->addAction(ProjectView::tr("Open..."), this, &ProjectViewPrivate::onOpenClip);
            }
            if (hasFeatures(Kelm::DownloadFeature))
                menu->addAction(ProjectView::tr("Download Proxies..."), this, &ProjectViewPrivate::onDownloadProxy);
            {
                const QStringList templates = automationTemplates(automationItems({ entry }));
                if (!templates.isEmpty()) {
                    // The action's text is the template's name, and onActivateAutomationTemplate
                    // reads it back from there. Changing the shown text would change which
                    // template is triggered.
                    QMenu *automation = menu->addMenu(ProjectView::tr("Automation..."));
                    for (const QString &name : templates)
                        automation->addAction(name, this, &ProjectViewPrivate::onActivateAutomationTemplate);
                }
            }
            break;
        case 4:
            if (!readOnly) {
                menu->addAction(ProjectView::tr("Create folder"), this, &ProjectViewPrivate::onAddUserFolder);
                // Only a folder without children can be deleted from its own menu. One with
                // contents goes through a selection that includes all its rows.
                if (!model->hasChildren(source))
                    menu->addAction(ProjectView::tr("Delete folder"), this, &ProjectViewPrivate::onRemoveUserFolder);
                menu->addAction(ProjectView::tr("Create sequence"), this, &ProjectViewPrivate::onAddUserSequence);
                if (canPaste)
                    menu->addAction(ProjectView::tr("Paste Sequence"), this,
                                    &ProjectViewPrivate::onPasteSequenceFromClipBoard);
            }
            addRestore();
            break;
        default:
            break;
        }
    } else {
        // The count names what a delete removes, not every selected row.
        const Deletion plan = deletion();
        const int deletable = plan.entries.size() + plan.folders.size();
        if (deletable > 0) {
            //: %n is the number of items to delete (1 or more)
            menu->addAction(ProjectView::tr("Delete %n Item(s)", nullptr, deletable), this,
                            &ProjectViewPrivate::onDeleteSelectedItems);
            if (hasFeatures(Kelm::DownloadFeature))
                menu->addAction(ProjectView::tr("Download Proxies..."), this, &ProjectViewPrivate::onDownloadProxy);
        }
    }
    return !menu->actions().isEmpty();
}

// The point arrives in viewport coordinates, as is usual for scroll areas, so it is the viewport
// and not the view that maps it to the screen.
void ProjectView::ProjectViewPrivate::onCustomContextMenuRequested(const QPoint &pt)
{
    QMenu menu;
    if (buildContextMenu(&menu))
        menu.exec(view->viewport()->mapToGlobal(pt));
}

void ProjectView::ProjectViewPrivate::onGenerateSequenceAAF()
{
    generateSequenceAAF(false);
}

void ProjectView::ProjectViewPrivate::onGenerateMulticamSequenceAAF()
{
    generateSequenceAAF(true);
}

// The service makes the file where its clients find it; the window only hears
// whether it was asked in vain.
void ProjectView::ProjectViewPrivate::generateSequenceAAF(bool multicam)
{
    const QModelIndex current = currentSourceIndex();
    const AssetEntry entry = current.isValid() ? model->assetEntry(current) : AssetEntry();
    if (!entry.hasValidSequence())
        return;
    // Only the id goes to the worker, so the live sequence object is not used off the window's
    // thread.
    const int id = entry.sequence()->id();
    Util::runOffThread<bool>(
        this,
        [id, multicam] {
            Metadata::JSONClient *client = KelmAPI::client();
            return multicam ? client->createMulticamSequenceAAF(id) : client->createSequenceAAF(id);
        },
        [id, multicam](const bool &made) {
            if (!made)
                qWarning().noquote() << "ProjectView: the metadata service did not make the"
                                     << (multicam ? "multicam AAF" : "AAF") << "of sequence" << id;
        });
}

ProjectView::ProjectView(QWidget *parent) : QTreeView(parent), d(new ProjectViewPrivate(this))
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    // This policy is what makes the widget emit customContextMenuRequested, on which the menu
    // depends.
    setContextMenuPolicy(Qt::CustomContextMenu);
    // Editing starts with the edit key or a click on a row that is already selected. Double click
    // is not among the triggers, so it does not open the name editor when it is used to activate a
    // row.
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    setHeaderHidden(true);
    connect(this, &QTreeView::activated, d, &ProjectViewPrivate::onItemActivated);
    // Expanding a folder whose contents could not be read asks for them again.
    connect(this, &QTreeView::expanded, d, [this](const QModelIndex &shown) {
        if (d->model && d->proxy)
            d->model->readAgain(d->proxy->mapToSource(shown));
    });
    connect(this, &QWidget::customContextMenuRequested, d, &ProjectViewPrivate::onCustomContextMenuRequested);
}

ProjectView::~ProjectView() = default;

// Replaces the model and proxy as a whole. Indexes taken from the old pair are of no use
// afterwards, and a filter has to be set again because it lived in the old proxy.
void ProjectView::setProjects(const QList<Kelm::ProjectData> &projects)
{
    // The view lets go of the proxy first, and the proxy is deleted before the model it reads
    // from. In another order something would still refer to a deleted model.
    setModel(nullptr);
    delete d->proxy;
    delete d->model;
    d->model = new ProjectModel(projects, d);
    // A sequence still waiting to be found belonged to the old projects, so the search ends with
    // them.
    d->pendingSequence = -1;
    connect(d->model, &ProjectModel::levelRead, d, &ProjectViewPrivate::selectPendingSequence);
    // A folder whose contents could not be read closes again, so that its arrow
    // shows: opening it asks again.
    connect(d->model, &ProjectModel::levelRead, this, [this](const QModelIndex &parent, bool ok) {
        if (!ok && d->proxy)
            collapse(d->proxy->mapFromSource(parent));
    });
    d->proxy = new ProjectSortModel(d);
    d->proxy->setSourceModel(d->model);
    // Keeps the rows sorted and filtered when the data changes, for example after a rename, and
    // not only at the sort call below.
    d->proxy->setDynamicSortFilter(true);
    d->proxy->setSortLocaleAware(true);
    d->proxy->sort(0, Qt::AscendingOrder);
    setModel(d->proxy);
    // The names take the width; the small columns (rating, padlock, holder) fit their contents.
    header()->setStretchLastSection(false);
    // Applies to all sections, so the exception for column 0 has to come after it. Both follow
    // setModel, because the header has no section 0 until a model with columns is set.
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    header()->setSectionResizeMode(0, QHeaderView::Stretch);
}

// Shows the contents of one project, with the project itself as the invisible root. An invalid
// project empties the view.
void ProjectView::setProject(const Kelm::ProjectData &project)
{
    if (!project.isValid()) {
        setProjects({});
        return;
    }
    setProjects({ project });
    const QModelIndex index = d->model->indexOfProject(project);
    // Starts reading the project's level at once, as the project becomes the root and has no arrow
    // of its own for the user to open.
    d->model->fetchIfNeeded(index);
    const QModelIndex shown = d->proxy->mapFromSource(index);
    if (shown.isValid()) {
        setRootIndex(shown);
        expand(shown);
    }
}

void ProjectView::setFilter(const QString &text, bool sequences, bool clips, bool media)
{
    if (d->proxy)
        d->proxy->setFilter(text, sequences, clips, media);
}

// Selects the row of the entry's sequence, even when its level has not been read yet. The id is
// remembered and tried at once, then again after each levelRead signal. A second call before the
// first is found replaces it.
void ProjectView::openEntry(const AssetEntry &entry)
{
    if (!d->model || !entry.hasValidSequence())
        return;
    d->pendingSequence = entry.sequence()->id();
    d->selectPendingSequence();
}

void ProjectView::ProjectViewPrivate::selectPendingSequence()
{
    if (pendingSequence < 0 || !model)
        return;
    // Searches the levels read so far and starts reading the next ones down; each
    // level that arrives searches again, until the row is found or all is read.
    const QModelIndex found = model->indexOfSequence(pendingSequence);
    if (!found.isValid()) {
        // Not found yet is final only when no level is still being read. Otherwise the id stays
        // pending and the next level that arrives repeats the search.
        if (!model->isReadingLevels())
            pendingSequence = -1;
        return;
    }
    // Cleared before selecting, so that levels arriving later do not pull the selection back to
    // this row.
    pendingSequence = -1;
    const QModelIndex shown = proxy->mapFromSource(found);
    if (!shown.isValid())
        return;
    view->selectionModel()->clearSelection();
    // The whole row is selected, because selectedRows, on which the actions rely, reports only
    // rows with all columns selected.
    view->selectionModel()->setCurrentIndex(shown, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void ProjectView::updateProject(const Kelm::ProjectData &project)
{
    if (d->model)
        d->model->updateProject(project);
}

// Flattens the marks of a folder tree into one list, sub-folders first. A sequence mark becomes
// one entry for each of its cuts, and a clip mark becomes one entry with its own range and no
// name. A folder with one clip mark and a sub-folder holding a three-cut sequence gives four
// entries, the clip last.
Zuv::ZuvRestoreEntryList ProjectView::ProjectViewPrivate::restoreEntries(const ClipMarkFolder &tree)
{
    Zuv::ZuvRestoreEntryList entries;
    for (const ClipMarkFolder &folder : tree.folders)
        entries.append(restoreEntries(folder));
    for (const ClipMarkInOut &mark : tree.marks) {
        if (mark.sequence) {
            for (const Kelm::SequenceEntry &entry : mark.sequence->entries())
                entries.append({ entry.clip(), entry.inTimecode(), entry.outTimecode(), entry.name() });
        } else if (mark.clip) {
            entries.append({ mark.clip, mark.in, mark.out, QString() });
        }
    }
    return entries;
}

// Gives one item per entry, in the same order. Ids of asset kinds that an entry does not have keep
// the item's default value.
QList<AutomationItem> ProjectView::ProjectViewPrivate::automationItems(const QList<AssetEntry> &entries)
{
    QList<AutomationItem> items;
    for (const AssetEntry &entry : entries) {
        AutomationItem item;
        item.logEntryId = entry.logEntryId();
        if (entry.hasValidClip())
            item.clipId = entry.clip()->id();
        if (entry.hasValidImage())
            item.imageId = entry.image()->id();
        if (entry.hasValidFile())
            item.fileId = entry.file()->id();
        if (entry.hasValidSequence())
            item.sequenceId = entry.sequence()->id();
        items.append(item);
    }
    return items;
}

void ProjectView::ProjectViewPrivate::onCreateRestoreJobFromCurrentItem()
{
    qDebug() << "onCreateRestoreJobFromCurrentItem";
    if (!model || !proxy)
        return;
    QModelIndex item;
    QString name;
    // With nothing selected the job covers the only project, and its name comes from the mark tree
    // further down. With no project or several there is no clear target, so nothing happens.
    if (!view->selectionModel() || view->selectionModel()->selectedRows(0).isEmpty()) {
        const QList<Kelm::ProjectData> projects = model->projects();
        if (projects.size() != 1)
            return;
        item = model->indexOfProject(projects.first());
    } else {
        item = proxy->mapToSource(view->currentIndex());
        name = view->currentIndex().data().toString();
    }
    if (!item.isValid())
        return;
    const ClipMarkFolder tree = model->clipMarkTree(item);
    if (name.isEmpty())
        name = tree.name;
    const Zuv::ZuvRestoreEntryList entries = restoreEntries(tree);
    if (!entries.isEmpty())
        emit view->createRestoreJob(name, entries);
}

void ProjectView::ProjectViewPrivate::onDownloadProxy()
{
    qDebug() << "Download Proxy";
    QList<AssetEntry> entries;
    // Selected folders and sequences are resolved to the clips they use. The list follows the
    // marked ranges, so a clip with two ranges in the selection appears twice.
    for (const QModelIndex &index : selectedSourceIndexes()) {
        for (const Zuv::ZuvRestoreEntry &entry : restoreEntries(model->clipMarkTree(index))) {
            if (entry.clip)
                entries.append(AssetEntry(entry.clip));
        }
    }
    if (!entries.isEmpty())
        downloadProxies(entries);
}

void ProjectView::ProjectViewPrivate::onExport()
{
    qDebug() << "Export";
    const QModelIndex current = currentSourceIndex();
    if (!current.isValid())
        return;
    const AssetEntry entry = model->assetEntry(current);
    ProjectHandOvers::ExportRecords records;
    // The clip is tested first because it takes a different path: its export opens later, after
    // the log entries were read. Images and files export straight away.
    if (entry.hasValidClip()) {
        records.clips.append(entry.clip()->clipData());
        exportWithLogEntries(records);
        return;
    }
    if (entry.hasValidImage())
        records.images.append(entry.image()->record());
    else if (entry.hasValidFile())
        records.files.append(entry.file()->locationData());
    ProjectHandOvers::runMetadataExport(records);
}

// A clip goes with the log entries of its capture, read off the window's thread;
// the export opens once they are in. One that could not be read leaves nothing
// exported: a clip without them would pass a failed read off as a clip that has none.
void ProjectView::ProjectViewPrivate::exportWithLogEntries(const ProjectHandOvers::ExportRecords &records)
{
    // Carries the outcome along with the list, because an empty list alone could mean either a
    // capture without log entries or a failed read.
    struct LogEntriesRead
    {
        QList<Kelm::LogEntryData> entries;
        bool ok = true;
    };
    // The caller must pass at least one clip; the capture of the first decides which log entries
    // are read.
    const int capture = records.clips.first().capture().captureID();
    Util::runOffThread<LogEntriesRead>(
        this,
        [capture] {
            LogEntriesRead read;
            read.entries = KelmAPI::getLogEntriesForCapture(capture);
            // Asked directly after the request and in the same job, so that the answer belongs to
            // this read.
            read.ok = !Util::JSONClient::hasError();
            return read;
        },
        [this, records, capture](const LogEntriesRead &read) {
            if (!read.ok) {
                qWarning() << "ProjectView: the log entries of capture" << capture
                           << "could not be read from the metadata service; nothing was exported";
                auto *box = new QMessageBox(QMessageBox::Warning, ProjectView::tr("Metadata Export"),
                                            ProjectView::tr("The log entries of the clip could not be read from the "
                                                            "metadata service; nothing was exported."),
                                            QMessageBox::Ok, view);
                box->setAttribute(Qt::WA_DeleteOnClose);
                // Opens the box without waiting for it, so this callback returns at once. The box
                // deletes itself when it is closed.
                box->open();
                return;
            }
            // The captured records are constant inside the lambda, so the log entries are added to
            // a copy.
            ProjectHandOvers::ExportRecords withEntries = records;
            withEntries.clipLogEntries.append(read.entries);
            ProjectHandOvers::runMetadataExport(withEntries);
        });
}

void ProjectView::ProjectViewPrivate::onActivateAutomationTemplate()
{
    qDebug() << "AutomationTemplateActivated" << sender();
    // The template is known only through the action that sent the signal, so this slot does
    // nothing when it is called directly.
    auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return;
    const QString name = action->text();
    qDebug() << "AutomationTemplateActivated" << name;
    if (name.isEmpty())
        return;
    // The menu looked up the templates for one entry, while the trigger sends the rows selected
    // now.
    const QList<AssetEntry> entries = selectedEntries();
    if (!entries.isEmpty() && !triggerAutomation(name, automationItems(entries)))
        qWarning() << "failed to trigger template";
}

void ProjectView::ProjectViewPrivate::onExploreToClip()
{
    const QModelIndex current = currentSourceIndex();
    if (current.isValid())
        showInExplorer(model->assetEntry(current));
}

// Hands the current row's entry to the function member set in the constructor. The menu offers
// this only for playable entries.
void ProjectView::ProjectViewPrivate::onOpenClip()
{
    const QModelIndex current = currentSourceIndex();
    if (current.isValid())
        openWithDefaultApplication(model->assetEntry(current));
}
