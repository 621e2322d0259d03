#pragma once

#include "data/customfielddata.h"
#include "search/filter.h"

#include <QFrame>

//! One criterion of a saved search: a chooser of the field, a chooser of the match,
//! an editor of the value (the custom-field editor for the field's type) and two
//! buttons that ask the owner to add a criterion after this one or remove it.
//! Turns the three choices into a filter and a filter back into them.
class SearchFieldWidget : public QFrame
{
    Q_OBJECT

public:
    //! One entry of the field chooser.
    struct FieldChoice {
        QString name;
        Search::SearchField field;
        //! A Qt meta type id; 0 means none.
        int valueType = 0;
        //! The values that go into the filter; empty when any value may be typed.
        QStringList values;
        //! What the chooser shows for the values, index by index; empty: the values.
        QStringList labels;
        //! Bounds of an integer editor; -1 means none.
        int minimum = -1;
        int maximum = -1;

        bool isValid() const { return !name.isEmpty() && valueType != 0; }
    };

    explicit SearchFieldWidget(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~SearchFieldWidget() override;

    void setCustomFields(const QList<Kelm::CustomMetaDataFieldData> &fields);
    //! The values offered for the media-space field.
    void setMediaSpaceNames(const QStringList &names);
    //! Which field groups are offered; SEARCH_ALL_FIELDS offers every group.
    void setGroups(const QList<Search::Group> &groups);
    //! Offers five more fixed fields.
    void setExtraFields(bool extra);
    //! Builds the choices; until then the setters only store their data.
    void populate();

    //! Shows a criterion; emits nothing. A stored criterion whose field or match
    //! the lists do not offer is shown as stored, so that it is written back
    //! unchanged.
    void setFilter(const Search::Filter &filter);
    //! The criterion; without \a allowIncomplete, one without a usable value is empty.
    Search::Filter filter(bool allowIncomplete) const;
    //! The criterion as one line for the saved search's summary; empty when there
    //! is nothing to show.
    QString filterText() const;

    //! The entries of the field chooser, in its order.
    QList<FieldChoice> choices() const;

    //! As narrow as the widest of the row's parts: a narrow panel lays the
    //! row out over more lines rather than cut its last controls.
    QSize minimumSizeHint() const override;

signals:
    void addClicked();
    void removeClicked();
    void activated();
    void changed();

protected:
    bool event(QEvent *event) override;

private:
    class SearchFieldWidgetPrivate;
    SearchFieldWidgetPrivate *d;
};
