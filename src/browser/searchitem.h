#pragma once

#include "data/customfielddata.h"
#include "search/searchdescription.h"

#include <QFrame>

class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;
class SearchFieldWidget;
class SearchItemHeader;

//! One saved search of the search page: a header with its name, a run button and a
//! button that opens its criteria and match rule. Turns itself into a search
//! description and back (the root's filters and rule).
class SearchItem : public QFrame
{
    Q_OBJECT

public:
    explicit SearchItem(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    void setDescription(const Search::Description &description);
    //! For running: complete criteria only.
    Search::Description description() const;
    //! For keeping: half-filled criteria too.
    Search::Description descriptionForSaving() const;
    QString name() const;
    void setActive(bool active);
    bool isActive() const { return m_active; }
    void setCustomFields(const QList<Kelm::CustomMetaDataFieldData> &fields);
    void setMediaSpaceNames(const QStringList &names);
    int criterionCount() const { return m_fields.size(); }
    SearchFieldWidget *criterion(int i) const { return m_fields.value(i); }
    //! Whether the criteria are open (the settings button is checked).
    bool isOpen() const;

signals:
    void headerClicked();
    void activated();
    void changed();

private slots:
    void onAddFieldClicked();
    void onRemoveFieldClicked();
    void onFieldChanged();
    SearchFieldWidget *addSearchField();
    void onSettingsClicked(bool checked);
    void onMatchActivated();
    void onJobNameEditingFinished();

private:
    Search::Description describe(bool allowIncomplete) const;
    void restripe();
    void updateToolTips();
    QString summary() const;

    bool m_active = false;
    QList<SearchFieldWidget *> m_fields;
    QList<Kelm::CustomMetaDataFieldData> m_customFields;
    QStringList m_mediaSpaceNames;
    QList<Search::Group> m_groups{Search::SEARCH_ALL_FIELDS};
    bool m_extraFields = false;
    SearchItemHeader *m_header;
    QLabel *m_icon;
    QLineEdit *m_name;
    QToolButton *m_start;
    QToolButton *m_settings;
    QFrame *m_details;
    QVBoxLayout *m_criteria;
    QComboBox *m_match;
};
