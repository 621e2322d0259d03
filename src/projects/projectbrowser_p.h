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
