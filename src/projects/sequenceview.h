#pragma once

#include "assets/sequence.h"

#include <QTableView>

//! The table of a sequence browser: a context menu to remove, copy and paste
//! entries and to open an entry's parent clip.
class SequenceView : public QTableView
{
    Q_OBJECT

public:
    class SequenceViewPrivate;

    explicit SequenceView(QWidget *parent = nullptr);
    ~SequenceView() override;

signals:
    void openEntry(Kelm::SequenceEntry entry);

protected:
    //! A move (Shift) never removes the rows here: the drop moves them, and an
    //! entry moved to another sequence goes from this one only once its copy
    //! there is stored.
    void startDrag(Qt::DropActions supportedActions) override;

private:
    SequenceViewPrivate *d;
};
