#pragma once

#include "widgets/fieldspanel.h"

class IconPanelView;
class QStandardItemModel;

//! A custom field's values as image tiles; a tile without an image shows a person.
//! In editable mode names are typed, images chosen or dropped, tiles deleted.
class IconPanel : public FieldsPanel
{
    Q_OBJECT

public:
    explicit IconPanel(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~IconPanel() override;

    void setTitle(const QString &title) override;
    void setItems(const QStringList &texts, const QList<QPixmap> &images) override;
    void setEditable(bool editable) override;
    void setSelected(const QStringList &texts) override;
    QStringList selected() const override;
    void setColumnCount(int count) override;
    int count() const override;
    void setIconSize(const QSize &size) override;
    void setLockVisible(bool visible) override;
    void dropFiles(const QFileInfoList &files) override;

    IconPanelView *view() const;
    QStandardItemModel *model() const;

    //! Asks the user for an image file; a null picture and an empty name when none
    //! loads. Replaceable so a test need not run a modal dialog.
    static QPair<QPixmap, QString> openImageFile();
    static void setImageFileFunction(QPair<QPixmap, QString> (*open)());

private:
    class IconPanelPrivate;
    IconPanelPrivate *d;
};
