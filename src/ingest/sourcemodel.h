#pragma once

#include "data/ingestsource.h"

#include <QAbstractListModel>
#include <QIcon>

#include <functional>

namespace Ingest {

class Servers;

//! The sources of every connected ingest server, grouped per server in the
//! server list's order and sorted within it, each labelled as the admin service
//! names it and marked when a job records from it.
class SourceModel : public QAbstractListModel
{
    Q_OBJECT

public:
    //! The user inputs the admin service defines (the default asks the admin connection).
    using UserInputs = std::function<QList<Source>()>;

    explicit SourceModel(QObject *parent = nullptr);
    SourceModel(Servers *servers, const UserInputs &userInputs, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    QList<Source> sources() const { return m_sources; }
    Source currentSource() const { return m_current; }
    void setCurrentSource(const Source &source) { m_current = source; }

    static QString findMatchingSourceName(const QList<Source> &inputs, const Source &source);
    static QStringList userInputNames(const QList<Source> &inputs);

public slots:
    void refresh();
    void onLoggedInChanged();
    void onServersChanged();
    void onJobChanged();

private:
    struct Row
    {
        QString text;
        bool recording = false;
    };

    Servers *m_servers;
    UserInputs m_userInputs;
    QList<Source> m_sources;
    QList<Row> m_rows;
    Source m_current;
};

} // namespace Ingest
