/*
 * Serves a flat list of users to views, with a check state and a small picture for each. The
 * checkable flag decides what a row means, and both rowCount and userAt follow it, so row numbers
 * have to be turned into users through userAt. A decoration request goes to a picture cache keyed
 * by user name; on a miss that needs the server it starts a background fetch, returns the default
 * picture and signals the row when the answer comes. The mode and name setters reset the model,
 * because they can change the number and meaning of rows.
 */
#include "widgets/usersmodel.h"

#include "widgets/metadataservice.h"

#include <QFutureWatcher>
#include <QHash>
#include <QImage>
#include <QSet>
#include <QtConcurrent>

// A child of the model, which deletes it. It also serves as the context for the fetch results, so
// none is delivered after the model is gone.
class UsersModel::UsersModelPrivate : public QObject
{
public:
    explicit UsersModelPrivate(UsersModel *model) : QObject(model), model(model) {}

    //! The user shown in a row: in checkable mode the row's user, otherwise the
    //! row-th user whose name is checked (an empty record when there is none).
    const Kelm::UserData &userAt(int row) const;
    //! The user's picture as far as it is known: a picture that must come from
    //! the server is fetched in the background and the default shows until then.
    QImage picture(const Kelm::UserData &user);
    // Starts at most one request at a time for a user name.
    void fetch(const QString &username, const QString &thumbnail);
    // Puts the final picture in the cache and has the user's rows repainted.
    void pictureArrived(const QString &username, QImage image);

    UsersModel *model;
    QList<Kelm::UserData> users;
    bool checkable = false;
    QStringList checkedUsers;
    //! Every user asked for once: a picture that could not be had is the default
    //! one here, so a repaint never asks the server again.
    QHash<QString, QImage> pictures;
    // Names with a request under way; a name leaves this set just before its picture enters the
    // cache.
    QSet<QString> fetching;
};

const Kelm::UserData &UsersModel::UsersModelPrivate::userAt(int row) const
{
    // Static because the function returns a reference, which must stay valid when no user matches.
    static const Kelm::UserData empty;
    if (checkable)
        return row >= 0 && row < users.size() ? users.at(row) : empty;
    // Rows follow the order of users, not of checkedUsers: with users a, b, c and checked names c,
    // a, row 0 is a and row 1 is c.
    int count = 0;
    for (const Kelm::UserData &user : users) {
        if (!checkedUsers.contains(user.username()))
            continue;
        if (count == row)
            return user;
        ++count;
    }
    // Reached when a checked name has no user: rowCount counts names, so with one known and one
    // unknown name, row 1 gives the empty record.
    return empty;
}

// Tries the cache, then the record's own image, then the server. The cache is keyed by name alone,
// so a picture once stored stays for the life of the model.
QImage UsersModel::UsersModelPrivate::picture(const Kelm::UserData &user)
{
    const auto cached = pictures.constFind(user.username());
    if (cached != pictures.constEnd())
        return cached.value();
    const QImage own = user.thumbnailImage();
    // Nothing to ask the server for: the record has its image, or names none and gets the default.
    if (!own.isNull() || user.thumbnail().isEmpty()) {
        pictureArrived(user.username(), own);
        // Read back from the cache, since pictureArrived may have scaled the image or replaced a
        // null one.
        return pictures.value(user.username());
    }
    fetch(user.username(), user.thumbnail());
    return UsersModel::defaultPicture();
}

void UsersModel::UsersModelPrivate::fetch(const QString &username, const QString &thumbnail)
{
    // Views ask for the decoration at each repaint; while the first request is under way the later
    // ones stop here.
    if (fetching.contains(username))
        return;
    fetching.insert(username);
    auto watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, username] {
        fetching.remove(username);
        pictureArrived(username, watcher->result());
        watcher->deleteLater();
    });
    watcher->setFuture(QtConcurrent::run([thumbnail] {
        Kelm::MetadataService *service = Kelm::MetadataService::instance();
        return service ? service->thumbnail(thumbnail) : QImage();
    }));
}

void UsersModel::UsersModelPrivate::pictureArrived(const QString &username, QImage image)
{
    const QImage fallback = UsersModel::defaultPicture();
    // A failed fetch is stored as the default picture. A larger image is shrunk to fit the
    // default's size with its proportions kept, and a smaller one is not enlarged.
    if (image.isNull())
        image = fallback;
    else if (image.width() > fallback.width() || image.height() > fallback.height())
        image = image.scaled(fallback.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    pictures.insert(username, image);
    // The rows are searched again on arrival, because the mode or the checked names may have
    // changed since the request.
    for (int row = 0; row < model->rowCount(); ++row) {
        if (userAt(row).username() == username) {
            const QModelIndex index = model->index(row, 0);
            emit model->dataChanged(index, index, { Qt::DecorationRole });
        }
    }
}

UsersModel::UsersModel(QObject *parent) : QAbstractItemModel(parent), d(new UsersModelPrivate(this)) {}

UsersModel::~UsersModel() = default;

QImage UsersModel::defaultPicture()
{
    static const QImage picture(QStringLiteral(":/users/user_small"));
    return picture;
}

void UsersModel::setUsers(const QList<Kelm::UserData> &users)
{
    if (!d->users.isEmpty())
        return;
    beginResetModel();
    d->users = users;
    endResetModel();
}

bool UsersModel::isCheckable() const
{
    return d->checkable;
}

void UsersModel::setCheckable(bool checkable)
{
    if (checkable == d->checkable)
        return;
    // The row count can jump here: with five users and two checked names it goes from five to two.
    beginResetModel();
    d->checkable = checkable;
    endResetModel();
}

QStringList UsersModel::checkedUsers() const
{
    return d->checkedUsers;
}

void UsersModel::setCheckedUsers(const QStringList &names)
{
    // When not checkable, the names decide which rows exist, so a plain data change would not be
    // enough.
    beginResetModel();
    d->checkedUsers = names;
    endResetModel();
}

// Sets no upper bound on the row; userAt answers a row past the end with the empty record.
QModelIndex UsersModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || row < 0 || column < 0)
        return QModelIndex();
    return createIndex(row, column);
}

QModelIndex UsersModel::parent(const QModelIndex &) const
{
    return QModelIndex();
}

// Items have no children, so a valid parent gives 0; a view would otherwise see the list repeated
// below each row.
int UsersModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return d->checkable ? d->users.size() : d->checkedUsers.size();
}

int UsersModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant UsersModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return false;
    if (index.column() != 0)
        return QVariant();
    const Kelm::UserData &user = d->userAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return user.username();
    case Qt::DecorationRole:
        return d->picture(user);
    case Qt::CheckStateRole:
        if (d->checkable)
            return d->checkedUsers.contains(user.username()) ? Qt::Checked : Qt::Unchecked;
        // An invalid value makes views draw no check box at all, unlike Qt::Unchecked, which draws
        // an empty one.
        return QVariant();
    default:
        return QVariant();
    }
}

bool UsersModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid())
        return false;
    if (role == Qt::CheckStateRole && index.column() == 0) {
        const QString name = d->userAt(index.row()).username();
        // Qt::Unchecked is 0 and removes the name; any other state counts as true and adds it.
        if (value.toBool())
            d->checkedUsers.append(name);
        else
            d->checkedUsers.removeAll(name);
    }
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags UsersModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractItemModel::flags(index);
    if (d->checkable)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}
