#include "widgets/usersmodel.h"

UsersModel::UsersModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void UsersModel::setCheckable(bool checkable)
{
    if (checkable == m_checkable)
        return;
    beginResetModel();
    m_checkable = checkable;
    endResetModel();
}

void UsersModel::setCheckedUsers(const QStringList &names)
{
    beginResetModel();
    m_checked = names;
    endResetModel();
}

void UsersModel::setUsers(const QList<Kelm::UserData> &users)
{
    if (!m_users.isEmpty())
        return;
    beginResetModel();
    m_users = users;
    endResetModel();
}

int UsersModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_users.size();
}

QVariant UsersModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_users.size())
        return QVariant();
    const Kelm::UserData &user = m_users.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return user.fullname().isEmpty() ? user.username() : user.fullname();
    case Qt::UserRole:
        return user.username();
    case Qt::CheckStateRole:
        if (m_checkable)
            return m_checked.contains(user.username()) ? Qt::Checked : Qt::Unchecked;
        return QVariant();
    default:
        return QVariant();
    }
}

bool UsersModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() >= m_users.size() || role != Qt::CheckStateRole || !m_checkable)
        return false;
    const QString name = m_users.at(index.row()).username();
    m_checked.removeAll(name);
    if (value.toInt() == Qt::Checked)
        m_checked.append(name);
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags UsersModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractListModel::flags(index);
    if (m_checkable)
        f |= Qt::ItemIsUserCheckable;
    return f;
}
