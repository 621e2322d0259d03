#include "projects/projectbrowser.h"
#include "projects/projectbrowser_p.h"

#include "clients/json/kelmapi.h"
#include "data/userdata.h"
#include "database/smallqueries.h"
#include "projects/projectdetailsdialog.h"
#include "projects/projectview.h"
#include "session/adminserver.h"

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

bool isAdministrator()
{
    const Admin::Server *admin = Admin::Server::instance();
    return admin && admin->isAdministrator();
}

bool mayCreateProjects()
{
    const Admin::Server *admin = Admin::Server::instance();
    return admin && (admin->isAdministrator() || admin->hasFeatures(Kelm::CreateProjectsFeature));
}

QList<Kelm::ProjectData> userProjects()
{
    return KelmAPI::getProjects(Kelm::UserData::current().username());
}

QToolButton *optionButton(const QString &text, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(text);
    button->setCheckable(true);
    button->setChecked(true);
    return button;
}

} // namespace

ProjectBrowser::ProjectBrowserPrivate::ProjectBrowserPrivate(ProjectBrowser *browser) : QObject(browser), q(browser)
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
    connect(view, &ProjectView::entryChosen, q, &ProjectBrowser::entryChosen);
    connect(view, &ProjectView::createRestoreJob, q, &ProjectBrowser::createRestoreJob);
    connectCombo(true);
}

void ProjectBrowser::ProjectBrowserPrivate::connectCombo(bool on)
{
    if (on)
        connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                &ProjectBrowserPrivate::onProjectComboIndexChanged, Qt::UniqueConnection);
    else
        disconnect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                   &ProjectBrowserPrivate::onProjectComboIndexChanged);
}

int ProjectBrowser::ProjectBrowserPrivate::currentId() const
{
    const QVariant id = combo->currentData(Qt::UserRole);
    return id.isValid() ? id.toInt() : EmptyId;
}

void ProjectBrowser::ProjectBrowserPrivate::fillProjectCombo()
{
    connectCombo(false);
    const int remembered = currentId();
    combo->clear();
    projects = userProjects();
    std::sort(projects.begin(), projects.end(), [](const Kelm::ProjectData &a, const Kelm::ProjectData &b) {
        return QString::localeAwareCompare(a.name(), b.name()) < 0;
    });
    for (const Kelm::ProjectData &project : qAsConst(projects))
        combo->addItem(project.name(), project.projectID());
    if (projects.isEmpty())
        combo->addItem(ProjectBrowser::tr("Click '+' to add:"), EmptyId);
    else
        combo->addItem(ProjectBrowser::tr("All"), AllId);
    const int found = combo->findData(remembered, Qt::UserRole, Qt::MatchExactly);
    if (found >= 0)
        combo->setCurrentIndex(found);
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
    const int before = currentId();
    fillProjectCombo();
    if (!force && currentId() == before)
        return;
    onProjectComboIndexChanged(combo->currentIndex());
}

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
    if (id < 0) {
        qDebug() << "no selected project";
        projectButton->setEnabled(false);
        return;
    }
    projectButton->setEnabled(isAdministrator() || listed(id).ownerName() == Kelm::UserData::current().username());
}

void ProjectBrowser::ProjectBrowserPrivate::onProjectComboIndexChanged(int)
{
    projects = userProjects();
    updateButtons();
    const QString text = combo->currentText();
    const int id = currentId();
    if (id == AllId) {
        view->setProjects(projects);
    } else if (id == EmptyId) {
        view->setProject(Kelm::ProjectData());
    } else {
        for (const Kelm::ProjectData &project : projects) {
            if (project.projectID() == id)
                view->setProject(project);
        }
    }
    onFilterChanged();
    emit q->projectChosen(text);
}

void ProjectBrowser::ProjectBrowserPrivate::init()
{
    if (initialised)
        return;
    fillProjectCombo();
    updateButtons();
    initialised = true;
    onProjectComboIndexChanged(combo->currentIndex());
}

void ProjectBrowser::ProjectBrowserPrivate::onFilterChanged()
{
    view->setFilter(filter->text(), sequences->isChecked(), clips->isChecked(), media->isChecked());
}

void ProjectBrowser::ProjectBrowserPrivate::setProject(const QString &projectName, bool firstTime, bool allowRestricted)
{
    qDebug() << "setProject" << projectName;
    if (!initialised) {
        fillProjectCombo();
        initialised = true;
    }
    if (!allowRestricted) {
        for (int id : { AllId, EmptyId }) {
            const int index = combo->findData(id);
            if (index >= 0 && combo->itemText(index) == projectName)
                return;
        }
    }
    const int index = combo->findText(projectName, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index == combo->currentIndex() && !firstTime)
        return;
    selectProjectIndex(index);
}

void ProjectBrowser::ProjectBrowserPrivate::openEntry(const AssetEntry &entry)
{
    if (!entry.isValid() || !entry.hasValidSequence())
        return;
    const int projectId = entry.projectId();
    if (projectId > 0) {
        if (!initialised) {
            fillProjectCombo();
            initialised = true;
        }
        const int index = combo->findData(projectId);
        if (index != combo->currentIndex())
            selectProjectIndex(index);
    }
    view->openEntry(entry);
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
    reloadProjects(false);
    if (combo->findData(project.projectID()) >= 0)
        view->updateProject(listed(project.projectID()));
}

void ProjectBrowser::ProjectBrowserPrivate::onAddProject()
{
    ProjectDetailsDialog dialog(q);
    dialog.setProject(Kelm::ProjectData());
    if (dialog.exec() != QDialog::Accepted || !dialog.project().isValid())
        return;
    fillProjectCombo();
    const int index = combo->findData(dialog.project().projectID());
    if (index != combo->currentIndex())
        selectProjectIndex(index);
}

void ProjectBrowser::ProjectBrowserPrivate::onRemoveProject()
{
    qDebug() << "removeProject";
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
    // A failed count counts as "has items": nothing is removed on a guess.
    if (SQL::Bins::projectItemCount(id) != 0) {
        if (!isAdministrator()) {
            QMessageBox::warning(nullptr, ProjectBrowser::tr("Remove Project"),
                                 ProjectBrowser::tr("Can't remove Project - there are still items in it."));
            return;
        }
        QMessageBox box(QMessageBox::Question, ProjectBrowser::tr("Remove Project"),
                        ProjectBrowser::tr("Project '%1' contains items.\nAre you sure you want to remove it?").arg(name),
                        QMessageBox::Yes | QMessageBox::Cancel);
        box.setInformativeText(ProjectBrowser::tr("Removing a project will remove any sequences that are part of it."));
        box.button(QMessageBox::Yes)->setText(ProjectBrowser::tr("Remove Project"));
        if (box.exec() != QMessageBox::Yes)
            return;
        if (!KelmAPI::deleteProjectContents(project)) {
            qWarning() << "failed to delete project contents";
            return;
        }
    }
    if (!KelmAPI::deleteProject(project, false)) {
        qWarning() << "failed to remove project";
        return;
    }
    fillProjectCombo();
    selectProjectIndex(qMax(combo->count() - 2, 0));
}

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

void ProjectBrowser::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    d->init();
}
