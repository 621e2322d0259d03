#pragma once

#include "widgets/fieldspanel.h"

class QPushButton;

//! A custom field's values as a grid of toggle buttons under a title, filled
//! column by column; in editable mode the labels are edited in place.
class ButtonPanel : public FieldsPanel
{
    Q_OBJECT

public:
    explicit ButtonPanel(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~ButtonPanel() override;

    void setTitle(const QString &title) override;
    void setItems(const QStringList &texts, const QList<QPixmap> &images) override;
    void setSelectionMode(int mode) override;
    void setEditable(bool editable) override;
    void setSelected(const QStringList &texts) override;
    QStringList selected() const override;
    void setMinimumCount(int count) override;
    void setColumnCount(int count) override;
    int count() const override;
    void dropFiles(const QFileInfoList &files) override;

    QList<QPushButton *> buttons() const;
    //! The grid cell (row, column) of a button; (-1, -1) when it is not in the grid.
    QPair<int, int> cellOf(QPushButton *button) const;

private:
    class ButtonPanelPrivate;
    ButtonPanelPrivate *d;
};
