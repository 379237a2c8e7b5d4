/*
 * Lists the fields of a dataset as rows of a second, in-memory dataset and shows them in a grid on
 * a dialog. The constructor fixes the four columns and links the grid to the list, so ShowStruct
 * has only rows to write. ShowDataSetStruct runs the whole sequence on a local form and returns
 * when the dialog is closed.
 */
#include "dataset_struct_form.h"

#include "ui_dataset_struct_form.h"

#include <foundation/data/memory_dataset.h>
#include <foundation/system/field_type_name.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TfrmDataSetStruct::TfrmDataSetStruct(QWidget *parent)
    : TfrmBaseDialog(parent)
    , ui(std::make_unique<Ui::TfrmDataSetStruct>())
    , m_struct(std::make_unique<TMemoryDataSet>())
{
    ui->setupUi(pnBody());
    setWindowTitle(u"Структура полей"_s);
    resize(533, 438);
    m_struct->AddField(u"Name"_s, TFieldType::String, 60);
    m_struct->AddField(u"DataType"_s, TFieldType::String, 60);
    m_struct->AddField(u"DataSize"_s, TFieldType::Integer);
    m_struct->AddField(u"Required"_s, TFieldType::Boolean);
    m_struct->Open();
    // Captions pair with fields by position, so this array needs one entry for each AddField
    // above, in the same order; a fifth field without a fifth caption would read past its end.
    const char16_t *labels[] = {u"Название", u"Тип данных", u"Размер", u"Обязательное"};
    for (int i = 0; i < m_struct->FieldCount(); ++i)
        m_struct->Field(i)->DisplayLabel = QString::fromUtf16(labels[i]);
    ui->grStruct->SetDataSet(m_struct.get());
    FormCreate();
}

// The list dies with the members, while the grid is a child widget that lives on until the QWidget
// base destructor. Without the unlinking it would hold a deleted dataset in between.
TfrmDataSetStruct::~TfrmDataSetStruct()
{
    // The grid goes before the list it shows.
    ui->grStruct->SetDataSet(nullptr);
}

// The size the structure view shows: characters of a text field, bytes of a value otherwise
// (the sizes the users know from the program's former storage of values).
static int datasetStructSize(const TField &field)
{
    // A String field declared with 60 characters is listed as 60, an Integer as 4. Types not named
    // here, such as Blob and Memo, show 0.
    switch (field.DataType()) {
    case TFieldType::String:
    case TFieldType::FixedChar:
        return field.Size();
    case TFieldType::Smallint:
    case TFieldType::Boolean:
        return 2;
    case TFieldType::Integer:
    case TFieldType::Date:
    case TFieldType::Time:
        return 4;
    case TFieldType::Largeint:
    case TFieldType::AutoInc:
    case TFieldType::Float:
    case TFieldType::DateTime:
        return 8;
    case TFieldType::BCD:
        return 34;
    default:
        return 0;
    }
}

void TfrmDataSetStruct::ShowStruct(TDataSet &dataSet)
{
    m_struct->Close();
    m_struct->Open();
    if (!dataSet.Active())
        dataSet.Open();
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        const TField &field = *dataSet.Field(i);
        // The four values go in the order of the constructor's AddField calls.
        m_struct->AppendRecord(
            {field.FieldName(), GetFieldTypeName(field), datasetStructSize(field), field.Required});
    }
    m_struct->First();
}

void ShowDataSetStruct(TDataSet &dataSet, QWidget *parent)
{
    TfrmDataSetStruct view(parent);
    view.ShowStruct(dataSet);
    view.exec();
}

} // namespace tarn
