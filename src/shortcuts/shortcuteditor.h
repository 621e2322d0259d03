#pragma once

#include <QWidget>

class KelmToolbar;
class QTreeView;
class ShortCutSelector;
class ShortCutsSandbox;
class ShortCutTreeModel;

//! The settings dialog's shortcuts page: the sandbox's commands as a tree and
//! the selector of the chosen one. Changes go into the sandbox only.
class ShortCutEditor : public QWidget
{
    Q_OBJECT

public:
    explicit ShortCutEditor(QWidget *parent = nullptr);

    void initialize(ShortCutsSandbox *shortcuts, KelmToolbar *toolbar);
    QTreeView *treeView() const { return m_tree; }
    ShortCutSelector *selector() const { return m_selector; }

public slots:
    //! Every command back to its default keys and off the toolbar (in the sandbox).
    void reset();

signals:
    void done();

private:
    void onCurrentChanged(const QModelIndex &current);
    void onModelReset();

    QTreeView *m_tree;
    ShortCutSelector *m_selector;
    ShortCutTreeModel *m_model;
    ShortCutsSandbox *m_sandbox = nullptr;
    QString m_currentKey;
};
