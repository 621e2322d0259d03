#pragma once

#include "browser/assetentry.h"

#include <QWidget>

class QTableView;

namespace AssetMetaData {

class Model;

//! Where the panel shows its four tables: general information, video and
//! audio, timecodes and the comment.
class ViewProvider
{
public:
    virtual ~ViewProvider() = default;
    virtual QTableView *generalView() = 0;
    virtual QTableView *videoAudioView() = 0;
    virtual QTableView *timecodeView() = 0;
    virtual QTableView *commentView() = 0;
};

//! The properties of one browsable entry in four small tables; the name, tape,
//! scene, take and comment are edited in place. Without a provider of its own
//! the panel shows its tables one below the other.
class Panel : public QWidget
{
    Q_OBJECT

public:
    enum LayoutMode { StackedLayout = 0, CompactLayout = 2 };

    explicit Panel(QWidget *parent = nullptr, int layoutMode = StackedLayout, bool readOnly = false);
    ~Panel() override;

    //! Takes the tables from \a provider (not owned) instead of its own.
    void setViewProvider(ViewProvider *provider);
    ViewProvider *viewProvider() const;
    Model *model() const;

public slots:
    void setAsset(const AssetEntry &entry);

private:
    class PanelPrivate;
    PanelPrivate *d;
};

} // namespace AssetMetaData
