#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

//! The bar under the asset view that pages through paged search results.
class AssetResults : public QWidget
{
    Q_OBJECT

public:
    explicit AssetResults(QWidget *parent = nullptr);
    ~AssetResults() override;

    void setPageCount(int count);
    void setCurrentPage(int page);
    int currentPage() const;

    QPushButton *previousButton() const;
    QPushButton *nextButton() const;
    QLabel *label() const;

signals:
    void pageChanged(int page);

private:
    class AssetResultsPrivate;
    AssetResultsPrivate *d;
};
