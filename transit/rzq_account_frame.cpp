/*
 * Edits an account stored as two linked rows: tbl holds the account row, m_id the row with its
 * number and issuer. Setup opens the account first and follows its account_id to the identifier;
 * SaveAccount goes the other way, because the account row needs the identifier's key. Section and
 * type are bound to tbl, while number and issuer are copied to and from their boxes by hand. The
 * query behind the account lookup is rebuilt from the party and the type each time the number box
 * gets the focus.
 */
#include "rzq_account_frame.h"

#include "rzq_db.h"
#include "rzq_identifier_row.h"
#include "rzq_party_frame.h"
#include "ui_rzq_account_frame.h"

#include <foundation/data/field.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <foundation/widgets/data/field_binder.h>
#include <orders/pages/order_page_lookups.h>
#include <ui/code_edit/code_edit.h>

#include <QEvent>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static const QString kAccountTable = u"depo_account_dtls"_s;

TAccountDtlsFrame::TAccountDtlsFrame(QWidget *parent)
    : TFrameBaseTypeF(parent)
    , ui(std::make_unique<Ui::TAccountDtlsFrame>())
    , tbl(std::make_unique<TQVTQuery>())
    , m_id(std::make_unique<TRZQIdentifierRow>())
{
    ui->setupUi(this);
    // With cached updates, edits stay in the dataset while the user types and are written out only
    // on saving.
    tbl->SetCachedUpdates(true);
    TCodeEditColumns &accounts = ui->_account_id->Columns();
    accounts.Clear();
    accounts.Add({u"account_code"_s, u"Код"_s, -30});
    accounts.Add({u"account_type"_s, u"Тип"_s, -20});
    accounts.Add({u"comment"_s, u"Комментарий"_s, -50});
    ui->_account_id->SetCaptionDialog(u"Счет депо"_s);
    SetupCodeLookup(*ui->_account_issuer, u"select * from dl_branches order by branch_code"_s,
                    u"branch_code"_s, u"name"_s, u"Депозитарий / Региональное подразделение"_s);
    SetupCodeLookup(*ui->_account_type,
                    u"select partad_code, display_value from v_partad_dicts "
                    "where partad_dict_id = 'ACCT' order by display_order"_s,
                    u"partad_code"_s, u"display_value"_s, u"Тип счета"_s);
    ui->_account_id->setMaxLength(20);
    ui->_section_name->setMaxLength(17);
    ui->_account_issuer->setMaxLength(5);
    ui->_account_type->setMaxLength(12);
    // Only these two boxes map to columns of the account row. The number and issuer belong to the
    // identifier row, so IsModified has to compare their texts separately.
    ds().Bind(ui->_section_name, u"section_code"_s);
    ds().BindControl(ui->_account_type, u"account_type"_s);
    ui->_account_id->installEventFilter(this);
    _account_idEnter();
}

TAccountDtlsFrame::~TAccountDtlsFrame() = default;

void TAccountDtlsFrame::SetUpOnPage(const TRZQFramePlace &place, const QVariant &key)
{
    // Setup overwrites m_party, so the current one is handed back to it. FollowParty therefore has
    // to be called before this for the lookup to follow that party.
    Setup(place.DC, place.TranzitDocId, place.ReadOnly, m_party, key);
}

void TAccountDtlsFrame::Setup(const QString &dc, int tranzitDocId, bool readOnly,
                              TPartyDtlsFrame *partyFrame, const QVariant &accountKey)
{
    Q_UNUSED(tranzitDocId);
    m_dc = dc;
    m_readOnly = readOnly;
    m_party = partyFrame;
    m_accountKey = accountKey;
    OpenRZQTable(*tbl, kAccountTable, accountKey, readOnly, true);
    // Without an account row there is no identifier to look for, and a null key is passed on.
    const QVariant idKey = tbl->IsEmpty() ? QVariant() : tbl->FieldByName(u"account_id"_s).Value();
    m_id->Open(idKey, readOnly);
    ui->_account_id->setText(m_id->LoadedId());
    ui->_account_issuer->setText(m_id->LoadedIssuer());
    // Only a row in Browse is switched to Edit; a row already being inserted keeps its state.
    if (!readOnly && tbl->State() == TDataSetState::Browse)
        tbl->Edit();
    SetDataSet(tbl.get());
    ui->_account_id->setReadOnly(readOnly);
    ui->_account_issuer->setReadOnly(readOnly);
    // Comes after the dataset is attached, because the query takes the account type from its box.
    _account_idEnter();
}

QVariant TAccountDtlsFrame::SaveAccount()
{
    // Moves text still pending in the bound boxes into the record before anything is saved.
    ds().UpdateRecord();
    // Cuts the stored account's link before m_id->Save works on the identifier row; the link is
    // set again through tbl below. A new account has a null key and nothing to cut.
    const QVariant stored = VarToSQLInteger(m_accountKey);
    if (!stored.isNull())
        ExecSQLFmt(u"update depo_account_dtls set account_id = null where pk = :pk"_s,
                   {{u"pk"_s, stored}});
    // In a read-only frame the identifier keeps the values it was loaded with.
    if (!m_readOnly) {
        m_id->SetId(ui->_account_id->text().trimmed());
        m_id->SetIssuer(ui->_account_issuer->text().trimmed());
    }
    // Has to run before the account is posted, since its result is the account_id of that row.
    const QVariant idKey = m_id->Save();
    if (tbl->State() == TDataSetState::Edit || tbl->State() == TDataSetState::Insert)
        tbl->FieldByName(u"account_id"_s).SetValue(idKey);
    // The returned key replaces the old one, so a second save in the same frame addresses the row
    // just written.
    m_accountKey = PostRZQRecord(*tbl, kAccountTable, TRZQKey::Detail);
    FollowStoredRow(*tbl, m_accountKey);
    return m_accountKey;
}

bool TAccountDtlsFrame::IsModified() const
{
    // Without this, text typed into a bound box but not yet passed to the record would not count
    // as a change.
    ds().UpdateRecord();
    return tbl->Modified() || TextChanged(ui->_account_id->text(), m_id->LoadedId()) ||
           TextChanged(ui->_account_issuer->text(), m_id->LoadedIssuer());
}

bool TAccountDtlsFrame::IsUnfolded() const
{
    // isVisible is false for every child of a page that is not on screen. isHidden tells whether
    // the body itself was hidden, so an unfolded body on an unshown page still counts as unfolded.
    return ui->body->isVisible() || !ui->body->isHidden();
}

void TAccountDtlsFrame::SetUnfolded(bool value)
{
    ui->body->setVisible(value);
}

void TAccountDtlsFrame::_account_idEnter()
{
    const QString person = m_party ? m_party->PersonCode() : QString();
    const QString type = ui->_account_type->text().trimmed();
    QString sql = u"select ca.* from contragentaccounts ca inner join contragents c on "
                  "ca.contragent_id = c.contragent_id where c.person_code = :person_code"_s;
    QVariantMap args{{u"person_code"_s, person}};
    // The condition and its argument are added together, so the SQL never names a parameter that
    // has no value. With an empty type only person_code is bound.
    if (!type.isEmpty()) {
        sql += u" and ca.account_type = :account_type"_s;
        args.insert(u"account_type"_s, type);
    }
    ui->_account_id->SetSQLText(sql, args);
}

QLabel *TAccountDtlsFrame::Caption() const
{
    return ui->_caption;
}

QLabel *TAccountDtlsFrame::TwoLineCaption() const
{
    return ui->_2line_caption;
}

bool TAccountDtlsFrame::eventFilter(QObject *watched, QEvent *event)
{
    // The query is refreshed on entry because party and type may have changed since. The event is
    // not consumed and goes on to the base class.
    if (watched == ui->_account_id && event->type() == QEvent::FocusIn)
        _account_idEnter();
    return TFrameBaseTypeF::eventFilter(watched, event);
}

} // namespace tarn
