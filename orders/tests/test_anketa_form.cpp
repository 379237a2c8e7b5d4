/*
 * Edits a record's name, INN and person code in a small dialog that tests put in place of the real
 * questionnaire. Install sets the factory in DirectoryServices, and each form made through it
 * notes its kind and version in a static list that the test can read after the form is gone. The
 * field binder carries values between the record and the edits, and they are written back only
 * when the dialog is accepted. ConfirmAnketaForm has to be called before the code that opens the
 * form, as it prepares the typing for the coming modal run.
 */
#include "test_anketa_form.h"

#include <foundation/widgets/data/field_binder.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/tests/modal_dialog.h>

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

TTestAnketaForm::TTestAnketaForm(int kind, int version)
    : m_binder(new TFieldBinder(nullptr, this))
    , edCode(new QLineEdit(this))
    , edName(new QLineEdit(this))
    , edInn(new QLineEdit(this))
    , pnBottom(new QWidget(this))
{
    setWindowTitle(u"Анкета"_s);
    edCode->setObjectName(u"edCode"_s);
    edName->setObjectName(u"edName"_s);
    edInn->setObjectName(u"edInn"_s);
    pnBottom->setObjectName(u"pnBottom"_s);
    auto *buttons = new QHBoxLayout(pnBottom);
    buttons->addWidget(new QPushButton(u"OK"_s, pnBottom));
    buttons->addWidget(new QPushButton(u"Отмена"_s, pnBottom));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(edCode);
    layout->addWidget(edName);
    layout->addWidget(edInn);
    layout->addWidget(pnBottom);
    Made.append({kind, version});
}

void TTestAnketaForm::SetDataSet(TDataSet *dataSet)
{
    m_binder->SetDataSet(dataSet);
    m_binder->Bind(edName, u"name"_s);
    m_binder->Bind(edInn, u"inn"_s);
}

// The code has its own call because the caller chooses its field, while the name and INN fields
// are fixed in SetDataSet.
void TTestAnketaForm::BindPersonCode(const QString &fieldName)
{
    m_binder->Bind(edCode, fieldName);
}

bool TTestAnketaForm::CheckData()
{
    bool valid = true;
    // Goes on after an empty edit, so a form with both empty reports two errors.
    for (const auto &[edit, text] : {std::pair{edName, u"Не заполнено наименование"_s},
                                     std::pair{edInn, u"Не заполнен ИНН"_s}}) {
        if (!edit->text().isEmpty())
            continue;
        SyntaxChecker().AddError(lvError, text, edit, -1);
        valid = false;
    }
    return valid;
}

bool TTestAnketaForm::ShowModal()
{
    // A cancelled run skips UpdateRecord, so what was typed is not written to the record.
    const bool confirmed = exec() == Accepted;
    if (confirmed)
        m_binder->UpdateRecord();
    return confirmed;
}

void TTestAnketaForm::Install()
{
    // Both lists are static and outlive the forms, so an earlier test's entries would otherwise
    // still be there.
    Made.clear();
    Modes.clear();
    DirectoryServices().CreateAnketaForm = [](int kind, int version) {
        return std::make_unique<TTestAnketaForm>(kind, version);
    };
}

void TTestAnketaForm::Uninstall()
{
    DirectoryServices().CreateAnketaForm = nullptr;
}

void ConfirmAnketaForm(const QString &name, const QString &inn)
{
    // The texts are captured by value because this function returns before the form is shown.
    WhenModalShown([name, inn](QDialog *form) {
        for (const auto &[editName, text] :
             {std::pair{u"edName"_s, name}, std::pair{u"edInn"_s, inn}}) {
            // An empty text means the edit is left with what it holds, not cleared.
            if (text.isEmpty())
                continue;
            auto *edit = form->findChild<QLineEdit *>(editName);
            edit->setFocus();
            edit->selectAll();
            // One key event carries the whole text: key clicks take only ASCII.
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, text, Qt::NoModifier);
        }
        // Ends exec() with Accepted, on which ShowModal writes the edits to the record.
        form->accept();
    });
}

} // namespace tarn::test
