#pragma once

#include "projects/projectbrowser.h"

#include "data/projectdata.h"

#include <functional>

class ProjectView;
class QComboBox;
class QLineEdit;
class QToolButton;

namespace Util {
class SerialWork;
}

class ProjectBrowser::ProjectBrowserPrivate : public QObject
{
    Q_OBJECT

public:
    explicit ProjectBrowserPrivate(ProjectBrowser *browser);

    static constexpr int AllId = -1;
    static constexpr int EmptyId = -2;
    //! The item shown while the first list is read.
    static constexpr int LoadingId = -3;

    int currentId() const;
    //! Asks the service for the user's projects on the worker; the combo box is
    //! filled from them when they come, and \a then runs after that.
    void fillProjectCombo(std::function<void()> then = {});
    void applyProjects(QList<Kelm::ProjectData> list);
    //! Runs \a step once the answers asked for before it have been applied; at
    //! once when none is outstanding.
    void afterPending(std::function<void()> step);
    //! Asks the service for the user's projects on the worker; \a apply gets them.
    void fetchProjects(std::function<void(const QList<Kelm::ProjectData> &)> apply);
    void onItemsCounted(const Kelm::ProjectData &project, int count);
    void deleteProject(const Kelm::ProjectData &project);
    void endRemoval();
    void reloadProjects(bool force);
    void selectProjectIndex(int index);
    void updateButtons();
    void connectCombo(bool on);
    //! The project \a id as the last listing gave it; an empty record when the
    //! listing did not hold it.
    Kelm::ProjectData listed(int id) const;

    ProjectBrowser *q;
    QComboBox *combo;
    QToolButton *addButton;
    QToolButton *projectButton;
    ProjectView *view;
    QLineEdit *filter;
    QToolButton *sequences;
    QToolButton *clips;
    QToolButton *media;
    bool initialised = false;
    //! The service and the database are asked on a worker, one request after the
    //! other, and their answers applied here in the order asked.
    Util::SerialWork *work;
    //! The number of the latest choice of a project: the answer to an earlier
    //! one, which the user has moved away from, is not shown.
    quint64 choice = 0;
    //! A removal is under way: its answers have not all come.
    bool removing = false;
    //! The user's projects as last read: the rights and the details are taken
    //! from here, never asked of the service on the window's thread one by one.
    QList<Kelm::ProjectData> projects;

public slots:
    void init();
    void onShowProjectDetails();
    void onFilterChanged();
    void onAddProject();
    void setProject(const QString &projectName, bool firstTime, bool allowRestricted);
    void openEntry(const AssetEntry &entry);
    void onRemoveProject();
    void onProjectComboIndexChanged(int index);
};
