/*
 * Fills the security columns of the page's header row from the directory of securities. The boxes
 * are bound straight to that row, and a change of either code goes through takeSecurity, which
 * finds the security within the centre, copies its columns and rebuilds the description text.
 * Setup and takeSecurity both raise m_loading while they fill boxes, so the change signals this
 * causes start no further lookup. The frame has no row of its own to save.
 */
#include "rzq_security_frame.h"

#include "ui_rzq_security_frame.h"

#include <documents/manager/stored_statement.h>
#include <foundation/data/field.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <foundation/log/tarn_log.h>
#include <foundation/widgets/data/field_binder.h>
#include <ui/code_edit/code_edit.h>
#include <ui/code_edit/picked_codes_only.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The columns of the securities view copied into the header row, by the header's names.
static const QString kSecuritySelect =
    u"select state_regi as state_reg_num, isin_code as isin_identifier, issue_type as "
    "security_classification, short_name as security_name, security_classification_cfi, "
    "financial_instrument_type, security_type, face_currency as nominal_ccy_code, face_value as "
    "nominal_amount, serial_number, state_reg_date, proprietary_security_code, issue_category as "
    "security_category from v_securities where dc = :dc and "_s;

// Sets up one of the two code edits: code is the column listed first, name the other code of the
// same security. The captions depend on an exact, case-sensitive match with STATE_REGI; the
// spelling state_regi would be captioned ISIN.
static void setupSecurityLookup(TCustomCodeEdit &edit, const QString &code, const QString &name,
                                int maxLength)
{
    TCodeEditColumns &columns = edit.Columns();
    columns.Clear();
    columns.Add({code, code == u"STATE_REGI"_s ? u"№ Гос. регистрации"_s : u"ISIN"_s, -25});
    columns.Add({name, name == u"STATE_REGI"_s ? u"№ Гос. регистрации"_s : u"ISIN"_s, -25});
    columns.Add({u"short_name"_s, u"Наименование"_s, -50});
    edit.SetCaptionDialog(u"Ценные бумаги"_s);
    edit.setMaxLength(maxLength);
    AllowOnlyPickedCodes(edit);
}

TSecurityInfoFrame::TSecurityInfoFrame(QWidget *parent)
    : TFrameBaseTypeF(parent)
    , ui(std::make_unique<Ui::TSecurityInfoFrame>())
{
    ui->setupUi(this);
    setObjectName(u"security_info"_s);
    setupSecurityLookup(*ui->_security_code, u"STATE_REGI"_s, u"isin_code"_s, 20);
    setupSecurityLookup(*ui->_isin_code, u"isin_code"_s, u"STATE_REGI"_s, 12);
    ds().BindControl(ui->_security_code, u"state_reg_num"_s);
    ds().BindControl(ui->_isin_code, u"isin_identifier"_s);
    ds().Bind(ui->_security_name, u"security_name"_s);
    ds().BindControl(ui->_quantity, u"quantity"_s);
    connect(ui->_security_code, &TCustomCodeEdit::codeChanged, this,
            &TSecurityInfoFrame::_security_codeCodeChange);
    connect(ui->_isin_code, &TCustomCodeEdit::codeChanged, this,
            &TSecurityInfoFrame::_isin_codeCodeChange);
    SetDC(QString());
}

TSecurityInfoFrame::~TSecurityInfoFrame() = default;

void TSecurityInfoFrame::SetDC(const QString &dc)
{
    m_dc = dc;
    // Both edits get the same query, since each list shows both codes. The casts give the braced
    // list one element type.
    for (TCustomCodeEdit *edit : {static_cast<TCustomCodeEdit *>(ui->_security_code),
                                  static_cast<TCustomCodeEdit *>(ui->_isin_code)})
        edit->SetSQLText(u"select STATE_REGI, isin_code, short_name from v_securities "
                         "where dc = :dc"_s,
                         {{u"dc"_s, dc}});
}

void TSecurityInfoFrame::SetUpOnPage(const TRZQFramePlace &place, const QVariant &key)
{
    Q_UNUSED(key);
    Setup(place.DC, place.TranzitDocId, place.Header, place.ReadOnly);
}

void TSecurityInfoFrame::Setup(const QString &dc, int tranzitDocId, TDataSet *headerTable,
                               bool readOnly)
{
    Q_UNUSED(tranzitDocId);
    // Binding the header row fills the code boxes. Without the flag their change signals would
    // look the security up again and overwrite the columns stored with the document by the
    // directory's present values.
    m_loading = true;
    SetDC(dc);
    m_readOnly = readOnly;
    m_header = headerTable;
    SetDataSet(headerTable);
    RefreshDescription();
    m_loading = false;
}

void TSecurityInfoFrame::_security_codeCodeChange()
{
    takeSecurity(u"state_regi"_s, ui->_security_code->text().trimmed());
}

void TSecurityInfoFrame::_isin_codeCodeChange()
{
    takeSecurity(u"isin_code"_s, ui->_isin_code->text().trimmed());
}

// Copies the security whose given column equals code into the header row. An empty code, a
// read-only page or a missing header row ends it before any query.
void TSecurityInfoFrame::takeSecurity(const QString &column, const QString &code)
{
    if (m_loading || m_readOnly || !m_header || code.isEmpty())
        return;
    // Copying writes both code columns, and so changes the box the user did not touch. Choosing an
    // ISIN, for instance, also sets state_reg_num, whose box would otherwise start a second
    // lookup.
    m_loading = true;
    {
        // The query belongs to the slot, so the reference to it is used only inside this block.
        TQuerySlot slot;
        // column is one of the two constants of the handlers above.
        TQVTQuery &security = slot.Open(kSecuritySelect + column + u" = :code"_s,
                                        {{u"dc"_s, m_dc}, {u"code"_s, code}});
        // A code that is not found leaves the header row as it was and does not put it into
        // editing.
        if (!security.IsEmpty()) {
            if (m_header->State() == TDataSetState::Browse)
                m_header->Edit();
            // Fields are paired by name through the aliases in kSecuritySelect: state_regi arrives
            // as state_reg_num. A column the header row lacks is skipped, so copying one more
            // column takes only another alias in that query.
            for (int i = 0; i < security.FieldCount(); ++i) {
                const TField &from = *security.Field(i);
                TField *to = m_header->FindField(from.FieldName());
                if (!to)
                    continue;
                // Only texts are cut, and a field size of 0 means no limit. For example, a name of
                // 60 characters going into a field of size 35 is logged and keeps its first 35.
                QVariant value = from.Value();
                // The directory's texts may be wider than the document's columns.
                if (to->Size() > 0 && value.typeId() == QMetaType::QString &&
                    value.toString().size() > to->Size()) {
                    // Logged before the cut, while value still holds the full text.
                    WriteLogFmt(u"Значение «%1» поля %2 ценной бумаги %3 сокращено до %4 символов"_s,
                                value.toString(), to->FieldName(), code, to->Size());
                    value = value.toString().left(to->Size());
                }
                // Empty directory values are copied too, so that nothing of the previously chosen
                // security remains in the column.
                to->SetValue(value);
            }
        }
    }
    RefreshDescription();
    m_loading = false;
}

void TSecurityInfoFrame::RefreshDescription()
{
    ui->_security_info->setPlainText(m_header ? RZQSecurityDescription(*m_header) : QString());
}

QString RZQSecurityDescription(const TDataSet &header)
{
    // A row still being inserted is described even if the dataset reports itself empty; otherwise
    // no row means no text.
    if (header.IsEmpty() && header.State() != TDataSetState::Insert)
        return {};
    // A column the dataset lacks reads as empty text, which add then leaves out, so header rows
    // with fewer columns can be described too.
    const auto text = [&](const QString &name) {
        const TField *field = header.FindField(name);
        return field ? field->AsString().trimmed() : QString();
    };
    QString description;
    // Each part brings its own closing separator, so a non-empty description ends with "; " as
    // well.
    const auto add = [&](const QString &caption, const QString &value) {
        if (!value.isEmpty())
            description += caption + u": "_s + value + u"; "_s;
    };
    add(u"Дата гос. регистрации"_s, text(u"state_reg_date"_s));
    add(u"Код вида финансового инструмента"_s, text(u"financial_instrument_type"_s));
    add(u"Вид ценной бумаги"_s, text(u"security_classification"_s));
    add(u"Категория ценной бумаги"_s, text(u"security_category"_s));
    add(u"Тип ценной бумаги"_s, text(u"security_type"_s));
    add(u"№ выпуска"_s, text(u"serial_number"_s));
    const QString amount = text(u"nominal_amount"_s);
    const QString currency = text(u"nominal_ccy_code"_s);
    // With 1000 and RUB the part reads "1000 RUB"; with one of them missing it is the other alone,
    // and with both missing the empty currency makes add drop the caption.
    add(u"Номинал"_s, amount.isEmpty() ? currency
                                       : currency.isEmpty() ? amount : amount + u' ' + currency);
    add(u"Частный идентификационный код ценной бумаги"_s, text(u"proprietary_security_code"_s));
    add(u"Код вида ценной бумаги (CFI)"_s, text(u"security_classification_cfi"_s));
    return description;
}

} // namespace tarn
