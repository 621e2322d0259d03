/*
 * Shows a user's name and picture on a button and lets a click edit that user through a dialog.
 * setUser and an accepted dialog both store a record and call refresh, which redraws text and icon
 * from it. When the record names a picture but holds none, refresh starts a background fetch,
 * whose result is put in the record and leads to refresh again.
 */
#include "widgets/userbutton.h"

#include "widgets/metadataservice.h"
#include "widgets/userdetailsdialog.h"
#include "widgets/widgetresources.h"

#include <QFutureWatcher>
#include <QtConcurrent>

namespace {

// Changes the caller's record only when the dialog is accepted; on false it is untouched.
bool runDialog(Kelm::UserData &user)
{
    UserDetailsDialog dialog;
    dialog.setUser(user);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    user = dialog.user();
    return true;
}

// Shared by all buttons, as setDialogFunction is static.
bool (*g_runDialog)(Kelm::UserData &) = runDialog;

// Loaded on first use, because a QPixmap needs the GUI application to exist already.
const QPixmap &defaultPicture()
{
    static const QPixmap picture = [] {
        Kelm::initWidgetResources();
        return QPixmap(QStringLiteral(":/users/user_small"));
    }();
    return picture;
}

} // namespace

// A child of the button, which deletes it; the pending watchers are its children in turn, so no
// result is delivered after the button is gone.
class UserButton::UserButtonPrivate : public QObject
{
public:
    explicit UserButtonPrivate(UserButton *q) : QObject(q), q(q) {}

    void refresh()
    {
        q->setText(user.fullname().isEmpty() ? user.username() : user.fullname());
        QPixmap picture = QPixmap::fromImage(user.thumbnailImage());
        if (picture.isNull() && !user.thumbnail().isEmpty())
            fetchPicture(user.thumbnail());
        const QPixmap &fallback = defaultPicture();
        // The default picture sets the size limit. If it were 32x32, a 64x48 picture would become
        // 32x24, while a smaller one is left as it is.
        if (picture.isNull())
            picture = fallback;
        else if (picture.width() > fallback.width() || picture.height() > fallback.height())
            picture = picture.scaled(fallback.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        q->setIcon(QIcon(picture));
        q->setIconSize(picture.size());
    }

    // The picture is fetched off the GUI thread; the button shows the default
    // picture until it arrives.
    void fetchPicture(const QString &name)
    {
        // Repeated refreshes while the same picture is on its way start no second request.
        if (fetching == name)
            return;
        fetching = name;
        auto watcher = new QFutureWatcher<QImage>(this);
        connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, name] {
            const QImage image = watcher->result();
            watcher->deleteLater();
            fetching.clear();
            // The button may have been given another user meanwhile; a picture for the old name is
            // dropped.
            if (image.isNull() || user.thumbnail() != name)
                return;
            user.setThumbnailImage(image);
            // A fetched picture is not an edit by the user, so it must not count as a change to
            // send.
            user.unmarkModified(Kelm::UserAndGroupData::ThumbnailField);
            refresh();
        });
        watcher->setFuture(QtConcurrent::run([name] {
            Kelm::MetadataService *service = Kelm::MetadataService::instance();
            return service ? service->thumbnail(name) : QImage();
        }));
    }

    UserButton *q;
    Kelm::UserData user;
    QString fetching;
};

UserButton::UserButton(QWidget *parent)
    : QPushButton(parent)
    , d(new UserButtonPrivate(this))
{
    connect(this, &QPushButton::clicked, this, &UserButton::onClicked);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

UserButton::~UserButton() = default;

void UserButton::setUser(const Kelm::UserData &user)
{
    d->user = user;
    d->refresh();
}

Kelm::UserData UserButton::user() const
{
    return d->user;
}

void UserButton::setDialogFunction(bool (*run)(Kelm::UserData &))
{
    // Null brings back the real dialog.
    g_runDialog = run ? run : runDialog;
}

void UserButton::onClicked()
{
    // Without a positive id there is no user to edit, so the click does nothing.
    if (d->user.userID() <= 0)
        return;
    Kelm::UserData copy = d->user;
    if (g_runDialog(copy)) {
        d->user = copy;
        d->refresh();
    }
}
