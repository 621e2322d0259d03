#pragma once

#include <QObject>
#include <QString>

namespace Util {

//! What the user must learn of work done away from the window: a change the
//! server refused for good (any write: entries, markers, clips, sequences, ...)
//! and a drag that could not carry all it should. Any thread reports; the main
//! window shows them without blocking, tests listen, and the signals come on
//! the application's thread.
class UserNotices : public QObject
{
    Q_OBJECT

public:
    static UserNotices *instance();
    //! \a what names the change ("the log entry \"Goal\""), \a why the reason
    //! (Util::lastRefusalReason()).
    static void reportRefusal(const QString &what, const QString &why);
    static void tell(const QString &title, const QString &text);
    //! A service answered that it no longer holds the sign-in (401): the writes
    //! it did not take wait, and the session signs in again. Many writes that
    //! meet it at once are told once.
    static void reportSignInNeeded();
    //! The session has signed in (again): writes that waited for it may go at
    //! once. signIns() counts these, from any thread.
    static void reportSignedIn();
    static int signIns();

    //! While one lives on a thread, the refusals reported on that thread are
    //! told by its owner (a dialog that shows its own writes' outcome): they
    //! are logged, and refused() does not tell them a second time.
    class ToldByCaller
    {
    public:
        ToldByCaller();
        ~ToldByCaller();
        ToldByCaller(const ToldByCaller &) = delete;
        ToldByCaller &operator=(const ToldByCaller &) = delete;

    private:
        bool m_outer;
    };

signals:
    void refused(const QString &what, const QString &why);
    void signInNeeded();
    void told(const QString &title, const QString &text);

private:
    explicit UserNotices(QObject *parent = nullptr);
};

} // namespace Util
