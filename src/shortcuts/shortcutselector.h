#pragma once

#include <QColor>
#include <QFrame>
#include <functional>

class KelmToolbar;
class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class ShortCutLineEdit;
class ShortCutsSandbox;

//! Shows one command of the sandbox and lets the user add a typed key sequence,
//! remove one, and put the command on the shortcuts toolbar.
class ShortCutSelector : public QFrame
{
    Q_OBJECT

public:
    //! Asks or tells the user (title, text, whether Yes/No is asked); the answer
    //! is true for Yes. A message box unless a test sets another.
    using Prompt = std::function<bool(const QString &, const QString &, bool)>;

    explicit ShortCutSelector(QWidget *parent = nullptr);

    void setSandbox(ShortCutsSandbox *sandbox);
    void setToolbar(KelmToolbar *toolbar) { m_toolbar = toolbar; }
    void setShortCut(const QString &key);
    ShortCutLineEdit *lineEdit() const { return m_lineEdit; }
    //! Says which of the command's stored keys were refused; hidden when none was.
    QLabel *clashLabel() const { return m_clash; }
    QListWidget *list() const { return m_list; }

    static void setPrompt(Prompt prompt);
    //! The text colour of a command whose stored keys were refused.
    static QColor clashColour();

public slots:
    void assign();
    void remove();
    void onAddToToolbar(bool checked);

private:
    bool mayAssign(const QKeySequence &sequence) const;
    void updateStates();

    QString m_currentKey;
    KelmToolbar *m_toolbar = nullptr;
    ShortCutsSandbox *m_sandbox = nullptr;
    QLabel *m_icon;
    QLabel *m_name;
    QLabel *m_description;
    QLabel *m_clash;
    QListWidget *m_list;
    ShortCutLineEdit *m_lineEdit;
    QPushButton *m_assign;
    QPushButton *m_remove;
    QCheckBox *m_toolbarBox;
};
