#pragma once

#include "data/projectdata.h"

#include <QDialog>

//! One project's details: its name, picture, owner, who may view and who may
//! change it, and its description. Edits them for a user who may, and creates a
//! new project when given an empty record. OK stays disabled while the name is
//! not one a project may have. While a save is on its way the dialog stays
//! until the server has answered; "Stop waiting" ends the wait (the server may
//! then hold the change or not, as the dialog says).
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
    //! Cancel, Escape and the window's close button wait while a save is on
    //! its way: leaving does not withdraw what the server was sent.
    void reject() override;

private:
    ProjectDetailsDialogPrivate *d;
};
