#pragma once

#include "widgets/subjectmodel.h"

#include <QFrame>

//! Edits a list of (subject, description) pairs: edit in place, add, remove, and
//! move rows with buttons or by dragging.
class MetaDataTable : public QFrame
{
    Q_OBJECT

public:
    explicit MetaDataTable(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~MetaDataTable() override;

    void setSubject(const SubjectList &subjects);
    //! The rows less the trailing empty ones.
    SubjectList subject() const;
    SubjectModel *model() const;
    class DropIndicatorTableView *tableView() const;

signals:
    void dataChanged();

private:
    class MetaDataTablePrivate;
    MetaDataTablePrivate *d;
};
