#pragma once

#include "assets/sequence.h"

#include <QWidget>

class SequenceModel;
class SequenceView;

//! A panel showing the entries of one live sequence with their thumbnails. It
//! turns activations into requests to play an entry or its clip and keeps its
//! selection in step with the other views of the sequence.
class SequenceBrowser : public QWidget
{
    Q_OBJECT

public:
    class SequenceBrowserPrivate;

    explicit SequenceBrowser(QWidget *parent = nullptr);
    ~SequenceBrowser() override;

    void setSequence(const Kelm::SequencePtr &sequence);
    Kelm::SequencePtr sequence() const;
    SequenceView *view() const;
    SequenceModel *model() const;

signals:
    void sequenceEntryActivated(Kelm::SequencePtr sequence, Kelm::SequenceEntry entry);
    void clipActivated(Kelm::ClipPtr clip);
    void error(QString message);

private:
    SequenceBrowserPrivate *d;
};
