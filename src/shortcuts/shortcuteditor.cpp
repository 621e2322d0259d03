#include "shortcuts/shortcuteditor.h"

#include "shortcuts/shortcutselector.h"
#include "shortcuts/shortcutssandbox.h"
#include "shortcuts/shortcuttreemodel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QTreeView>
#include <QVBoxLayout>

ShortCutEditor::ShortCutEditor(QWidget *parent)
    : QWidget(parent), m_tree(new QTreeView(this)), m_selector(new ShortCutSelector(this)),
      m_model(new ShortCutTreeModel(this))
{
    resize(514, 350);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *row = new QHBoxLayout;
    row->setSpacing(4);
    m_tree->setObjectName(QStringLiteral("treeView"));
    m_tree->setProperty("kelm-frame", QStringLiteral("sunken"));
    m_selector->setObjectName(QStringLiteral("selector"));
    row->addWidget(m_tree);
    row->addWidget(m_selector);
    outer->addLayout(row);
}

void ShortCutEditor::initialize(ShortCutsSandbox *shortcuts, KelmToolbar *toolbar)
{
    m_sandbox = shortcuts;
    m_selector->setSandbox(shortcuts);
    m_selector->setToolbar(toolbar);
    m_model->setSandbox(shortcuts);
    m_tree->setModel(m_model);
    m_tree->header()->hide();
    m_tree->expandAll();
    m_tree->show();
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { onCurrentChanged(current); }, Qt::UniqueConnection);
    connect(m_model, &QAbstractItemModel::modelReset, this, &ShortCutEditor::onModelReset, Qt::UniqueConnection);
    m_tree->setCurrentIndex(m_model->index(0, 0, m_model->index(0, 0)));
}

void ShortCutEditor::onCurrentChanged(const QModelIndex &current)
{
    if (!current.isValid())
        return;
    m_currentKey = current.data(Qt::UserRole).toString();
    m_selector->setShortCut(m_currentKey);
}

void ShortCutEditor::onModelReset()
{
    m_tree->expandAll();
    m_tree->setCurrentIndex(m_model->indexOf(m_currentKey));
}

void ShortCutEditor::reset()
{
    if (!m_sandbox)
        return;
    m_sandbox->resetToDefaults();
}
