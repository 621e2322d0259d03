/*
 * Holds what the field editors share: the lifetime of the Qt widget, the test for user changes,
 * and the choice of an editor for a field. A subclass passes its widget to setWidget();
 * setStoredValue() then shows a value and records how the editor reads it back in m_shown.
 * isChanged() compares later readings with that record, and acceptValue() renews it after a
 * commit. createForField() decides by type, allowed values and multi-selection, and leaves the
 * remaining types to createFor().
 */
#include "widgets/customui/customuiwidget.h"

#include "widgets/customui/checkboxcustomui.h"
#include "widgets/customui/checklistcomboboxcustomui.h"
#include "widgets/customui/colorcustomui.h"
#include "widgets/customui/comboboxcustomui.h"
#include "widgets/customui/customfield.h"
#include "widgets/customui/datecustomui.h"
#include "widgets/customui/datetimecustomui.h"
#include "widgets/customui/doublespinboxcustomui.h"
#include "widgets/customui/filesizecustomui.h"
#include "widgets/customui/lineeditcustomui.h"
#include "widgets/customui/longspinboxcustomui.h"
#include "widgets/customui/metadatatablecustomui.h"
#include "widgets/customui/relativedatecustomui.h"
#include "widgets/customui/relativedatetimecustomui.h"
#include "widgets/customui/spinboxcustomui.h"
#include "widgets/customui/timecustomui.h"
#include "widgets/customui/userlistcustomui.h"
#include "widgets/customui/wrappingeditcustomui.h"
#include "widgets/customui/wrappingsearchableeditcustomui.h"

#include <QDateTime>
#include <QWidget>
#include <QtDebug>

#include <cmath>

CustomUIWidget::CustomUIWidget() = default;

CustomUIWidget::~CustomUIWidget()
{
    // The pointer is already null when a parent widget destroyed the editor first, so the widget
    // is deleted only once, whichever side goes first.
    delete m_widget.data();
}

void CustomUIWidget::setWidget(QWidget *widget)
{
    // The deletion waits for the event loop, so this object can outlive its widget for a while;
    // widget() returns null during that time.
    connect(widget, &QObject::destroyed, this, &QObject::deleteLater);
    m_widget = widget;
}

QWidget *CustomUIWidget::widget() const
{
    return m_widget.data();
}

// Ignored unless a subclass overrides it, so a caller need not test the kind of editor first. The
// same holds for setDefaultValues() and setTrimmed().
void CustomUIWidget::setDefaults(const QStringList &, QStringList)
{
}

void CustomUIWidget::setDefaultValues(const QVariantList &)
{
}

QStringList CustomUIWidget::defaults() const
{
    return QStringList();
}

QVariant CustomUIWidget::displayValue() const
{
    return value();
}

void CustomUIWidget::setTrimmed(bool)
{
}

void CustomUIWidget::setReadOnly(bool readOnly)
{
    // Disabling is the fallback; an editor whose text should stay selectable has to override this.
    setEnabled(!readOnly);
}

void CustomUIWidget::setEnabled(bool enabled)
{
    if (m_widget)
        m_widget->setEnabled(enabled);
}

void CustomUIWidget::setStoredValue(const QVariant &value)
{
    setValue(value);
    acceptValue();
}

void CustomUIWidget::acceptValue()
{
    // The editor's own reading is recorded, not the value it was given. If an editor showed 2.375
    // as 2.38, m_shown would be 2.38 and the untouched editor would still count as unchanged.
    m_shown = this->value();
    m_holdsStored = true;
}

bool CustomUIWidget::isChanged() const
{
    return !m_holdsStored || !sameValue(value(), m_shown);
}

bool CustomUIWidget::sameValue(const QVariant &a, const QVariant &b)
{
    // Checked first because comparing variants may convert between types, and because a null text
    // and an empty text compare as equal.
    if (a.userType() != b.userType() || a.isNull() != b.isNull())
        return false;
    // Exactly, not within QVariant's tolerance: 2.375 is not 2.38, -0 is not 0,
    // and a value that is not a number is the same as itself.
    if (a.userType() == QMetaType::Double || a.userType() == QMetaType::Float) {
        const double x = a.toDouble();
        const double y = b.toDouble();
        if (std::isnan(x) || std::isnan(y))
            return std::isnan(x) && std::isnan(y);
        return x == y && std::signbit(x) == std::signbit(y);
    }
    // The same moment in another time spec is stored differently.
    if (a.userType() == QMetaType::QDateTime)
        return a.toDateTime() == b.toDateTime() && a.toDateTime().timeSpec() == b.toDateTime().timeSpec();
    return a == b;
}

// Example: a cell at y 100, 80 by 20, in bounds of 300 by 150 from the origin, with an editor
// wanting 200 by 90. The editor would end at 189, past 149, so it moves up to y 60 and still
// covers the cell.
QRect CustomUIWidget::editorGeometry(const QWidget *editor, const QRect &cell, const QRect &bounds)
{
    const QSize wanted = editor->sizeHint().expandedTo(editor->minimumSizeHint());
    if (wanted.height() <= cell.height())
        return cell;
    // Limited to the bounds, but never smaller than the cell in either direction.
    QRect placed(cell.topLeft(), QSize(qMax(cell.width(), qMin(wanted.width(), bounds.width())),
                                       qMin(wanted.height(), qMax(bounds.height(), cell.height()))));
    // For a cell that is partly below the bounds the cell's own bottom is the limit, so the editor
    // keeps covering it.
    if (placed.bottom() > bounds.bottom())
        placed.moveBottom(qMax(bounds.bottom(), cell.bottom()));
    // Done after the bottom so that the top edge wins; a cell that starts above the bounds keeps
    // its own top.
    if (placed.top() < bounds.top())
        placed.moveTop(qMin(bounds.top(), cell.top()));
    // Only a cell wider than the bounds makes the editor wider than them; it then stays at the
    // cell's left edge.
    if (placed.right() > bounds.right() && placed.width() <= bounds.width())
        placed.moveRight(bounds.right());
    return placed;
}

CustomUIWidget *CustomUIWidget::createFor(int type, bool alternative)
{
    switch (type) {
    case QMetaType::QString:
    case QMetaType::QUrl:
        return new LineEditCustomUI;
    // No field is known here, so both list editors start without items; createForField() builds
    // its own when there are allowed values.
    case QMetaType::QStringList:
        if (alternative)
            return new CheckListComboBoxCustomUI(CustomUIItems(), QMetaType::QStringList);
        return new ComboBoxCustomUI(CustomUIItems());
    case QMetaType::Bool:
        return new CheckBoxCustomUI;
    case QMetaType::Int:
        return new SpinBoxCustomUI;
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        // Values beyond 32 bits must not be cut by a 32-bit spin box.
        return new LongSpinBoxCustomUI(type);
    case QMetaType::Double:
        return new DoubleSpinBoxCustomUI;
    case QMetaType::QDateTime:
        if (alternative)
            return new RelativeDateTimeCustomUI;
        return new DateTimeCustomUI;
    case QMetaType::QDate:
        if (alternative)
            return new RelativeDateCustomUI;
        return new DateCustomUI;
    case QMetaType::QTime:
        return new TimeCustomUI;
    case QMetaType::QColor:
        return new ColorCustomUI;
    case QMetaType::QVariantMap:
        return new MetaDataTableCustomUI;
    case FileSizeType:
        return new FileSizeCustomUI;
    case UserListType:
    case UserList2Type:
        return new UserListCustomUI;
    default:
        qWarning() << "CustomUIWidget::createFor: failed to create widget for type" << type;
        return nullptr;
    }
}

// A text field gets a check list or a combo box when it has allowed values, depending on
// multi-selection, and a wrapping text editor when it has none. A list field without allowed
// values falls through to createFor().
CustomUIWidget *CustomUIWidget::createForField(const Kelm::CustomField &field, bool searchable)
{
    const int type = field.type();
    // Any attribute value other than exactly Editable makes the editor read-only.
    const bool editable = field.attributes() == Kelm::CustomMetaDataField::Editable;
    CustomUIItems items;
    for (const Kelm::CustomMetaDataFieldValuesDataValue &value : field.allowedValues().values())
        items.append(CustomUIItem(value.value(), value.thumbnailImage()));

    CustomUIWidget *editor = nullptr;
    if (type == QMetaType::QStringList && !items.isEmpty()) {
        // A list field offers its allowed values and keeps a list a list.
        if (field.multiSelect())
            editor = new CheckListComboBoxCustomUI(items, QMetaType::QStringList);
        else
            editor = new ComboBoxCustomUI(items, QMetaType::QStringList);
    } else if (type != QMetaType::QString) {
        // Picks absolute rather than relative dates, and can return null for an unknown type,
        // hence the null test before setReadOnly().
        editor = createFor(type, false);
    } else if (items.isEmpty()) {
        if (searchable)
            editor = new WrappingSearchableEditCustomUI;
        else
            editor = new WrappingEditCustomUI;
        editor->setTrimmed(true);
    } else if (field.multiSelect()) {
        editor = new CheckListComboBoxCustomUI(items, QMetaType::QString);
    } else {
        editor = new ComboBoxCustomUI(items);
    }
    // A read-only or write-once field must not be changed here: text editors stay
    // readable (select, copy, scroll), the others are disabled.
    if (editor && !editable)
        editor->setReadOnly(true);
    return editor;
}
