/*
 * Mirrors an action's state onto a button and turns clicks into triggers; the constructor syncs
 * once by hand, because changed reports only later changes.
 */
#include "widgets/buttonactionconnector.h"

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>

ButtonActionConnector::ButtonActionConnector(QAction *action, QAbstractButton *button, QObject *parent)
    : QObject(parent)
    , m_action(action)
    , m_button(button)
{
    connect(action, &QAction::changed, this, &ButtonActionConnector::onActionChanged);
    connect(button, &QAbstractButton::clicked, this, &ButtonActionConnector::onButtonClicked);
    onActionChanged();
}

void ButtonActionConnector::onActionChanged()
{
    m_button->setEnabled(m_action->isEnabled());
    if (m_button->isCheckable())
        m_button->setChecked(m_action->isChecked());
}

void ButtonActionConnector::onButtonClicked(bool checked)
{
    QActionGroup *group = m_action->actionGroup();
    // The button has already toggled itself when clicked arrives, so unchecking the active member
    // of an exclusive group is undone here and the action is not triggered.
    if (group && group->isExclusive() && !checked) {
        m_button->setChecked(true);
        return;
    }
    m_action->trigger();
}
