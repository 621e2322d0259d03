#pragma once

#include "projects/projectbrowser.h"

#include "data/projectdata.h"

class ProjectView;
class QComboBox;
class QLineEdit;
class QToolButton;

class ProjectBrowser::ProjectBrowserPrivate : public QObject
{
    Q_OBJECT

public:
    explicit ProjectBrowserPrivate(ProjectBrowser *browser);

    static constexpr int AllId = -1;
    static constexpr int EmptyId = -2;

    int currentId() const;
    void fillProjectCombo();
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
