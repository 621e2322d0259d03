#pragma once

#include <QObject>

class PreviewInterface;
class QWidget;

//! Turns the playback shortcuts into transport commands on whatever player is
//! current; with none every command does nothing.
class PlayerActionHandler : public QObject
{
    Q_OBJECT

public:
    explicit PlayerActionHandler(QObject *parent = nullptr);
    ~PlayerActionHandler() override;

    //! Adds the registry's playback actions to the widget and connects them.
    void setWidget(QWidget *widget);
    PreviewInterface *interface() const;

signals:
    //! What the current player's recording start came to, for the status line
    //! (\a timeoutMs 0: until replaced).
    void statusMessage(const QString &text, int timeoutMs);

public slots:
    virtual void stop();
    virtual void togglePlayStop();
    virtual void rewind();
    virtual void forward();
    virtual void step_forward();
    virtual void step_rewind();
    virtual void step_forward_12();
    virtual void step_rewind_12();
    virtual void jog_rewind();
    virtual void jog_forward();
    virtual void setInterface(PreviewInterface *previewInterface);
    virtual void toggle_aspect_ratio();
    virtual void start_record();
    virtual void stop_record();

private:
    class PlayerActionHandlerPrivate;
    PlayerActionHandlerPrivate *d;
};
