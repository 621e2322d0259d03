#pragma once

#include "data/projectdata.h"

#include <QDialog>
#include <QString>

//! Imports an AAF file into a project. The metadata server parses the file
//! (this program reads and writes no AAF itself); the dialog shows what the
//! file holds as a checkable tree and writes what the user keeps through the
//! metadata server. Made on the stack, given the file and the project with
//! setProject, then run modally.
class AafImportDialog : public QDialog
{
    Q_OBJECT

public:
    explicit AafImportDialog(QWidget *parent = nullptr);
    ~AafImportDialog() override;

    //! Starts the parse of \a fileName shortly after the dialog shows.
    void setProject(const QString &fileName, const Kelm::ProjectData &project);

    //! Registers the defaults of the dialog's remembered options (start-up).
    static void registerSettings();

    class AafImportDialogPrivate;

public slots:
    //! Closing is refused while an import's writes are under way (Cancel is
    //! off then too); they end on their own and say how they went.
    void reject() override;

private:
    AafImportDialogPrivate *d;
};
