#pragma once

#include "browser/searchfieldwidget.h"

#include <QObject>

class CustomUIWidget;
class ImageButton;
class QBoxLayout;
class QComboBox;
class QHBoxLayout;

class SearchFieldWidget::SearchFieldWidgetPrivate : public QObject
{
    Q_OBJECT

public:
    explicit SearchFieldWidgetPrivate(SearchFieldWidget *widget);
    ~SearchFieldWidgetPrivate() override;

    struct Form
    {
        //! Left to right while the whole row fits, else the choosers above the value.
        QBoxLayout *horizontalLayout = nullptr;
        //! The two choosers; one above the other when even they do not fit side by side.
        QBoxLayout *choosers = nullptr;
        QComboBox *field = nullptr;
        QComboBox *match = nullptr;
        QHBoxLayout *fieldValueLayout = nullptr;
        ImageButton *add = nullptr;
        ImageButton *remove = nullptr;
    };

    void setupForm();
    //! Lays the row out on as few lines as \a width allows.
    void arrange(int width);
    //! The narrowest the row can be made: each line's controls whole.
    int narrowestWidth() const;
    void rebuild();
    //! Appends the choice when its group is among the offered ones.
    bool offer(const FieldChoice &choice);
    static FieldChoice fixedChoice(Search::Field field, int valueType);
    //! False for a field that extends markers: those are not searched here.
    static bool customChoice(const Kelm::CustomMetaDataFieldData &custom, FieldChoice *choice);
    //! A choice that shows a stored criterion no list offers, as it was stored.
    static FieldChoice storedChoice(const Search::Filter &filter);
    void refillFields();
    void fitFieldChooser();
    void refillMatches();
    void addMatch(Search::Match match);
    bool hasChoice() const;
    const FieldChoice &currentChoice() const;
    void setEditor(CustomUIWidget *editor);
    void fitDateEditor();
    void loadFilter(const Search::Filter &filter);
    void announce();

    static QString matchText(Search::Match match);
    static QString colourWord(const QColor &colour);

public slots:
    void onCurrentFieldChanged();
    void onFieldValueChanged();
    void onCurrentMatchChanged();
    void onReturnPressed();

public:
    SearchFieldWidget *q;
    Form form;
    QList<FieldChoice> choices;
    CustomUIWidget *editor = nullptr;
    //! The value type the editor was made for (the file-size editor reports Int).
    int editorType = 0;
    bool updating = true;
    Search::Filter currentFilter;
    QList<Search::Group> groups{Search::SEARCH_ALL_FIELDS};
    QList<Kelm::CustomMetaDataFieldData> customFields;
    QStringList mediaSpaceNames;
    bool populated = false;
    bool extraFields = false;
};
