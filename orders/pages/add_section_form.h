#pragma once

#include <QDialog>
#include <QList>
#include <QString>

#include <memory>

class QAbstractButton;
class QLineEdit;

namespace Ui {
class TAddSectionForm;
}

namespace tarn {

class TCodeEdit;
class TDBCodeEdit;
class TDBRadioGroup;
class TFieldBinder;
class TO90SectionsTable;
class TfrmOrder90View;

// The dialog "Открытие раздела": one section of an order 90 (the page's current section row),
// its code (ceSection), whether it has a questionnaire (rgAction: "Без анкеты", "Новая",
// "Существующая"), the kind of a new questionnaire (rgAnketType), the questionnaire's code
// (edPersonCod) and the button "Анкета >>" that edits a new questionnaire in the page's
// questionnaire rows. OK checks the section before it closes (FormCloseQuery) and puts an
// existing questionnaire's reference into the document; on a read-only document every input is
// locked and nothing is checked. ShowSectionDialog runs it and takes back what Cancel leaves.
// Made for one showing; GUI thread.
class TAddSectionForm final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TAddSectionForm)

public:
    // page: the owner page, whose current section row the dialog edits; not owned.
    TAddSectionForm(TfrmOrder90View &page, bool readOnly, const QString &depoAccount,
                    QWidget *parent = nullptr);
    ~TAddSectionForm() override;

    // "Анкета >>": the section's new questionnaire in the questionnaire form.
    void btnAnketaClick();
    // The inputs follow the choice of questionnaire, its kind and code.
    void rgActionChange();
    // OK's checks; false keeps the dialog open (the user has been told why).
    bool FormCloseQuery();

    // The questionnaires the dialog added (that Cancel leaves without a section).
    const QList<int> &AddedAnkets() const { return m_added; }

    TDBCodeEdit *ceSection() const;
    TDBRadioGroup *rgAction() const;
    TDBRadioGroup *rgAnketType() const;
    TCodeEdit *edPersonCod() const;
    QAbstractButton *btnAnketa() const;

    void done(int result) override;

private:
    // The questionnaire row of the dialog's number, made current; false when there is none.
    bool locateAnketa() const;

    std::unique_ptr<Ui::TAddSectionForm> ui;
    TfrmOrder90View &m_page;
    TO90SectionsTable &m_sections;
    TFieldBinder *m_binder = nullptr; // child
    bool m_readOnly = false;
    int m_anketId = 0; // the section's questionnaire, 0 none
    QList<int> m_added;
};

// Runs the dialog on the page's current section (added: appended just now). OK keeps what the
// dialog did; Cancel drops an added section and puts an existing one back as it was, with a
// new questionnaire entered meanwhile. True for OK.
bool ShowSectionDialog(TfrmOrder90View &page, bool readOnly, const QString &depoAccount,
                       bool added);

} // namespace tarn
