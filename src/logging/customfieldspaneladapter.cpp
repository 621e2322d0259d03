/*
 * Keeps one panel of clickable items in step with a custom field of the log list, in both
 * directions. A click becomes one undoable command per selected entry, while update() and the
 * log-updated signal carry stored values back into the panel. Either way needs a valid field and a
 * live log list. The list and the panel are held by QPointer, so the slots test both before use.
 */
#include "logging/customfieldspaneladapter.h"

#include "logging/kelmcmdupdatelog.h"
#include "logging/loglist.h"
#include "widgets/fieldspanel.h"
#include "widgets/kelmsignals.h"
#include "widgets/kelmundostack.h"

#include <QCoreApplication>
#include <QDebug>

namespace Logging {

CustomFieldsPanelAdapter::CustomFieldsPanelAdapter(FieldsPanel *panel, QObject *parent)
    : FieldUIAdapter(parent), m_panel(panel)
{
    connect(panel, &FieldsPanel::selectionChanged, this, &CustomFieldsPanelAdapter::onSelectionChanged);
    connect(panel, &FieldsPanel::lockChanged, this, &CustomFieldsPanelAdapter::onLockChanged);
    connect(KelmSignals::instance(), &KelmSignals::signalLogUpdated, this, &CustomFieldsPanelAdapter::onLogUpdated);
    // No log list is bound yet, so onLockChanged() ignores any lockChanged these two calls raise.
    panel->setLocked(false);
    panel->setLockVisible(false);
}

CustomFieldsPanelAdapter::~CustomFieldsPanelAdapter()
{
    // If the panel was already destroyed elsewhere, the QPointer is null and this does nothing.
    delete m_panel.data();
}

void CustomFieldsPanelAdapter::setField(const Kelm::CustomField &field)
{
    m_field = field;
    if (m_field.isValid() && m_panel)
        m_panel->setSelectionMode(m_field.multiSelect() ? FieldsPanel::MultiSelection : FieldsPanel::SingleSelection);
}

void CustomFieldsPanelAdapter::reset()
{
    // Cleared before the panel is emptied, so signals raised by the calls below find no valid
    // field and write nothing into the log entries.
    m_field = Kelm::CustomField();
    if (!m_panel)
        return;
    m_panel->setTitle(QString());
    m_panel->setItems(QStringList(), QList<QPixmap>());
    m_panel->setLocked(false);
    m_panel->setLockVisible(false);
}

bool CustomFieldsPanelAdapter::valueTexts(const QVariant &value, QStringList *texts)
{
    texts->clear();
    switch (value.userType()) {
    case QMetaType::QVariantList:
        // List elements are taken as they are: unlike the parts of a text, they are neither
        // trimmed nor dropped when empty.
        for (const QVariant &element : value.toList())
            texts->append(element.toString());
        return true;
    case QMetaType::QStringList:
        *texts = value.toStringList();
        return true;
    case QMetaType::QString:
        // For "a, ,b," the split yields "a", " " and "b"; the blank part is dropped only after
        // trimming, which leaves "a" and "b".
        for (const QString &part : value.toString().split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QString trimmed = part.trimmed();
            if (!trimmed.isEmpty())
                texts->append(trimmed);
        }
        return true;
    default:
        return false;
    }
}

void CustomFieldsPanelAdapter::update()
{
    if (!m_panel)
        return;
    if (!m_logList || !m_field.isValid()) {
        m_panel->setSelected(QStringList());
        m_panel->setLocked(false);
        m_panel->setLockVisible(false);
        return;
    }
    const QString key = m_field.dbKey();
    const QVariant value = m_logList->customData(key, -1);
    qDebug() << "CustomFieldsPanelAdapter::update:" << key << value;
    QStringList texts;
    if (!valueTexts(value, &texts)) {
        // An entry with no value for the field is ordinary and passes without a warning; the
        // selection is cleared in both cases.
        if (value.isValid())
            qWarning() << "Only strings are currently supported" << value.userType();
        m_panel->setSelected(QStringList());
        m_panel->setLockVisible(false);
        return;
    }
    m_panel->setSelected(texts);
    m_panel->setLockVisible(true);
    m_panel->setLocked(m_logList->isFieldLocked(key));
}

void CustomFieldsPanelAdapter::onSelectionChanged()
{
    if (!m_panel)
        return;
    const QStringList selected = m_panel->selected();
    qDebug() << "CustomFieldsPanelAdapter::onSelectionChanged" << "selected:" << selected;
    if (!m_field.isValid() || !m_logList)
        return;
    const LogListEntryList entries = m_logList->selectedEntries();
    if (entries.isEmpty())
        return;
    KelmUndoStack *stack = KelmUndoStack::instance();
    // With several entries the macro makes the click a single undo step; one entry is a single
    // step already.
    const bool macro = entries.size() > 1;
    if (macro)
        stack->beginMacro(QCoreApplication::translate("Logging::CustomFieldsPanelAdapter", "Update Logs"));
    // Pushing a command runs its redo at once, which emits signalLogUpdated. The flag makes
    // onLogUpdated() skip these, so the panel is not reset in the middle of the loop.
    m_writing = true;
    // The value is a list even for one item or none, so clearing the selection stores an empty
    // list.
    QVariantList value;
    for (const QString &text : selected)
        value.append(text);
    for (const LogListEntry &entry : entries)
        stack->push(new KelmCmdUpdateLog(entry.id(), m_field.dbKey(), QVariant(value)));
    m_writing = false;
    if (macro)
        stack->endMacro();
    m_panel->setLockVisible(true);
}

void CustomFieldsPanelAdapter::onLockChanged(bool locked)
{
    qDebug() << "CustomFieldsPanelAdapter::onLockChanged" << "locked:" << locked;
    // The lock is kept in the list under the field's key, where update() reads it back.
    if (m_field.isValid() && m_logList)
        m_logList->setFieldLocked(m_field.dbKey(), locked);
}

void CustomFieldsPanelAdapter::onLogUpdated(int logId)
{
    if (m_writing || !m_field.isValid() || !m_logList || !m_panel)
        return;
    const QVariantMap values = m_logList->entry(logId).customValues();
    const QString key = m_field.dbKey();
    if (!values.contains(key))
        return;
    const QVariant value = values.value(key);
    QStringList texts;
    if (value.userType() == QMetaType::QVariantList || value.userType() == QMetaType::QStringList)
        valueTexts(value, &texts);
    else
        texts.append(value.toString().trimmed());
    m_panel->setSelected(texts);
    m_panel->setLockVisible(true);
}

} // namespace Logging
