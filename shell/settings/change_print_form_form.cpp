/*
 * Offers three linked choices: the order type fills the version list, the version fills the radio
 * buttons, and a click on a button goes straight into the collection through Choose. Each step
 * empties the levels below it before refilling them. Positions tie the controls to the data: a
 * combo index is the index in Items() or Versions and a button's id the index in Forms, so rows
 * must keep the collection's order. Until SetCollection is called the lists stay empty.
 */
#include "change_print_form_form.h"

#include "ui_change_print_form_form.h"

#include "print_form_choice.h"

#include <QButtonGroup>
#include <QRadioButton>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TChangePrintFormForm::TChangePrintFormForm(QWidget *parent)
    : TfrmBaseDialog(parent)
    , ui(std::make_unique<Ui::TChangePrintFormForm>())
{
    ui->setupUi(pnBody());
    setObjectName(u"ChangePrintFormForm"_s);
    setWindowTitle(u"Настройка отображения печатных форм"_s);
    m_forms = new QButtonGroup(this);
    connect(ui->cbDocType, &QComboBox::currentIndexChanged, this,
            &TChangePrintFormForm::cbDocTypeChange);
    connect(ui->cbDocVersion, &QComboBox::currentIndexChanged, this,
            &TChangePrintFormForm::cbDocVersionChange);
    // idClicked answers the user's click and not setChecked, so marking the current choice in
    // cbDocVersionChange does not write back into the collection.
    connect(m_forms, &QButtonGroup::idClicked, this, &TChangePrintFormForm::rgPrintFormsClick);
    resize(460, 280);
    FormCreate();
}

TChangePrintFormForm::~TChangePrintFormForm() = default;

void TChangePrintFormForm::SetCollection(TDocWithSomePRCollection &collection)
{
    m_collection = &collection;
    // The first item added can move the index from -1 to 0 and run the handler in the middle of
    // filling; with signals held back, it is run once by hand at the end.
    const QSignalBlocker blocker(ui->cbDocType);
    ui->cbDocType->clear();
    for (const TDocPrintFormItem &item : collection.Items())
        ui->cbDocType->addItem(item.OrderName);
    ui->cbDocType->setCurrentIndex(-1);
    cbDocTypeChange();
}

void TChangePrintFormForm::clearForms()
{
    // buttons() returns a list of its own, so taking a button out of the group does not disturb
    // the loop.
    for (QAbstractButton *button : m_forms->buttons()) {
        m_forms->removeButton(button);
        delete button;
    }
}

void TChangePrintFormForm::cbDocTypeChange()
{
    const QSignalBlocker blocker(ui->cbDocVersion);
    ui->cbDocVersion->clear();
    clearForms();
    const int type = ui->cbDocType->currentIndex();
    if (!m_collection || type < 0) {
        ui->cbDocVersion->setCurrentIndex(-1);
        return;
    }
    const TDocPrintFormItem &item = m_collection->Items().at(size_t(type));
    ui->cbDocVersion->addItems(item.VersionCaptions);
    // One version needs no question: its row is hidden and index 0 taken. With two, the row shows
    // at -1 and no forms appear until the user picks one.
    const bool oneVersion = item.Versions.size() == 1;
    ui->layChoice->setRowVisible(ui->cbDocVersion, !oneVersion);
    ui->cbDocVersion->setCurrentIndex(oneVersion ? 0 : -1);
    cbDocVersionChange();
}

TDocPrintFormVersionItem *TChangePrintFormForm::currentVersion() const
{
    const int type = ui->cbDocType->currentIndex();
    const int version = ui->cbDocVersion->currentIndex();
    if (!m_collection || type < 0 || version < 0)
        return nullptr;
    return &m_collection->Items().at(size_t(type)).Versions.at(size_t(version));
}

void TChangePrintFormForm::cbDocVersionChange()
{
    clearForms();
    const TDocPrintFormVersionItem *version = currentVersion();
    if (!version)
        return;
    for (int i = 0; i < version->Forms.size(); ++i) {
        auto *button = new QRadioButton(version->Forms.at(i), ui->rgPrintForms);
        button->setObjectName(u"rbPrintForm%1"_s.arg(i));
        button->setChecked(i == version->CurrentChoice);
        m_forms->addButton(button, i);
        ui->layPrintForms->addWidget(button);
    }
}

void TChangePrintFormForm::rgPrintFormsClick(int index)
{
    if (TDocPrintFormVersionItem *version = currentVersion())
        version->Choose(index);
}

} // namespace tarn
