/*
 * Fills a combo box with the user's projects, has the view show the chosen one or the whole list,
 * and runs the adding, editing and removing of projects. Requests go through one serial worker,
 * and their callbacks update the list, the buttons and the view, so steps that need a fresh list
 * are queued behind the request for it. The combo box's signal is cut off while code changes its
 * items or index; that code then calls onProjectComboIndexChanged itself where the view must
 * follow. Negative item ids stand for entries that are not projects.
 */
#include "projects/projectbrowser.h"
#include "projects/projectbrowser_p.h"

#include "clients/json/kelmapi.h"
#include "data/userdata.h"
#include "database/smallqueries.h"
#include "projects/projectdetailsdialog.h"
#include "projects/projectview.h"
#include "session/adminserver.h"
#include "util/serialwork.h"

#include <QComboBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Without an admin server instance nobody counts as an administrator, so the rights that depend on
// it are withheld.
bool isAdministrator()
{
    const Admin::Server *admin = Admin::Server::instance();
    return admin && admin->isAdministrator();
}

// The create feature alone is enough here; removing and editing go by isAdministrator() or
// ownership in updateButtons().
bool mayCreateProjects()
{
    const Admin::Server *admin = Admin::Server::instance();
    return admin && (admin->isAdministrator() || admin->hasFeatures(Kelm::CreateProjectsFeature));
}

// The button starts checked, so the first filter handed to the view has its kind of entry switched
// on.
QToolButton *optionButton(const QString &text, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(text);
    button->setCheckable(true);
    button->setChecked(true);
    return button;
}

} // namespace

ProjectBrowser::ProjectBrowserPrivate::ProjectBrowserPrivate(ProjectBrowser *browser)
    : QObject(browser), q(browser), work(new Util::SerialWork(this))
{
    auto *layout = new QVBoxLayout(q);
    auto *top = new QHBoxLayout;
    combo = new QComboBox(q);
    combo->setObjectName(QStringLiteral("projectCombo"));
    combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    addButton = new QToolButton(q);
    addButton->setText(QStringLiteral("+"));
    addButton->setToolTip(ProjectBrowser::tr("Add a project"));
    projectButton = new QToolButton(q);
    projectButton->setText(QStringLiteral("…"));
    projectButton->setToolTip(ProjectBrowser::tr("The chosen project"));
    projectButton->setPopupMode(QToolButton::InstantPopup);
    // Stays off until updateButtons() finds a real project chosen that this user may change.
    projectButton->setEnabled(false);
    auto *menu = new QMenu(projectButton);
    menu->addAction(ProjectBrowser::tr("Details..."), this, &ProjectBrowserPrivate::onShowProjectDetails);
    menu->addAction(ProjectBrowser::tr("Remove Project"), this, &ProjectBrowserPrivate::onRemoveProject);
    projectButton->setMenu(menu);
    top->addWidget(combo);
    top->addWidget(addButton);
    top->addWidget(projectButton);
    layout->addLayout(top);
    auto *filterRow = new QHBoxLayout;
    filter = new QLineEdit(q);
    filter->setPlaceholderText(ProjectBrowser::tr("Filter"));
    filter->setClearButtonEnabled(true);
    sequences = optionButton(ProjectBrowser::tr("Sequences"), q);
    clips = optionButton(ProjectBrowser::tr("Clips"), q);
    media = optionButton(ProjectBrowser::tr("Media"), q);
    filterRow->addWidget(filter);
    filterRow->addWidget(sequences);
    filterRow->addWidget(clips);
    filterRow->addWidget(media);
    layout->addLayout(filterRow);
    view = new ProjectView(q);
    layout->addWidget(view);

    connect(addButton, &QToolButton::clicked, this, &ProjectBrowserPrivate::onAddProject);
    connect(filter, &QLineEdit::textChanged, this, &ProjectBrowserPrivate::onFilterChanged);
    for (QToolButton *option : { sequences, clips, media })
        connect(option, &QToolButton::toggled, this, &ProjectBrowserPrivate::onFilterChanged);
    // The view's signals are passed straight on as the browser's own, so users of the widget need
    // not know the view.
    connect(view, &ProjectView::entryChosen, q, &ProjectBrowser::entryChosen);
    connect(view, &ProjectView::createRestoreJob, q, &ProjectBrowser::createRestoreJob);
    connectCombo(true);
}

// Only the link to onProjectComboIndexChanged is cut or restored; other listeners of the combo box
// still hear it. Qt::UniqueConnection keeps a repeated connectCombo(true) from making the slot,
// and its request, run twice for one change.
void ProjectBrowser::ProjectBrowserPrivate::connectCombo(bool on)
{
    if (on)
        connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                &ProjectBrowserPrivate::onProjectComboIndexChanged, Qt::UniqueConnection);
    else
        disconnect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                   &ProjectBrowserPrivate::onProjectComboIndexChanged);
}

// An empty combo box has no current data and is reported as EmptyId, so callers never mistake it
// for a project.
int ProjectBrowser::ProjectBrowserPrivate::currentId() const
{
    const QVariant id = combo->currentData(Qt::UserRole);
    return id.isValid() ? id.toInt() : EmptyId;
}

void ProjectBrowser::ProjectBrowserPrivate::fetchProjects(std::function<void(const QList<Kelm::ProjectData> &)> apply)
{
    // Read here, on the calling thread, and captured by value, so the worker's function touches no
    // state of the browser.
    const QString user = Kelm::UserData::current().username();
    work->add<QList<Kelm::ProjectData>>([user] { return KelmAPI::getProjects(user); }, std::move(apply));
}

void ProjectBrowser::ProjectBrowserPrivate::afterPending(std::function<void()> step)
{
    // With answers outstanding the step is queued behind them; otherwise it runs before this call
    // returns. Callers must cope with both, so their steps capture what they need by value.
    if (work->isBusy())
        work->addResult(std::move(step));
    else
        step();
}

void ProjectBrowser::ProjectBrowserPrivate::fillProjectCombo(std::function<void()> then)
{
    if (combo->count() == 0) {
        // Until the first list comes, the combo box says so and offers nothing.
        connectCombo(false);
        // LoadingId is negative, so updateButtons() treats this entry as no project and keeps the
        // project button off.
        combo->addItem(ProjectBrowser::tr("Reading the projects..."), LoadingId);
        combo->setEnabled(false);
        connectCombo(true);
        // The signal was cut off while the entry was added, so the buttons are brought up to date
        // by hand.
        updateButtons();
    }
    // The list goes into the combo box first, so the follow-up step can look up ids and names of
    // the new list.
    fetchProjects([this, then = std::move(then)](const QList<Kelm::ProjectData> &list) {
        applyProjects(list);
        if (then)
            then();
    });
}

// Rebuilds the combo box from a new list and keeps the choice where it can. It does not tell the
// view: the caller decides whether the choice has to be shown again.
void ProjectBrowser::ProjectBrowserPrivate::applyProjects(QList<Kelm::ProjectData> list)
{
    // Clearing and adding items moves the current index; still connected, each move would start
    // another request for the projects.
    connectCombo(false);
    // Must be read before clear(), which drops the current item and its id.
    const int remembered = currentId();
    combo->clear();
    projects = std::move(list);
    std::sort(projects.begin(), projects.end(), [](const Kelm::ProjectData &a, const Kelm::ProjectData &b) {
        return QString::localeAwareCompare(a.name(), b.name()) < 0;
    });
    for (const Kelm::ProjectData &project : qAsConst(projects))
        combo->addItem(project.name(), project.projectID());
    // One special entry ends the list: projects "B" and "A" give "A", "B", "All", while an empty
    // list gives just the hint to add one. deleteProject() counts on that last place.
    if (projects.isEmpty())
        combo->addItem(ProjectBrowser::tr("Click '+' to add:"), EmptyId);
    else
        combo->addItem(ProjectBrowser::tr("All"), AllId);
    // The choice is found again by id, so a renamed or moved project stays chosen. If the id is
    // gone, as LoadingId is after the first list, the combo box stays on its first entry.
    const int found = combo->findData(remembered, Qt::UserRole, Qt::MatchExactly);
    if (found >= 0)
        combo->setCurrentIndex(found);
    combo->setEnabled(true);
    connectCombo(true);
}

Kelm::ProjectData ProjectBrowser::ProjectBrowserPrivate::listed(int id) const
{
    for (const Kelm::ProjectData &project : projects) {
        if (project.projectID() == id)
            return project;
    }
    return Kelm::ProjectData();
}

void ProjectBrowser::ProjectBrowserPrivate::reloadProjects(bool force)
{
    // Taken before the request, because the refill may change the choice when the old project is
    // no longer listed.
    const int before = currentId();
    fillProjectCombo([this, before, force] {
        // Same project as before: the view keeps its tree unless the caller forces a reload.
        if (!force && currentId() == before)
            return;
        onProjectComboIndexChanged(combo->currentIndex());
    });
}

// Moves the choice with the signal cut off and then calls the slot itself, so the project is
// loaded exactly once, whether or not the index changed. An index of -1, from a failed lookup,
// keeps the present choice and loads it again.
void ProjectBrowser::ProjectBrowserPrivate::selectProjectIndex(int index)
{
    connectCombo(false);
    if (index != -1)
        combo->setCurrentIndex(index);
    connectCombo(true);
    onProjectComboIndexChanged(combo->currentIndex());
}

void ProjectBrowser::ProjectBrowserPrivate::updateButtons()
{
    addButton->setEnabled(mayCreateProjects());
    const int id = currentId();
    // Covers AllId, EmptyId and LoadingId alike: none of them has details to show or can be
    // removed.
    if (id < 0) {
        qDebug() << "no selected project";
        projectButton->setEnabled(false);
        return;
    }
    // A project is open to administrators and to its owner, and to neither while a removal is
    // under way.
    projectButton->setEnabled(!removing
                              && (isAdministrator()
                                  || listed(id).ownerName() == Kelm::UserData::current().username()));
}

void ProjectBrowser::ProjectBrowserPrivate::onProjectComboIndexChanged(int)
{
    updateButtons();
    // Text and id are captured now, since the combo box may show another choice by the time the
    // answer comes.
    const QString text = combo->currentText();
    const int id = currentId();
    const quint64 asked = ++choice;
    fetchProjects([this, asked, text, id](const QList<Kelm::ProjectData> &list) {
        // Even an overtaken answer renews the list, but it is not shown. Choosing one project and
        // then another gives the numbers 1 and 2; when the first answer comes, 1 differs from 2
        // and it stops there.
        projects = list;
        if (asked != choice)
            return;
        // Run a second time because the fresh list may name another owner, and the rights follow
        // from that.
        updateButtons();
        if (id == AllId) {
            view->setProjects(projects);
        } else if (id == EmptyId) {
            view->setProject(Kelm::ProjectData());
        } else {
            for (const Kelm::ProjectData &project : qAsConst(projects)) {
                if (project.projectID() == id)
                    view->setProject(project);
            }
        }
        onFilterChanged();
        emit q->projectChosen(text);
    });
}

void ProjectBrowser::ProjectBrowserPrivate::init()
{
    // Called at every show, but only the first call reads the list. setProject() and openEntry()
    // set the same flag, so a browser filled before it is shown does not ask again here.
    if (initialised)
        return;
    initialised = true;
    fillProjectCombo([this] {
        updateButtons();
        // Filling the combo box sends no signal to the slot, so the first choice is passed on to
        // the view here.
        onProjectComboIndexChanged(combo->currentIndex());
    });
}

void ProjectBrowser::ProjectBrowserPrivate::onFilterChanged()
{
    view->setFilter(filter->text(), sequences->isChecked(), clips->isChecked(), media->isChecked());
}

void ProjectBrowser::ProjectBrowserPrivate::setProject(const QString &projectName, bool firstTime, bool allowRestricted)
{
    qDebug() << "setProject" << projectName;
    if (!initialised) {
        initialised = true;
        fillProjectCombo();
    }
    // The name can only be looked up once the list is in the combo box, so the choice waits for
    // the outstanding answers.
    afterPending([this, projectName, firstTime, allowRestricted] {
        // Without allowRestricted, a name equal to the label of a special entry, such as "All", is
        // ignored and the choice stays as it is.
        if (!allowRestricted) {
            for (int id : { AllId, EmptyId }) {
                const int index = combo->findData(id);
                if (index >= 0 && combo->itemText(index) == projectName)
                    return;
            }
        }
        const int index = combo->findText(projectName, Qt::MatchExactly | Qt::MatchCaseSensitive);
        // An entry that is already current is not loaded again, unless firstTime asks for it.
        if (index == combo->currentIndex() && !firstTime)
            return;
        selectProjectIndex(index);
    });
}

void ProjectBrowser::ProjectBrowserPrivate::openEntry(const AssetEntry &entry)
{
    // An entry without a valid sequence changes nothing, not even the chosen project.
    if (!entry.isValid() || !entry.hasValidSequence())
        return;
    const int projectId = entry.projectId();
    if (projectId > 0 && !initialised) {
        initialised = true;
        fillProjectCombo();
    }
    afterPending([this, entry, projectId] {
        // An entry with no positive project id is opened without touching the choice.
        if (projectId > 0) {
            const int index = combo->findData(projectId);
            if (index != combo->currentIndex())
                selectProjectIndex(index);
        }
        view->openEntry(entry);
    });
}

void ProjectBrowser::ProjectBrowserPrivate::onShowProjectDetails()
{
    const int id = currentId();
    const Kelm::ProjectData project = id != AllId && id != EmptyId ? listed(id) : Kelm::ProjectData();
    if (!project.isValid())
        return;
    ProjectDetailsDialog dialog(q);
    dialog.setProject(project);
    if (dialog.exec() != QDialog::Accepted || !dialog.wasUpdated())
        return;
    // This queues a new listing, and the result added next runs behind it, so listed(id) gives the
    // project as saved. The id has not changed, so the view is not reloaded and has to be told
    // through updateProject().
    reloadProjects(false);
    work->addResult([this, id] {
        // The project may be missing from the new list; then there is nothing to update.
        if (combo->findData(id) >= 0)
            view->updateProject(listed(id));
    });
}

void ProjectBrowser::ProjectBrowserPrivate::onAddProject()
{
    ProjectDetailsDialog dialog(q);
    // An empty record makes the dialog create a project instead of changing one.
    dialog.setProject(Kelm::ProjectData());
    if (dialog.exec() != QDialog::Accepted || !dialog.project().isValid())
        return;
    const int id = dialog.project().projectID();
    // The new project gets its entry when the list is read again, so it can be chosen only in the
    // callback.
    fillProjectCombo([this, id] {
        const int index = combo->findData(id);
        if (index != combo->currentIndex())
            selectProjectIndex(index);
    });
}

void ProjectBrowser::ProjectBrowserPrivate::onRemoveProject()
{
    qDebug() << "removeProject";
    if (removing)
        return;
    const QString name = combo->currentText();
    const int id = currentId();
    if (id < 0) {
        qDebug() << "no selected project";
        return;
    }
    Kelm::ProjectData project;
    project.setName(name);
    project.setProjectID(id);
    qDebug() << "project to remove:" << name << id;
    // Set before the count is asked for, so the project button stays off until endRemoval(). Each
    // way out of the steps that follow has to call endRemoval().
    removing = true;
    updateButtons();
    // The count decides the next step: 0 removes the project without a question, anything else
    // goes through the checks in onItemsCounted().
    work->add<int>([id] { return SQL::Bins::projectItemCount(id); },
                   [this, project](int count) { onItemsCounted(project, count); });
}

void ProjectBrowser::ProjectBrowserPrivate::onItemsCounted(const Kelm::ProjectData &project, int count)
{
    // A failed count counts as "has items": nothing is removed on a guess.
    if (count == 0) {
        deleteProject(project);
        return;
    }
    if (!isAdministrator()) {
        QMessageBox::warning(nullptr, ProjectBrowser::tr("Remove Project"),
                             ProjectBrowser::tr("Can't remove Project - there are still items in it."));
        endRemoval();
        return;
    }
    QMessageBox box(QMessageBox::Question, ProjectBrowser::tr("Remove Project"),
                    ProjectBrowser::tr("Project '%1' contains items.\nAre you sure you want to remove it?")
                        .arg(project.name()),
                    QMessageBox::Yes | QMessageBox::Cancel);
    box.setInformativeText(ProjectBrowser::tr("Removing a project will remove any sequences that are part of it."));
    box.button(QMessageBox::Yes)->setText(ProjectBrowser::tr("Remove Project"));
    // The removal still counts as under way while the box is open, so a second one can't be
    // started from behind it.
    if (box.exec() != QMessageBox::Yes) {
        endRemoval();
        return;
    }
    // The contents go first and the project only after that succeeded; on failure the project
    // itself is kept.
    work->add<bool>([project] { return KelmAPI::deleteProjectContents(project); },
                    [this, project](bool deleted) {
                        if (!deleted) {
                            qWarning() << "failed to delete project contents";
                            endRemoval();
                            return;
                        }
                        deleteProject(project);
                    });
}

void ProjectBrowser::ProjectBrowserPrivate::deleteProject(const Kelm::ProjectData &project)
{
    work->add<bool>([project] { return KelmAPI::deleteProject(project, false); }, [this](bool deleted) {
        // Called before the result is looked at, so the button comes back after a failure too.
        endRemoval();
        if (!deleted) {
            qWarning() << "failed to remove project";
            return;
        }
        // The last entry is the special one, so count - 2 is the last project: with three projects
        // and "All" there are 4 entries, and index 2 is chosen. With no project left the hint is
        // the only entry, 1 - 2 gives -1, and qMax makes it 0.
        fillProjectCombo([this] { selectProjectIndex(qMax(combo->count() - 2, 0)); });
    });
}

void ProjectBrowser::ProjectBrowserPrivate::endRemoval()
{
    removing = false;
    updateButtons();
}

// The private object is a QObject child of the widget and is deleted with it, so the destructor
// has nothing to do.
ProjectBrowser::ProjectBrowser(QWidget *parent) : QFrame(parent), d(new ProjectBrowserPrivate(this)) {}

ProjectBrowser::~ProjectBrowser() = default;

void ProjectBrowser::setProject(const QString &project, bool firstTime, bool allowRestrictedName)
{
    d->setProject(project, firstTime, allowRestrictedName);
}

void ProjectBrowser::setProject(const QString &project, bool firstTime)
{
    d->setProject(project, firstTime, false);
}

void ProjectBrowser::setProject(const QString &project)
{
    d->setProject(project, false, false);
}

void ProjectBrowser::openEntryInProject(const AssetEntry &entry)
{
    d->openEntry(entry);
}

// The first listing is put off until the panel is shown, so a browser that is never opened or used
// asks the service for nothing.
void ProjectBrowser::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    d->init();
}
