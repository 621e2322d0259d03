#pragma once

#include <QImage>
#include <QObject>
#include <QRect>
#include <QPair>
#include <QPointer>
#include <QStringList>
#include <QVariant>

class QWidget;

namespace Kelm {
class CustomField;
}

//! One allowed value of a list editor: its text and its thumbnail.
using CustomUIItem = QPair<QString, QImage>;
using CustomUIItems = QList<CustomUIItem>;

//! The editor of one custom-field value: owns one Qt widget, shows a value and
//! hands the edited value back, announcing finished edits with valueChanged().
//! It deletes itself after its widget is destroyed.
class CustomUIWidget : public QObject
{
    Q_OBJECT

public:
    //! Field-type codes beyond Qt's own meta types.
    enum UserTypes { FileSizeType = 1025, UserListType = 1026, UserList2Type = 1027 };

    ~CustomUIWidget() override;

    virtual QVariant value() const = 0;
    virtual void setValue(const QVariant &value) = 0;
    virtual void setDefaults(const QStringList &values, QStringList labels);
    virtual void setDefaultValues(const QVariantList &values);
    virtual QStringList defaults() const;
    virtual QVariant displayValue() const;
    virtual int type() const = 0;
    QWidget *widget() const;
    virtual void setTrimmed(bool trimmed);
    //! Lets the user read (select, copy, scroll) but not change the value.
    virtual void setReadOnly(bool readOnly);

    void setEnabled(bool enabled);

    //! Shows the value as stored and remembers it: until the user changes the
    //! editor, isChanged() is false and nothing needs writing back, even where
    //! the editor cannot tell the stored value's exact form apart.
    void setStoredValue(const QVariant &value);
    //! Whether the user made value() differ from what setStoredValue() showed
    //! (true when no value was stored through it).
    bool isChanged() const;
    //! Whether the editor shows a stored value the user has since changed: a new
    //! stored value would overwrite what the user typed and has not left yet.
    bool holdsUserEdit() const { return m_holdsStored && isChanged(); }
    //! Takes the editor's current value for the stored one, after it was written.
    void acceptValue();
    //! Whether two values are the same value of the same type: 2 is not "2", and
    //! an empty text is not an empty value.
    static bool sameValue(const QVariant &a, const QVariant &b);
    //! Where an editor of an item view goes over \a cell: the cell itself, or,
    //! for an editor that needs more room than a row (a table, a list), its
    //! preferred size from the cell's top left, kept inside \a bounds.
    static QRect editorGeometry(const QWidget *editor, const QRect &cell, const QRect &bounds);

    //! An editor for a field-type code; \a alternative picks relative dates and
    //! check lists where there is a choice. Null (with a warning) for other codes.
    static CustomUIWidget *createFor(int type, bool alternative);
    //! An editor for a field, with its allowed values; read-only fields are read-only.
    // "class": the field numbers of database/field.h name a Kelm::CustomField too.
    static CustomUIWidget *createForField(const class Kelm::CustomField &field, bool searchable);

signals:
    void valueChanged();

protected:
    CustomUIWidget();
    void setWidget(QWidget *widget);

private:
    QPointer<QWidget> m_widget;
    QVariant m_shown;
    bool m_holdsStored = false;
};
