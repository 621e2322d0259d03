#pragma once

#include <QObject>

class QAbstractButton;
class QAction;

//! Keeps a button and an action in step: the button follows the action's enabled
//! and checked states, and a click triggers the action.
class ButtonActionConnector : public QObject
{
    Q_OBJECT

public:
    ButtonActionConnector(QAction *action, QAbstractButton *button, QObject *parent = nullptr);

private slots:
    void onButtonClicked(bool checked);
    void onActionChanged();

private:
    QAction *m_action;
    QAbstractButton *m_button;
};
