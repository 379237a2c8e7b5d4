/*
 * Turns the ADD_INFO text into three parts and back, and lets the user edit those parts.
 * LoadAddInfo splits the field into the controls; Parts collects them again and StoreAddInfo
 * composes the text for the field.
 */
#include "add_info170.h"

#include "ui_add_info170.h"

#include "order_page_lookups.h"

#include <foundation/data/dataset.h>
#include <foundation/data/field.h>
#include <ui/code_edit/code_edit.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static constexpr char16_t kAddInfo170BicTag[] = u"/BIC/";
static constexpr char16_t kAddInfo170GtdlTag[] = u"/GTDL/";

QString ComposeAddInfo(const TAddInfo170Parts &parts)
{
    QString text = parts.Code;
    if (!parts.Bic.trimmed().isEmpty())
        text += QString::fromUtf16(kAddInfo170BicTag) + parts.Bic;
    if (parts.Gtdl)
        text += QString::fromUtf16(kAddInfo170GtdlTag);
    return text;
}

TAddInfo170Parts SplitAddInfo(const QString &text)
{
    const qsizetype bic = text.indexOf(QString::fromUtf16(kAddInfo170BicTag));
    const qsizetype gtdl = text.indexOf(QString::fromUtf16(kAddInfo170GtdlTag));
    TAddInfo170Parts parts;
    // With both tags present the code ends at "/BIC/"; "12345/GTDL/" has no BIC tag, so the code
    // ends at the flag's tag.
    parts.Code = text.left(bic >= 0 ? bic : gtdl >= 0 ? gtdl : text.size());
    if (bic >= 0) {
        // The flag's tag is expected at the end: the BIC is what lies between the two tags.
        const qsizetype start = bic + 5;
        // The 5 and 6 are the lengths of the two tags and must change with them.
        // "12345/BIC/XXXXRU00/GTDL/" has 24 characters and start 10, so 24 - 10 - 6 = 8 are the
        // BIC.
        const qsizetype length = text.size() - start - (gtdl >= 0 ? 6 : 0);
        // The length can be negative: in "/BIC/GTDL/" the tags share a slash, which gives 10 - 5 -
        // 6 = -1, and mid would take -1 as "to the end".
        if (length > 0)
            parts.Bic = text.mid(start, length);
    }
    parts.Gtdl = gtdl >= 0;
    return parts;
}

TfrmAddInfo170::TfrmAddInfo170(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TfrmAddInfo170>())
{
    ui->setupUi(this);
    // Which directory the code comes from is ours to choose: the clients and investors, whose
    // questionnaires the depositor keeps.
    SetupCodeLookup(*ui->CEAnketaCode, u"select person_code, short_name from q_clients"_s,
                    u"person_code"_s, u"short_name"_s, u"Клиенты и инвесторы"_s,
                    ui->edAnketaName);
    connect(ui->CEAnketaCode, &QLineEdit::textEdited, this, &TfrmAddInfo170::CEAnketaCodeChange);
    connect(ui->cbGTDL, &QCheckBox::clicked, this, &TfrmAddInfo170::cbGTDLClick);
}

TfrmAddInfo170::~TfrmAddInfo170() = default;

void TfrmAddInfo170::LoadAddInfo(const TDataSet &table, bool readOnly)
{
    // A closed table or an absent field is shown as three empty parts.
    const TField *field = table.Active() ? table.FindField(u"ADD_INFO"_s) : nullptr;
    const TAddInfo170Parts parts = SplitAddInfo(field ? field->Text() : QString());
    ui->CEAnketaCode->SetCode(parts.Code);
    ui->edBIC->setText(parts.Bic);
    ui->edBIC->setModified(false);
    ui->cbGTDL->setChecked(parts.Gtdl);
    ui->CEAnketaCode->setReadOnly(readOnly);
    ui->edBIC->setReadOnly(readOnly);
    ui->cbGTDL->setEnabled(!readOnly);
    m_changed = false;
}

TAddInfo170Parts TfrmAddInfo170::Parts() const
{
    return {ui->CEAnketaCode->text(), ui->edBIC->text(), ui->cbGTDL->isChecked()};
}

void TfrmAddInfo170::StoreAddInfo(TDataSet &table) const
{
    const QString text = ComposeAddInfo(Parts());
    TField &field = table.FieldByName(u"ADD_INFO"_s);
    // An equal text is not written, so storing unchanged parts leaves the field alone.
    if (field.Text() != text)
        field.SetText(text);
}

bool TfrmAddInfo170::IsChanged() const
{
    // The BIC edit has no slot here; its own modified mark tells of typing.
    return m_changed || ui->edBIC->isModified();
}

} // namespace tarn
