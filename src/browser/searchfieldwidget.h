#pragma once

#include "data/customfielddata.h"
#include "data/searchfield.h"
#include "search/filter.h"

#include <QFrame>

class QComboBox;
class QLineEdit;
class QToolButton;

//! One criterion of a saved search: which field, how it matches and the value,
//! with buttons to add a criterion after it or remove it.
class SearchFieldWidget : public QFrame
{
    Q_OBJECT

public:
    explicit SearchFieldWidget(QWidget *parent = nullptr);

    void setCustomFields(const QList<Kelm::CustomMetaDataFieldData> &fields);
    void setMediaSpaceNames(const QStringList &names);
    void setGroups(const QList<Search::Group> &groups);
    void setExtraFields(bool extra);
    //! Fills the field and match lists.
    void populate();

    //! Shows a stored criterion; a field or match the lists lack is added to them
    //! so that nothing of it is lost.
    void setFilter(const Search::Filter &filter);
    //! The criterion; without \a allowIncomplete, one without a value is invalid.
    Search::Filter filter(bool allowIncomplete) const;
    //! A line for tool tips: field, match and value; empty without a value.
    QString filterText() const;

signals:
    void addClicked();
    void removeClicked();
    void activated();
    void changed();

private:
    void addField(const Search::SearchField &field, const QString &title);
    void addMatch(Search::Match match);

    QList<Kelm::CustomMetaDataFieldData> m_customFields;
    QStringList m_mediaSpaceNames;
    QList<Search::Group> m_groups;
    bool m_extraFields = false;
    QList<Search::SearchField> m_fields;
    QComboBox *m_field;
    QComboBox *m_match;
    QLineEdit *m_value;
    QToolButton *m_add;
    QToolButton *m_remove;
};
