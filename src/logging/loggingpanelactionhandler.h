#pragma once

#include <QObject>

class QWidget;

//! The logging panel's keyboard shortcuts: previous and next entry, comment
//! editing and ratings 1 to 5. The actions live in the shortcut registry; the
//! handler makes them live on a widget and connects them to the panel.
class LoggingPanelActionHandler : public QObject
{
    Q_OBJECT

public:
    LoggingPanelActionHandler();
    ~LoggingPanelActionHandler() override;

    //! Adds the actions to \a widget (nothing for null) and connects them.
    void addActions(QWidget *widget);

    //! The comment editor of the markers panel, asked when the logging table is
    //! hidden (the markers panel registers it).
    static void setMarkerCommentEditor(QObject *editor, const char *isVisibleSlot, const char *editSlot);

public slots:
    virtual void previousEntry();
    virtual void nextEntry();
    virtual void editComment();
    virtual void setRating1();
    virtual void setRating2();
    virtual void setRating3();
    virtual void setRating4();
    virtual void setRating5();

private:
    void setRating(int rating);

    class LoggingPanelActionHandlerPrivate;
    LoggingPanelActionHandlerPrivate *d;
};
