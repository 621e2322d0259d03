#pragma once

#include <QComboBox>

//! A combo box whose items are check boxes; the closed combo shows the checked
//! items joined by ", ". Works on a QStandardItemModel only.
class CheckListComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit CheckListComboBox(QWidget *parent = nullptr);

    QStringList checkedItems() const;
    //! Each checked item's user-role data as text, or its text when that is empty.
    QStringList checkedValues() const;
    void setCheckedValues(const QStringList &values);

    bool eventFilter(QObject *watched, QEvent *event) override;
    void showPopup() override;
    void hidePopup() override;

signals:
    void popupClosed();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void makeCheckable();
};
