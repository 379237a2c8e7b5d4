/*
 * Runs a modal dialog around an editable combo box and turns its final text back into a list
 * index. ChooseOneOfCombo creates the form, calls Setup before exec, and asks ChosenIndex only
 * after OK.
 */
#include "choice_form.h"

#include "ui_choice_form.h"

#include <foundation/widgets/ui_support/button_glyph.h>

#include <QApplication>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TfrmChoice::TfrmChoice(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TfrmChoice>())
{
    ui->setupUi(this);
    LoadButtonGlyph(ui->btnOk, u"OKBTN"_s);
    LoadButtonGlyph(ui->btnCancel, u"CANCELBTN"_s);
    connect(ui->btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->cbVariants, &QComboBox::currentIndexChanged, this, &TfrmChoice::cbVariantsChange);
}

TfrmChoice::~TfrmChoice() = default;

void TfrmChoice::Setup(const QString &caption, const QString &prompt, const QStringList &variants,
                       int defaultIndex, const QStringList &hints)
{
    setWindowTitle(caption);
    ui->lbPromt->setText(prompt);
    m_hints = hints;
    m_hintsMatch = hints.size() == variants.size();
    ui->edHint->setVisible(m_hintsMatch);

    // Refilling the combo would fire cbVariantsChange for passing states. The blocker holds until
    // Setup returns and silences the final selection too, hence the direct call below.
    const QSignalBlocker blocker(ui->cbVariants);
    ui->cbVariants->clear();
    ui->cbVariants->addItems(variants);
    ui->cbVariants->setCurrentIndex(
        defaultIndex >= 0 && defaultIndex < variants.size() ? defaultIndex : 0);
    cbVariantsChange(ui->cbVariants->currentIndex());
    adjustSize();
}

int TfrmChoice::ChosenIndex() const
{
    // The combo is editable: what counts is the text it shows, which the user may have typed.
    const QComboBox *combo = ui->cbVariants;
    const QString text = combo->currentText();
    // Checked before the search so that equal entries stay apart: with "A" listed twice and the
    // second chosen this answers 1, while findText would answer 0.
    if (combo->currentIndex() >= 0 && combo->itemText(combo->currentIndex()) == text)
        return combo->currentIndex();
    // MatchFixedString compares whole texts without regard to case, so a typed "abc" finds the
    // entry "ABC".
    return combo->findText(text, Qt::MatchFixedString);
}

void TfrmChoice::cbVariantsChange(int index)
{
    // An empty list leaves the combo at index -1, for which value() gives an empty hint.
    ui->edHint->setText(m_hintsMatch ? m_hints.value(index) : QString());
}

int ChooseOneOfCombo(const QStringList &variants, const QString &caption, const QString &prompt,
                     int defaultIndex, const QStringList &hints)
{
    TfrmChoice form(QApplication::activeWindow());
    form.Setup(caption, prompt, variants, defaultIndex, hints);
    return form.exec() == QDialog::Accepted ? form.ChosenIndex() : -1;
}

} // namespace tarn
