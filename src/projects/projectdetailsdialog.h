#pragma once

#include "data/projectdata.h"

#include <QDialog>

//! One project's details: its name, picture, owner, who may view and who may
//! change it, and its description. Edits them for a user who may, and creates a
//! new project when given an empty record. OK stays disabled while the name is
//! not one a project may have.
class ProjectDetailsDialog : public QDialog
{
    Q_OBJECT

public:
    class ProjectDetailsDialogPrivate;

    explicit ProjectDetailsDialog(QWidget *parent = nullptr);
    ~ProjectDetailsDialog() override;

    void setProject(const Kelm::ProjectData &project);
    Kelm::ProjectData project() const;
    bool wasUpdated() const;

public slots:
    void accept() override;

private:
    ProjectDetailsDialogPrivate *d;
};
