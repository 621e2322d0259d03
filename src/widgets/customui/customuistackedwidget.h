#pragma once

#include "widgets/customui/customfield.h"

#include <QStackedWidget>
#include <QVariant>

class CustomUIWidget;
class QLabel;

//! A custom-field value shown as read-only text that turns into the field's editor
//! on a click or on focus; finishing the edit commits, Escape throws it away.
class CustomUIStackedWidget : public QStackedWidget
{
    Q_OBJECT

public:
    CustomUIStackedWidget(CustomUIWidget *editor, const class Kelm::CustomField &field, bool searchable);
    CustomUIStackedWidget(CustomUIWidget *editor, int type);
    ~CustomUIStackedWidget() override;

    CustomUIWidget *widget() const { return m_editor; }
    class Kelm::CustomField field() const { return m_field; }
    QVariant value() const { return m_value; }
    void setValue(const QVariant &value);
    QString text() const;
    void setAlignment(Qt::Alignment alignment);
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }
    //! Keeps the editor shown instead of the text (a form whose empty fields
    //! must still look like fields); finishing an edit still commits.
    void setEditorShown(bool shown);
    QLabel *label() const { return m_label; }

    //! The label text of a value of that field-type code.
    static QString labelText(int type, const QVariant &value);

signals:
    void valueChanged();

public slots:
    void onValueChanged();
    void onFocusChanged(QWidget *old, QWidget *now);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    void setup(int type);
    void updateLabel();
    //! Gives the editor the committed value back without a commit.
    void restoreEditor();
    void startEditing();

    class Kelm::CustomField m_field;
    bool m_readOnly = false;
    bool m_editorShown = false;
    CustomUIWidget *m_editor = nullptr;
    QLabel *m_label = nullptr;
    QVariant m_value;
    int m_type = 0;
};
