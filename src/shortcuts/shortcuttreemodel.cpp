#include "shortcuts/shortcuttreemodel.h"

#include "shortcuts/shortcutselector.h"

#include <QAction>
#include <QPixmap>

struct ShortCutTreeModel::Item
{
    QString name;
    QList<Item *> children;
    Item *parent = nullptr;
    QIcon icon;

    ~Item() { qDeleteAll(children); }
    QString path() const
    {
        if (!parent)
            return QString();
        const QString above = parent->path();
        return above.isEmpty() ? name : above + QLatin1Char('/') + name;
    }
    void insert(const QStringList &parts, const QIcon &leafIcon)
    {
        if (parts.isEmpty())
            return;
        Item *child = nullptr;
        for (Item *each : qAsConst(children)) {
            if (each->name == parts.first()) {
                child = each;
                break;
            }
        }
        if (!child) {
            child = new Item;
            child->name = parts.first();
            child->parent = this;
            if (leafIcon.isNull()) {
                // Rows with and without icons line up.
                QPixmap blank(20, 20);
                blank.fill(Qt::transparent);
                child->icon = QIcon(blank);
            } else {
                child->icon = leafIcon;
            }
            children.append(child);
        }
        child->insert(parts.mid(1), leafIcon);
    }
};

ShortCutTreeModel::ShortCutTreeModel(QObject *parent) : QAbstractItemModel(parent), m_root(new Item)
{
}

ShortCutTreeModel::~ShortCutTreeModel()
{
    delete m_root;
}

void ShortCutTreeModel::setSandbox(ShortCutsSandbox *sandbox)
{
    if (!sandbox)
        return;
    m_sandbox = sandbox;
    connect(sandbox, &ShortCutsSandbox::shortCutsChanged, this, &ShortCutTreeModel::rebuild, Qt::UniqueConnection);
    rebuild();
}

void ShortCutTreeModel::rebuild()
{
    beginResetModel();
    delete m_root;
    m_root = new Item;
    if (m_sandbox) {
        for (const ShortCutAction &record : m_sandbox->shortCuts())
            m_root->insert(record.key.split(QLatin1Char('/'), Qt::SkipEmptyParts),
                           record.action ? record.action->icon() : QIcon());
    }
    endResetModel();
}

ShortCutTreeModel::Item *ShortCutTreeModel::itemOf(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<Item *>(index.internalPointer()) : m_root;
}

QModelIndex ShortCutTreeModel::indexOfItem(Item *item) const
{
    if (!item || !item->parent)
        return QModelIndex();
    return createIndex(item->parent->children.indexOf(item), 0, item);
}

QModelIndex ShortCutTreeModel::indexOf(const QString &key) const
{
    QList<Item *> stack{ m_root };
    while (!stack.isEmpty()) {
        Item *item = stack.takeFirst();
        if (item != m_root && item->path() == key)
            return indexOfItem(item);
        stack = item->children + stack;
    }
    return QModelIndex();
}

QModelIndex ShortCutTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    Item *above = itemOf(parent);
    if (column != 0 || row < 0 || row >= above->children.size())
        return QModelIndex();
    return createIndex(row, 0, above->children.at(row));
}

QModelIndex ShortCutTreeModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return QModelIndex();
    return indexOfItem(itemOf(child)->parent);
}

int ShortCutTreeModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return itemOf(parent)->children.size();
}

int ShortCutTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

Qt::ItemFlags ShortCutTreeModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || !itemOf(index)->children.isEmpty())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

QVariant ShortCutTreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const Item *item = itemOf(index);
    const bool group = !item->children.isEmpty();
    switch (role) {
    case Qt::DisplayRole:
        return group || !m_sandbox ? item->path() : m_sandbox->find(item->path()).title;
    case Qt::DecorationRole:
        return group ? QVariant() : QVariant(item->icon);
    case Qt::ToolTipRole:
    case Qt::ForegroundRole: {
        // A command whose stored keys were refused stands out, and says why.
        const QString note = group || !m_sandbox ? QString() : m_sandbox->refusalNote(item->path());
        if (note.isEmpty())
            return QVariant();
        return role == Qt::ToolTipRole ? QVariant(note) : QVariant(ShortCutSelector::clashColour());
    }
    case Qt::UserRole:
        return item->path();
    default:
        return QVariant();
    }
}
