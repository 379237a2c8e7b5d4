#pragma once

#include "order_anket_base_view.h"

#include <QString>

class QAbstractButton;
class QLineEdit;

namespace tarn {

class TDBRadioGroup;

// The questionnaire part of the pages of orders 01 and 03: the person of the order (the
// depositor, the section's operator) comes with a new questionnaire ("Новая", CHANGE "1",
// entered through the button "Анкета >>" with the kind chosen in the kind group) or refers to
// the one the depository has ("Существующая", "0": the button and the kind group are off, and
// saving drops a questionnaire the document still holds). The page's own code changing the
// kind group does not ask the user; a user's change is confirmed or taken back. The person's
// code is saved with Latin letters for look-alike Cyrillic ones when it was changed. Not
// registered; GUI thread.
class TfrmOrderAnketChoiceView : public TfrmOrderAnketBaseView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOrderAnketChoiceView)

public:
    ~TfrmOrderAnketChoiceView() override;

    // The questionnaire Open, then the kind of a new questionnaire from its row.
    void Open(int docId) override;
    // Unset groups get "Существующая" and "Юридическое лицо".
    void Activate() override;
    // The person's code in Latin letters when changed, the questionnaire dropped for
    // "Существующая", SaveDetails, then the questionnaire Save.
    void Save() override;

    // "Анкета >>": the questionnaire of the person's code in the chosen kind.
    void BitBtnAnketaClick();
    // The kind group changed: a user's change on a read-only document, or one the user does
    // not confirm, is taken back.
    void rbAnketTypeClick();

    // 0 legal entity (also when none is chosen), 1 individual.
    int AnketKind() const;
    TDBRadioGroup *ChangeGroup() const { return m_change; }
    TDBRadioGroup *KindGroup() const { return m_kind; }
    QAbstractButton *AnketaButton() const { return m_button; }

protected:
    // The controls of the page's layout; not owned.
    struct TAnketChoiceControls
    {
        TDBRadioGroup *Change = nullptr; // bound to CHANGE
        TDBRadioGroup *Kind = nullptr;   // unbound
        QAbstractButton *Button = nullptr;
        QLineEdit *PersonCode = nullptr; // its text is the questionnaire's person
        QString PersonField;             // the body's field of the person
    };

    explicit TfrmOrderAnketChoiceView(QWidget *parent);
    // Sets the groups' items and connects the handlers; from the page's constructor.
    void SetChoiceControls(const TAnketChoiceControls &controls);
    // The CHANGE group's reaction (the pages' rbChangeChange / RBChangeChange).
    void ChangeChosen();
    // The page's own rows saved after the questionnaire was dropped and before the
    // questionnaire rows are written.
    virtual void SaveDetails() {}

private:
    // Sets the kind group without its reaction: from a questionnaire's F_OR_P.
    void setKindQuietly(const QString &fOrP);

    TDBRadioGroup *m_change = nullptr;    // not owned
    TDBRadioGroup *m_kind = nullptr;      // not owned
    QAbstractButton *m_button = nullptr;  // not owned
    QLineEdit *m_personCode = nullptr;    // not owned
    QString m_personField;
    bool m_kindQuiet = false;
};

} // namespace tarn
