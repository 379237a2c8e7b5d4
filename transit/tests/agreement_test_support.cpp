#include "agreement_test_support.h"

#include <transit/tranzit_pages.h>

#include <orders/order_body_table.h>
#include <orders/order_editor_factory.h>

#include <documents/codes/doc_codes.h>
#include <documents/store/doc_rows.h>
#include <documents/store/tranzit_doc_rows.h>
#include <foundation/data/field.h>
#include <foundation/dm/data_module.h>
#include <foundation/settings/param_store.h>

#include <QRegularExpression>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

namespace {

// Until the agreement text page is registered by the program, the tests open the body row as
// it does: the current version's row of the document's kind, a new one for a new version, with
// "TranzitDocID" published for the pages after it.
class TAgreementRowPage final : public TfrmBaseOrderView
{
public:
    using TfrmBaseOrderView::TfrmBaseOrderView;

    void Open(int docId) override
    {
        const int tranzitDocId = GetCurrentTranzitDocId(docId);
        tblOrder->SetTableName(GetAgreementTableOfDoc(docId).toLower());
        tblOrder->SetKeyCondition(u"tranzit_doc_id"_s, tranzitDocId);
        TfrmBaseOrderView::Open(docId);
        if (tblOrder->State() == TDataSetState::Insert)
            tblOrder->FieldByName(u"tranzit_doc_id"_s).SetValue(tranzitDocId);
        Params()->SetInt(u"TranzitDocID"_s, tranzitDocId);
        SetCaption(u"Ген.соглашение"_s);
    }
};

} // namespace

void AgreementPageTest::SetUp()
{
    OrderPageTest::SetUp();
    if (!m_ready)
        return;
    ProgramOrderPages();
    RegisterTranzitPages();
    TOrderEditorFactory &factory = OrderEditorFactory();
    if (!factory.Find(u"trz_agr_text"_s))
        factory.RegisterView(
            u"trz_agr_text"_s,
            {u"TAgreementRowPage"_s,
             [](QWidget *owner) -> TfrmBaseOrderView * { return new TAgreementRowPage(owner); },
             [](TDocType kind) { return kind == TDocType::dtTranzit; }});
    Exec(u"insert into persons (person_code, short_name, name, is_deponent) values "
         "('DEP000000001', 'Мы', 'Мы полностью', 'Y'), "
         "('DEP000000002', 'Соседи', 'Соседи полностью', 'Y'), "
         "('DEP000000003', 'Поручитель продавца', 'Поручитель продавца', 'Y'), "
         "('DEP000000004', 'Поручитель покупателя', 'Поручитель покупателя', 'Y')"_s);
    Exec(u"insert into securities (security_c, short_name, isactive, dc) values "
         "('RU0001', 'Акция первая', 'Y', 'QVT')"_s);
}

int AgreementPageTest::AddAgreement(int descriptor, TDocStatus status)
{
    const int docId = AddDoc(TDocType::dtTranzit, status, TDocKeepStatus::dksWork, u"A-1"_s);
    Exec(u"insert into tranzit_docs (doc_id, order_desc_id, is_current, originator_code, "
         "recipient_code, contragent_code) values (:d, :od, 'Y', :a, :b, :b)"_s,
         {{u"d"_s, docId}, {u"od"_s, descriptor}, {u"a"_s, kInitiator}, {u"b"_s, kReceiver}});
    // The table is a code constant of the kind.
    Exec(u"insert into "_s + GetAgreementTableOfDoc(docId) + u" (tranzit_doc_id) values (:t)"_s,
         {{u"t"_s, CurrentVersion(docId)}});
    return docId;
}

int AgreementPageTest::CurrentVersion(int docId) const
{
    return Value(u"select tranzit_doc_id from tranzit_docs where doc_id = :d and "
                 "is_current = 'Y'"_s,
                 {{u"d"_s, docId}})
        .toInt();
}

int AgreementPageTest::AddVersion(int docId, const QString &set)
{
    const int previous = CurrentVersion(docId);
    const QString table = GetAgreementTableOfDoc(docId);
    Exec(u"update tranzit_docs set is_current = 'N' where doc_id = :d"_s, {{u"d"_s, docId}});
    Exec(u"insert into tranzit_docs (doc_id, order_desc_id, is_current, originator_code, "
         "recipient_code, contragent_code) select doc_id, order_desc_id, 'Y', originator_code, "
         "recipient_code, contragent_code from tranzit_docs where tranzit_doc_id = :t"_s,
         {{u"t"_s, previous}});
    const int current = CurrentVersion(docId);
    // The columns as the database names them, the key replaced by the new version's.
    TOrderBodyTable row;
    row.SetTableName(table.toLower());
    row.SetKeyCondition(u"tranzit_doc_id"_s, previous);
    row.SetConnectionName(DU()->Connection());
    row.Open();
    QStringList columns;
    for (int i = 0; i < row.FieldCount(); ++i)
        columns << row.Field(i)->FieldName();
    row.Close();
    QStringList values = columns;
    values.replaceInStrings(
        QRegularExpression(u"^tranzit_doc_id$"_s, QRegularExpression::CaseInsensitiveOption),
        u":n"_s);
    Exec(u"insert into "_s + table + u" ("_s + columns.join(u", "_s) + u") select "_s +
             values.join(u", "_s) + u" from "_s + table + u" where tranzit_doc_id = :t"_s,
         {{u"n"_s, current}, {u"t"_s, previous}});
    if (!set.isEmpty())
        Exec(u"update "_s + table + u" set "_s + set + u" where tranzit_doc_id = :n"_s,
             {{u"n"_s, current}});
    return current;
}

} // namespace tarn::test
