#include "order62_model.h"
#include "cursor_clone.h"
#include "field_refs.h"
#include "order62_values.h"

#include <ownerlists/codes/owner_codes.h>
#include <ownerlists/directory/kept_write_statements.h>
#include <ownerlists/directory/owner_directory.h>
#include <ownerlists/lookups/corp_action_lookups.h>

#include <foundation/data/client_dataset.h>
#include <foundation/data/qvt_query.h>
#include <documents/manager/doc_numbers.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/dataset_utils.h>
#include <foundation/log/tarn_log.h>
#include <platform/core/exceptions.h>

#include <QHash>
#include <QSet>

#include <optional>
#include <utility>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// The twelve datasets, one row each: table, key, the master's index and the field linking to
// it, the statement that loads the document's rows (:doc_id bound), the blocked category a new
// row gets, and whether the rows are shared person rows ('O2', person_id read as
// ol_shareholder_id).
struct TOrder62SetInfo
{
    const char16_t *Table;
    const char16_t *Key;
    int Master;
    const char16_t *LinkField;
    const char16_t *Sql;
    const char16_t *BlockedCategory;
    bool PersonRows;
};

#define OL_BLOCKED_SQL                                                                            \
    u"select bl.* from ((ol_blocked bl inner join ol_sec_balances sb on (bl.ol_sec_balance_id = " \
    "sb.ol_sec_balance_id)) inner join ol_shareholders sh on (sb.ol_shareholder_id = "            \
    "sh.ol_shareholder_id)) inner join ol_register_list rl on (sh.ol_register_id = "              \
    "rl.ol_register_id) where rl.doc_id = :doc_id and blocked_category = :category "              \
    "order by bl.ol_blocked_id"

const TOrder62SetInfo kOrder62Sets[TDBOrder62::kDataSetCount] = {
    {u"ol_order62_rest", u"ol_order62_rest_id", -1, nullptr,
     u"select * from ol_order62_rest where doc_id = :doc_id order by ol_order62_rest_id", nullptr,
     false},
    {u"ol_register_list", u"ol_register_id", -1, nullptr,
     u"select * from ol_register_list where doc_id = :doc_id order by ol_register_id", nullptr,
     false},
    {u"ol_shareholders", u"ol_shareholder_id", TDBOrder62::dsRegisterLists, u"ol_register_id",
     u"select sh.* from ol_shareholders sh inner join ol_register_list rl on (sh.ol_register_id = "
     "rl.ol_register_id) where rl.doc_id = :doc_id order by sh.ol_shareholder_id",
     nullptr, false},
    {u"ol_sec_balances", u"ol_sec_balance_id", TDBOrder62::dsShareholders, u"ol_shareholder_id",
     u"select sb.* from (ol_sec_balances sb inner join ol_shareholders sh on "
     "(sb.ol_shareholder_id = sh.ol_shareholder_id)) inner join ol_register_list rl on "
     "(sh.ol_register_id = rl.ol_register_id) where rl.doc_id = :doc_id "
     "order by sb.ol_sec_balance_id",
     nullptr, false},
    {u"ol_blocked", u"ol_blocked_id", TDBOrder62::dsSecBalances, u"ol_sec_balance_id",
     OL_BLOCKED_SQL, u"BLK", false},
    {u"ol_blocked", u"ol_blocked_id", TDBOrder62::dsSecBalances, u"ol_sec_balance_id",
     OL_BLOCKED_SQL, u"FRZ", false},
    {u"ol_blocked", u"ol_blocked_id", TDBOrder62::dsSecBalances, u"ol_sec_balance_id",
     OL_BLOCKED_SQL, u"SPB", false},
    {u"person_reg_docs", u"person_reg_doc_id", TDBOrder62::dsShareholders, u"ol_shareholder_id",
     u"select pr.person_reg_doc_id, pr.person_id as ol_shareholder_id, pr.person_type, "
     "pr.doc_type, pr.doc_num, pr.doc_ser, pr.doc_date, pr.org, pr.doc_type_name, pr.doc_place "
     "from (person_reg_docs pr inner join ol_shareholders sh on (pr.person_id = "
     "sh.ol_shareholder_id and pr.person_type = 'O2')) inner join ol_register_list rl on "
     "(sh.ol_register_id = rl.ol_register_id) where rl.doc_id = :doc_id "
     "order by pr.person_id, pr.person_reg_doc_id",
     nullptr, true},
    {u"phones", u"phone_id", TDBOrder62::dsShareholders, u"ol_shareholder_id",
     u"select ph.phone_id, ph.person_id as ol_shareholder_id, ph.person_type, ph.phone_type, "
     "ph.phone_num from (phones ph inner join ol_shareholders sh on (ph.person_id = "
     "sh.ol_shareholder_id and ph.person_type = 'O2')) inner join ol_register_list rl on "
     "(sh.ol_register_id = rl.ol_register_id) where rl.doc_id = :doc_id order by ph.phone_id",
     nullptr, true},
    {u"ol_tax_exempts", u"ol_tax_exempt_id", TDBOrder62::dsShareholders, u"ol_shareholder_id",
     u"select te.* from (ol_tax_exempts te inner join ol_shareholders sh on "
     "(te.ol_shareholder_id = sh.ol_shareholder_id)) inner join ol_register_list rl on "
     "(sh.ol_register_id = rl.ol_register_id) where rl.doc_id = :doc_id "
     "order by te.ol_tax_exempt_id",
     nullptr, false},
    {u"ol_codes", u"ol_codes_id", TDBOrder62::dsShareholders, u"ol_shareholder_id",
     u"select sd.ol_codes_id, sd.person_id as ol_shareholder_id, sd.person_type, sd.id, "
     "sd.scheme_name, sd.issuer from (ol_codes sd inner join ol_shareholders sh on "
     "(sd.person_id = sh.ol_shareholder_id and sd.person_type = 'O2')) inner join "
     "ol_register_list rl on (sh.ol_register_id = rl.ol_register_id) where rl.doc_id = :doc_id "
     "order by sd.ol_codes_id",
     nullptr, true},
    {u"bank_props", u"bank_prop_id", TDBOrder62::dsShareholders, u"ol_shareholder_id",
     u"select bp.prop_curr, bp.bank_name, bp.bank_city, bp.bank_bic, bp.bank_corr, bp.inn, "
     "bp.pay_accoun, bp.addition, bp.currency_c, bp.ow_acc_n1, bp.ow_acc_n2, bp.ow_addr1, "
     "bp.ow_addr2, bp.owner_inn, bp.owner_iin, bp.ow_acc, bp.ow_swift, bp.ow_bn_n1, bp.ow_bn_n2, "
     "bp.ow_bn_a1, bp.ow_bn_a2, bp.ow_b_swift, bp.ow_b_bic, bp.bank_acc_c, bp.md_bn_n1, "
     "bp.md_bn_n2, bp.md_bn_a1, bp.md_bn_a2, bp.md_b_swift, bp.md_b_bic, bp.kpp, bp.proper_cod, "
     "bp.pay_name, bp.person_code, bp.person_type, bp.bank_prop_id, "
     "bp.person_id as ol_shareholder_id, bp.bp_add_info from (bank_props bp inner join "
     "ol_shareholders sh on ((bp.person_id = sh.ol_shareholder_id) and (bp.person_type = "
     "'O2'))) inner join ol_register_list rl on (sh.ol_register_id = rl.ol_register_id) "
     "where rl.doc_id = :doc_id order by bp.bank_prop_id",
     nullptr, true},
};

#undef OL_BLOCKED_SQL

const QString kOrder62DetailIndex = u"foren_key"_s;

QString o62Text(const char16_t *text)
{
    return text ? QString::fromUtf16(text) : QString();
}

QString keyOf(int index)
{
    return o62Text(kOrder62Sets[index].Key);
}

bool editing(const TDataSet &set)
{
    return set.State() == TDataSetState::Edit || set.State() == TDataSetState::Insert;
}

qint32 nextId(const QString &key)
{
    return DocCounters().NextId(key);
}

TDBOrder62 *g_openModel = nullptr;

constexpr const char16_t *kShareholderCategories[] = {u"DEL", u"ADD"};
constexpr const char16_t *kRegisterListCategories[] = {u"", u"ADD", u"REP", u"CHN", u"DEL"};

} // namespace

TShareholderCategory StrToShareholderCategory(const QString &code)
{
    for (int i = 0; i < 2; ++i)
        if (code.compare(o62Text(kShareholderCategories[i]), Qt::CaseInsensitive) == 0)
            return TShareholderCategory(i);
    throw Exception(u"StrToShareholderCategory, неправильное значение [%1]"_s.arg(code));
}

QString ShareholderCategoryToStr(TShareholderCategory category)
{
    return o62Text(kShareholderCategories[int(category)]);
}

TRegisterListCategory StrToRegisterListCategory(const QString &code)
{
    for (int i = 0; i < 5; ++i)
        if (code.compare(o62Text(kRegisterListCategories[i]), Qt::CaseInsensitive) == 0)
            return TRegisterListCategory(i);
    return TRegisterListCategory::None;
}

QString RegisterListCategoryToStr(TRegisterListCategory category)
{
    return o62Text(kRegisterListCategories[int(category)]);
}

QString GetRegisterListCaption(int messageFunction, const QString &code)
{
    if (messageFunction == 1)
        return u"Список владельцев ценных бумаг"_s;
    if (code.isEmpty())
        return {};
    if (code == u"ADD"_s)
        return u"Дораскрытие нераскрытого остатка на счете в НКО ЗАО ЖВТ"_s;
    if (code == u"REP"_s)
        return u"Замена"_s;
    if (code == u"CHN"_s)
        return u"Изменение данных"_s;
    if (code == u"DEL"_s)
        return u"Удаление"_s;
    return code;
}

TDBOrder62 *OpenOrder62Model()
{
    return g_openModel;
}

void SetOpenOrder62Model(TDBOrder62 *model)
{
    g_openModel = model;
}

// ---------------------------------------------------------------------------------------------
// Creation

const QString &TDBOrder62::DetailIndexName()
{
    return kOrder62DetailIndex;
}

namespace {

enum TNewBalanceField : int { nbId, nbSecurity, nbRegNum, nbIssuer, nbIsin, nbShortName, nbTotal };
enum TNewBalanceRestField : int { nrSecurity, nrRegNum, nrIsin, nrShortName };

} // namespace

struct TDBOrder62::TFieldsUsed
{
    TFieldRefs ScrolledHolder{{u"ol_shareholder_id"_s}};
    TFieldRefs ScrolledBalance{{u"ol_sec_balance_id"_s}};
    TFieldRefs NewBalance{{u"ol_sec_balance_id"_s, u"proprietary_security_code"_s,
                           u"state_reg_num"_s, u"ps_issuer"_s, u"isin_identifier"_s,
                           u"short_name"_s, u"total_quantity"_s}};
    TFieldRefs NewBalanceRest{
        {u"security_code"_s, u"state_regi"_s, u"isin_code"_s, u"short_name"_s}};
    TFieldRefs OrderCurrency{{u"currency_code"_s}};
};

TDBOrder62::TDBOrder62(int docId)
    : m_docId(docId), m_fields(std::make_unique<TFieldsUsed>())
{
    m_indexList.SetIndex(u"doc_id"_s, docId);
    if (docId != -1) {
        // A corporate action's own document carries its registered list.
        int id = -1;
        if (GetSQLValueFmt(u"select count(*) from ol_corp_actions where doc_id = :doc_id"_s,
                           {{u"doc_id"_s, docId}})
                .toInt() > 0)
            id = GetCorpActionIDByDocID(docId);
        else
            id = GetOrder62CorpActionID(docId);
        SetCorpActionID(id);
    }
    open();
    fillSecurityNames();
    m_manualEdit = std::make_unique<TManualEdit>(*this);
}

TDBOrder62::~TDBOrder62()
{
    if (g_openModel == this)
        g_openModel = nullptr;
    for (int i = kDataSetCount - 1; i >= 0; --i)
        if (m_sets[size_t(i)])
            m_sets[size_t(i)]->SetMasterLink(nullptr, {}, {});
}

void TDBOrder62::open()
{
    const QString connection = DU() ? DU()->Connection() : QString();
    for (int i = 0; i < kDataSetCount; ++i) {
        const TOrder62SetInfo &info = kOrder62Sets[i];
        auto set = std::make_unique<TQVTADOClientDataSet>();
        QString name = o62Text(info.Table);
        if (info.BlockedCategory)
            name += u"_"_s + o62Text(info.BlockedCategory);
        set->setObjectName(name);
        set->SetConnection(connection);
        set->SetSQL(o62Text(info.Sql));
        set->SetParam(u"doc_id"_s, m_docId);
        if (info.BlockedCategory)
            set->SetParam(u"category"_s, o62Text(info.BlockedCategory));
        set->SetUpdateTable(o62Text(info.Table));
        set->KeyFields = {o62Text(info.Key)};
        if (info.PersonRows)
            set->RenamedFields = {u"person_id"_s, u"ol_shareholder_id"_s};
        set->SetCachedUpdates(true);
        set->OpenData();
        set->AddIndex(u"key"_s, o62Text(info.Key));
        if (info.Master >= 0)
            set->AddIndex(kOrder62DetailIndex, o62Text(info.LinkField));
        m_sets[size_t(i)] = std::move(set);
    }
    for (int i = 0; i < kDataSetCount; ++i) {
        const TOrder62SetInfo &info = kOrder62Sets[i];
        TQVTADOClientDataSet &set = GetDataSet(i);
        if (info.Master >= 0)
            set.SetMasterLink(&GetDataSet(info.Master), o62Text(info.LinkField), kOrder62DetailIndex);
        const QString category = o62Text(info.BlockedCategory);
        const bool person = info.PersonRows;
        set.OnNewRecord = [category, person](TDataSet &row) {
            if (!category.isEmpty())
                row.FieldByName(u"blocked_category"_s).SetValue(category);
            if (person)
                row.FieldByName(u"person_type"_s).SetValue(u"O2"_s);
        };
        set.AfterScroll = [this](TDataSet &) { scrolled(); };
    }
    GetDataSet(dsRests).AfterPost = [this](TDataSet &) { fillSecurityNames(); };
    scrolled();
}

void TDBOrder62::scrolled()
{
    // Every scroll of every dataset passes here: a bulk fill scrolls thousands of times, and
    // nobody reads the indexes before it ends (EndBlockRead sets them).
    if (m_blockRead > 0) {
        m_scrolledInBlock = true;
        return;
    }
    const auto current = [this](int index, TFieldRefs &id) {
        const TQVTADOClientDataSet *set = m_sets[size_t(index)].get();
        return !set || set->IsEmpty() ? -1 : id.Of(*set).Get(0).AsInteger();
    };
    m_indexList.SetIndex(u"ol_shareholder_id"_s, current(dsShareholders, m_fields->ScrolledHolder));
    m_indexList.SetIndex(u"ol_sec_balance_id"_s, current(dsSecBalances, m_fields->ScrolledBalance));
}

void TDBOrder62::fillSecurityNames()
{
    m_securityNames.clear();
    TQVTADOClientDataSet &rests = GetDataSet(dsRests);
    if (!rests.IsEmpty()) {
        const int code = rests.FieldByName(u"security_code"_s).Index();
        const int name = rests.FieldByName(u"short_name"_s).Index();
        for (int row = 0; row < rests.RecordCount(); ++row)
            m_securityNames << rests.RowValue(row, code).toString().trimmed() + u'=' +
                                   rests.RowValue(row, name).toString().trimmed();
        return;
    }
    if (m_docId == -1 || m_corpActionDocId != m_docId)
        return;
    TQuerySlot slot;
    TQVTQuery &query = slot.Open(
        u"select distinct car.security_c, car.short_name from ol_corp_actions ca inner join "
        "ol_corp_action_rests car on ca.corp_action_id = car.corp_action_id "
        "where ca.doc_id = :doc_id"_s,
        {{u"doc_id"_s, m_docId}});
    for (query.First(); !query.Eof(); query.Next())
        m_securityNames << query.GetStr(u"security_c"_s) + u'=' + query.GetStr(u"short_name"_s);
}

QString TDBOrder62::GetSecurityName(const QString &securityCode) const
{
    const QString prefix = securityCode.trimmed() + u'=';
    for (const QString &line : m_securityNames)
        if (line.startsWith(prefix))
            return line.mid(prefix.size());
    return {};
}

TQVTADOClientDataSet &TDBOrder62::GetDataSet(int index) const
{
    if (index < 0 || index >= kDataSetCount)
        throw EArgumentError(u"Нет набора данных списка владельцев с номером %1"_s.arg(index));
    return *m_sets[size_t(index)];
}

const QString &TDBOrder62::ShareholderCloneIndexName()
{
    static const QString name = u"fs"_s;
    return name;
}

std::unique_ptr<TCursorClone> TDBOrder62::CloneCursor(int index) const
{
    return std::make_unique<TCursorClone>(GetDataSet(index));
}

TCursorClone &TDBOrder62::GetCloneDataSet(int index)
{
    TDataSet &source = GetDataSet(index); // throws for an index of no dataset
    std::unique_ptr<TCursorClone> &clone = m_clones[size_t(index)];
    if (!clone) {
        clone = std::make_unique<TCursorClone>(source);
        if (index == dsShareholders)
            clone->AddIndex(ShareholderCloneIndexName(),
                            u"sh_dtl_code;account_code;shareholder_category"_s);
    }
    return *clone;
}

QList<TDataSet *> TDBOrder62::DataSets() const
{
    QList<TDataSet *> sets;
    for (const auto &set : m_sets)
        sets.append(set.get());
    return sets;
}

// ---------------------------------------------------------------------------------------------
// Changes

void TDBOrder62::ApplyUpdates()
{
    QList<TQVTADOClientDataSet *> sets;
    for (const auto &set : m_sets)
        sets.append(set.get());
    PostDataSets(DataSets());
    {
        const TKeptWriteStatements kept({sets.cbegin(), sets.cend()});
        ApplyClientDataSetUpdates(sets);
    }
    m_modified = false;
}

bool TDBOrder62::IsModified() const
{
    return m_modified || DataSetsModified(DataSets());
}

void TDBOrder62::PostEdits()
{
    PostDataSets(DataSets());
    m_modified = true;
}

void TDBOrder62::CancelUpdates()
{
    for (const auto &set : m_sets) {
        if (editing(*set))
            set->Cancel();
        set->CancelUpdates();
    }
}

QList<int> TDBOrder62::GetSavePoints()
{
    QList<int> points;
    for (const auto &set : m_sets)
        points.append(set->SavePoint());
    return points;
}

void TDBOrder62::SetSavePoints(const QList<int> &points)
{
    if (points.size() != kDataSetCount)
        throw EArgumentError(u"Нужно %1 точек сохранения списка владельцев"_s.arg(kDataSetCount));
    // Details first, so that a master rolled back does not leave them showing stale rows.
    for (int i = kDataSetCount - 1; i >= 0; --i)
        GetDataSet(i).RollBackToSavePoint(points.at(i));
}

void TDBOrder62::BeginBlockRead(qsizetype expectedRows, const QStringList &perRow)
{
    // Only the pending edits are posted: disabled controls would also stop the details
    // following their masters, which every walk here relies on.
    PostDataSets(DataSets());
    // A bulk fill reads the directory a few statements at a time, once per shareholder: they
    // are prepared once for the whole block instead of once per read; and it makes new rows
    // by the thousand, whose ids are drawn in blocks instead of one trip to the counters each.
    if (m_blockRead++ == 0) {
        m_blockReadStatements = std::make_unique<TKeptStatementsScope>();
        m_blockReadIds = std::make_unique<TIdBlockScope>();
    }
    if (expectedRows > 0)
        m_blockReadIds->ExpectIds(expectedRows, perRow);
}

void TDBOrder62::EndBlockRead()
{
    if (m_blockRead > 0 && --m_blockRead == 0) {
        m_blockReadIds.reset();
        m_blockReadStatements.reset();
        if (std::exchange(m_scrolledInBlock, false)) {
            // Also called as a failed block unwinds: nothing may leave here.
            try {
                scrolled();
            } catch (const Exception &e) {
                WriteLog(u"Индексы списка владельцев не обновлены: "_s + e.Message());
            }
        }
    }
}

void TDBOrder62::SetMessageFunction(const QString &code)
{
    m_messageFunction = code == u"NEWM"_s ? 1 : code == u"AMND"_s ? 2 : 0;
}

void TDBOrder62::SetCorpActionID(int id)
{
    if (id == m_corpActionId)
        return;
    m_corpActionId = id;
    m_hasCorpAction = id != -1;
    m_corpActionDocId = id == -1 ? -1 : GetCorpActionDocID(id);
    m_corpActionList.reset();
}

void TDBOrder62::SetHasCorpAction(bool value)
{
    m_hasCorpAction = value;
    m_nomineePayment = false;
    if (!value) {
        m_corpActionId = -1;
        m_corpActionDocId = -1;
        m_corpActionList.reset();
        return;
    }
    TQuerySlot slot;
    TQVTQuery &action = slot.Open(
        u"select transf_pro from ol_corp_actions where corp_action_id = :id"_s,
        {{u"id"_s, m_corpActionId}});
    const bool allowed = !action.IsEmpty() && action.GetStr(u"transf_pro"_s).trimmed() == u"Y"_s;
    TDataSet &holders = GetDataSet(dsShareholders);
    m_nomineePayment =
        allowed && !holders.IsEmpty() &&
        holders.FieldByName(u"payment_from_nominee"_s).AsString().trimmed() == u"Y"_s;
}

QString TDBOrder62::GetOrderCurrencyCode() const
{
    if (!m_order || !m_order->Active() || m_order->IsEmpty())
        return {};
    return m_fields->OrderCurrency.Of(*m_order).Get(0).AsString().trimmed();
}

bool TDBOrder62::CheckBankPropCurrency() const
{
    if (GetBankPropType() != TBankPropType::Currency)
        return true;
    TDataSet &props = GetDataSet(dsBankProps);
    if (props.IsEmpty())
        return true;
    const QString currency = props.FieldByName(u"currency_c"_s).AsString().trimmed();
    return currency.isEmpty() || currency == GetOrderCurrencyCode();
}

TBankPropType TDBOrder62::GetBankPropType() const
{
    const QString currency =
        HasCorpAction() ? GetCorpActionCurrencyCode(m_corpActionId).trimmed() : GetOrderCurrencyCode();
    return currency.isEmpty() || currency == u"RUB"_s ? TBankPropType::Rouble
                                                      : TBankPropType::Currency;
}

const TOrder62FormatRules &TDBOrder62::GetFormatRules()
{
    m_formatRules.LoadRules(m_corpActionDocId > 0 ? GetLastAdviceDocID(m_corpActionDocId) : -1);
    return m_formatRules;
}

// ---------------------------------------------------------------------------------------------
// Register lists and shareholders

void TDBOrder62::post(int index)
{
    TQVTADOClientDataSet &set = GetDataSet(index);
    if (editing(set))
        set.Post();
}

void TDBOrder62::AddRegisterList(TRegisterListCategory category)
{
    TQVTADOClientDataSet &lists = GetDataSet(dsRegisterLists);
    lists.Append();
    lists.FieldByName(u"doc_id"_s).SetValue(m_docId);
    lists.FieldByName(u"ol_register_id"_s).SetValue(nextId(u"ol_register_id"_s));
    lists.FieldByName(u"register_list_category"_s).SetValue(RegisterListCategoryToStr(category));
    lists.Post();
}

void TDBOrder62::FindRegisterList(TRegisterListCategory category)
{
    TQVTADOClientDataSet &lists = GetDataSet(dsRegisterLists);
    for (lists.First(); !lists.Eof(); lists.Next())
        if (lists.FieldByName(u"register_list_category"_s).AsString() ==
            RegisterListCategoryToStr(category))
            return;
    AddRegisterList(category);
}

TRegisterListCategory TDBOrder62::GetRegisterListCategory() const
{
    return StrToRegisterListCategory(
        GetDataSet(dsRegisterLists).FieldByName(u"register_list_category"_s).AsString());
}

void TDBOrder62::AddShareholder(TShareholderCategory category, bool post)
{
    TQVTADOClientDataSet &holders = GetDataSet(dsShareholders);
    holders.Append();
    holders.FieldByName(u"ol_shareholder_id"_s).SetValue(nextId(u"ol_shareholder_id"_s));
    holders.FieldByName(u"shareholder_category"_s).SetValue(ShareholderCategoryToStr(category));
    if (post) {
        holders.Post();
        AddMissingSecBalances();
    }
}

void TDBOrder62::CopyShareholder(TShareholderCategory category)
{
    TQVTADOClientDataSet &holders = GetDataSet(dsShareholders);
    if (holders.IsEmpty())
        throw Exception(u"TDBOrder62.CopyShareholder: Отсутствуе исходная запись"_s);
    const TRecordSnapshot row = SaveRecordToVariant(holders);
    AddShareholder(category, true);
    holders.Edit();
    RestoreRecordByName(holders, row,
                  {u"ol_register_id"_s, u"ol_shareholder_id"_s, u"shareholder_category"_s});
}

void TDBOrder62::deleteAll(int index)
{
    TQVTADOClientDataSet &set = GetDataSet(index);
    if (editing(set))
        set.Cancel();
    while (!set.IsEmpty()) {
        set.First();
        set.Delete();
    }
}

void TDBOrder62::deleteCurrentBalances()
{
    TQVTADOClientDataSet &balances = GetDataSet(dsSecBalances);
    if (editing(balances))
        balances.Cancel();
    while (!balances.IsEmpty()) {
        balances.First();
        deleteAll(dsBlocked);
        deleteAll(dsFrozen);
        deleteAll(dsStoragePlaces);
        balances.Delete();
    }
}

void TDBOrder62::DeleteCurrentShareholder()
{
    TQVTADOClientDataSet &holders = GetDataSet(dsShareholders);
    if (editing(holders))
        holders.Cancel();
    if (holders.IsEmpty())
        return;
    deleteAll(dsPhones);
    deleteAll(dsRegDocs);
    deleteCurrentBalances();
    deleteAll(dsTaxExempts);
    deleteAll(dsCodes);
    deleteAll(dsBankProps);
    holders.Delete();
}

void TDBOrder62::DeleteCurrentRegisterList()
{
    TQVTADOClientDataSet &lists = GetDataSet(dsRegisterLists);
    if (lists.IsEmpty())
        return;
    TQVTADOClientDataSet &holders = GetDataSet(dsShareholders);
    while (!holders.IsEmpty()) {
        holders.First();
        DeleteCurrentShareholder();
    }
    lists.Delete();
}

void TDBOrder62::DeleteAllRegisterLists()
{
    TQVTADOClientDataSet &lists = GetDataSet(dsRegisterLists);
    while (!lists.IsEmpty()) {
        lists.First();
        DeleteCurrentRegisterList();
    }
}

void TDBOrder62::Clear()
{
    DeleteAllRegisterLists();
    deleteAll(dsRests);
    if (!m_order || !m_order->Active())
        return;
    if (m_order->State() != TDataSetState::Browse)
        m_order->Cancel();
    while (!m_order->IsEmpty()) {
        m_order->First();
        m_order->Delete();
    }
}

bool TDBOrder62::HasShareholders()
{
    // Every shareholder row belongs to a register list of this document.
    TQVTADOClientDataSet &lists = GetDataSet(dsRegisterLists);
    const TBookmark at = lists.GetBookmark();
    bool found = false;
    for (lists.First(); !found && !lists.Eof(); lists.Next())
        found = !GetDataSet(dsShareholders).IsEmpty();
    if (!lists.IsEmpty())
        lists.GotoBookmark(at);
    return found;
}

void TDBOrder62::AddSecBalance(bool post)
{
    const TQVTADOClientDataSet &rests = GetDataSet(dsRests);
    TQVTADOClientDataSet &balances = GetDataSet(dsSecBalances);
    balances.Append();
    const TFieldRefs &to = m_fields->NewBalance.Of(balances);
    const TFieldRefs &from = m_fields->NewBalanceRest.Of(rests);
    to.Get(nbId).SetValue(nextId(u"ol_sec_balance_id"_s));
    to.Get(nbSecurity).SetValue(from.Get(nrSecurity).Value());
    to.Get(nbRegNum).SetValue(from.Get(nrRegNum).Value());
    to.Get(nbIssuer).SetValue(u"QAVT"_s);
    to.Get(nbIsin).SetValue(from.Get(nrIsin).Value());
    to.Get(nbShortName).SetValue(from.Get(nrShortName).Value());
    to.Get(nbTotal).SetValue(u"0"_s);
    if (post)
        balances.Post();
}

void TDBOrder62::AddMissingSecBalances()
{
    TQVTADOClientDataSet &rests = GetDataSet(dsRests);
    TQVTADOClientDataSet &balances = GetDataSet(dsSecBalances);
    if (rests.RecordCount() == balances.RecordCount())
        return;
    const int code = balances.FieldByName(u"proprietary_security_code"_s).Index();
    for (rests.First(); !rests.Eof(); rests.Next()) {
        const QString security = rests.FieldByName(u"security_code"_s).AsString();
        bool present = false;
        for (int row = 0; !present && row < balances.RecordCount(); ++row)
            present = balances.RowValue(row, code).toString() == security;
        if (!present)
            AddSecBalance(true);
    }
}

// ---------------------------------------------------------------------------------------------
// Packed forms

QList<TRecordSnapshot> TDBOrder62::keepRows(int index) const
{
    TQVTADOClientDataSet &set = GetDataSet(index);
    QList<TRecordSnapshot> rows;
    for (set.First(); !set.Eof(); set.Next())
        rows.append(SaveRecordToVariant(set));
    set.First();
    return rows;
}

void TDBOrder62::appendRows(int index, const QList<TRecordSnapshot> &rows)
{
    TQVTADOClientDataSet &set = GetDataSet(index);
    const QString key = keyOf(index);
    const QString link = o62Text(kOrder62Sets[index].LinkField);
    for (const TRecordSnapshot &row : rows) {
        set.Append();
        // The link to the current master was filled by the master link, person_type and the
        // blocked category by OnNewRecord.
        RestoreRecordByName(set, row, {key, link, u"person_type"_s, u"blocked_category"_s});
        set.FieldByName(key).SetValue(nextId(key));
        set.Post();
    }
}

TShareholderPack TDBOrder62::GetShareholderData()
{
    PostDataSets(DataSets());
    TShareholderPack pack;
    pack.Row = SaveRecordToVariant(GetDataSet(dsShareholders));
    pack.RegDocs = keepRows(dsRegDocs);
    pack.Phones = keepRows(dsPhones);
    pack.TaxExempts = keepRows(dsTaxExempts);
    pack.Codes = keepRows(dsCodes);
    pack.BankProps = keepRows(dsBankProps);
    TQVTADOClientDataSet &balances = GetDataSet(dsSecBalances);
    for (balances.First(); !balances.Eof(); balances.Next())
        pack.Balances.append({SaveRecordToVariant(balances), keepRows(dsBlocked),
                              keepRows(dsFrozen), keepRows(dsStoragePlaces)});
    balances.First();
    return pack;
}

void TDBOrder62::writeShareholder(const TShareholderPack &pack, bool renewCode)
{
    TQVTADOClientDataSet &holders = GetDataSet(dsShareholders);
    if (!editing(holders))
        holders.Edit();
    RestoreRecordByName(holders, pack.Row,
                  {u"ol_register_id"_s, u"ol_shareholder_id"_s, u"shareholder_category"_s});
    if (renewCode)
        holders.FieldByName(u"shareholder_code"_s)
            .SetValue(MakeNumberedCode(holders.FieldByName(u"sh_dtl_code"_s).AsString(),
                                       holders.FieldByName(u"ol_shareholder_id"_s).AsInteger()));
    // Posted before its child rows are written: they follow the posted row.
    holders.Post();
    for (const auto &[index, rows] :
         {std::pair{int(dsRegDocs), &pack.RegDocs}, std::pair{int(dsPhones), &pack.Phones},
          std::pair{int(dsTaxExempts), &pack.TaxExempts}, std::pair{int(dsCodes), &pack.Codes},
          std::pair{int(dsBankProps), &pack.BankProps}}) {
        deleteAll(index);
        appendRows(index, *rows);
    }
    deleteCurrentBalances();
    TQVTADOClientDataSet &balances = GetDataSet(dsSecBalances);
    for (const TSecBalancePack &balance : pack.Balances) {
        balances.Append();
        RestoreRecordByName(balances, balance.Row, {u"ol_sec_balance_id"_s, u"ol_shareholder_id"_s});
        balances.FieldByName(u"ol_sec_balance_id"_s).SetValue(nextId(u"ol_sec_balance_id"_s));
        balances.Post();
        appendRows(dsBlocked, balance.Blocked);
        appendRows(dsFrozen, balance.Frozen);
        // Storage-place rows travel with their balance, so a copied or undone shareholder
        // keeps them.
        appendRows(dsStoragePlaces, balance.StoragePlaces);
    }
}

void TDBOrder62::SetShareholderData(const TShareholderPack &pack)
{
    writeShareholder(pack, RenewShareholderCodes);
}

QList<TRegisterListPack> TDBOrder62::GetRegisterListsData()
{
    BeginBlockRead();
    QList<TRegisterListPack> packs;
    try {
        TQVTADOClientDataSet &lists = GetDataSet(dsRegisterLists);
        TQVTADOClientDataSet &holders = GetDataSet(dsShareholders);
        for (lists.First(); !lists.Eof(); lists.Next()) {
            TRegisterListPack pack{SaveRecordToVariant(lists), {}};
            for (holders.First(); !holders.Eof(); holders.Next())
                pack.Shareholders.append(GetShareholderData());
            packs.append(pack);
        }
        lists.First();
    } catch (...) {
        EndBlockRead();
        throw;
    }
    EndBlockRead();
    return packs;
}

void TDBOrder62::SetRegisterListsData(const QList<TRegisterListPack> &packs)
{
    BeginBlockRead();
    try {
        DeleteAllRegisterLists();
        TQVTADOClientDataSet &lists = GetDataSet(dsRegisterLists);
        TQVTADOClientDataSet &holders = GetDataSet(dsShareholders);
        for (const TRegisterListPack &pack : packs) {
            lists.Append();
            RestoreRecordByName(lists, pack.Row, {u"ol_register_id"_s});
            if (m_docId != -1)
                lists.FieldByName(u"doc_id"_s).SetValue(m_docId);
            lists.FieldByName(u"ol_register_id"_s).SetValue(nextId(u"ol_register_id"_s));
            if (lists.FieldByName(u"register_list_category"_s).AsString().trimmed().isEmpty())
                lists.FieldByName(u"register_list_category"_s).SetValue(u"ADD"_s);
            lists.Post();
            for (const TShareholderPack &holder : pack.Shareholders) {
                holders.Append();
                holders.FieldByName(u"ol_shareholder_id"_s).SetValue(nextId(u"ol_shareholder_id"_s));
                holders.FieldByName(u"shareholder_category"_s)
                    .SetValue(GetVarFieldValue(holder.Row, u"shareholder_category"_s));
                writeShareholder(holder, RenewShareholderCodes);
            }
        }
    } catch (...) {
        EndBlockRead();
        throw;
    }
    EndBlockRead();
}

// ---------------------------------------------------------------------------------------------
// Rest totals

void TDBOrder62::forEveryRow(int index, const std::function<void(TDataSet &set, int row)> &visit)
{
    TQVTADOClientDataSet &set = GetDataSet(index);
    const TOrder62SetInfo &info = kOrder62Sets[index];
    if (editing(set))
        set.Post();
    // A plain value and a flag rather than an optional captured by the lambda: gcc's
    // optimiser took the optional's value for possibly uninitialised there.
    const bool hadRow = !set.IsEmpty();
    const TBookmark at = hadRow ? set.GetBookmark() : TBookmark{};
    const bool linked = info.Master >= 0;
    const auto relink = [&] {
        if (!linked)
            return;
        set.SetMasterLink(&GetDataSet(info.Master), o62Text(info.LinkField), kOrder62DetailIndex);
        if (hadRow)
            set.GotoBookmark(at);
    };
    if (linked)
        set.SetMasterLink(nullptr, {}, {});
    try {
        for (int row = 0; row < set.RecordCount(); ++row)
            visit(set, row);
    } catch (...) {
        relink();
        throw;
    }
    relink();
}

void TDBOrder62::deleteEveryRow(int index, const std::function<bool(TDataSet &set, int row)> &drop)
{
    TQVTADOClientDataSet &set = GetDataSet(index);
    const TOrder62SetInfo &info = kOrder62Sets[index];
    if (editing(set))
        set.Post();
    const bool linked = info.Master >= 0;
    const auto relink = [&] {
        if (linked)
            set.SetMasterLink(&GetDataSet(info.Master), o62Text(info.LinkField), kOrder62DetailIndex);
    };
    if (linked)
        set.SetMasterLink(nullptr, {}, {});
    try {
        // From the last row: the rows still to be asked about keep their places.
        for (int row = set.RecordCount() - 1; row >= 0; --row)
            if (drop(set, row)) {
                set.SetRecNo(row + 1);
                set.Delete();
            }
    } catch (...) {
        relink();
        throw;
    }
    relink();
}

namespace {

using o62::DecimalOf;
using o62::StoredTotal;

QVariant o62Value(TDataSet &set, int row, const QString &field)
{
    return set.RowValue(row, set.FieldByName(field).Index());
}

} // namespace

TDBOrder62::TRecountResult TDBOrder62::RecountRests()
{
    PostDataSets(DataSets());
    TRecountResult result;

    // The corporate action's type-4 rests, read once: a frozen quantity whose registration
    // number is listed for its security is already among them.
    QSet<QString> listedFrozen;
    if (m_corpActionId != -1) {
        TQuerySlot slot;
        TQVTQuery &query = slot.Open(
            u"select security_c, reg_no from ol_corp_action_rests where rest_type = '4' and "
            "corp_action_id = :id"_s,
            {{u"id"_s, m_corpActionId}});
        for (query.First(); !query.Eof(); query.Next())
            listedFrozen.insert(query.GetStr(u"security_c"_s) + u'\x1f' + query.GetStr(u"reg_no"_s));
    }
    QHash<int, QString> balanceSecurity;
    forEveryRow(dsSecBalances, [&](TDataSet &set, int row) {
        balanceSecurity.insert(o62Value(set, row, u"ol_sec_balance_id"_s).toInt(),
                               o62Value(set, row, u"proprietary_security_code"_s).toString().trimmed());
    });
    QHash<int, TBcd> frozen;
    forEveryRow(dsFrozen, [&](TDataSet &set, int row) {
        const int balance = o62Value(set, row, u"ol_sec_balance_id"_s).toInt();
        const QString regNo = o62Value(set, row, u"order_reg_num"_s).toString().trimmed();
        if (listedFrozen.contains(balanceSecurity.value(balance) + u'\x1f' + regNo))
            return;
        frozen[balance] += DecimalOf(o62Value(set, row, u"blocked_quantity"_s));
    });

    QSet<int> changeLists;
    forEveryRow(dsRegisterLists, [&](TDataSet &set, int row) {
        if (o62Value(set, row, u"register_list_category"_s).toString().trimmed() == u"CHN"_s)
            changeLists.insert(o62Value(set, row, u"ol_register_id"_s).toInt());
    });
    QSet<int> deletedHolders;
    forEveryRow(dsShareholders, [&](TDataSet &set, int row) {
        const bool inChange = changeLists.contains(o62Value(set, row, u"ol_register_id"_s).toInt());
        if (o62Value(set, row, u"shareholder_category"_s).toString().trimmed() != u"ADD"_s) {
            ++result.DeletedCount;
            if (!inChange)
                ++result.DeletedOutsideChanges;
            deletedHolders.insert(o62Value(set, row, u"ol_shareholder_id"_s).toInt());
        } else {
            ++result.AddedCount;
            if (!inChange)
                ++result.AddedOutsideChanges;
        }
    });
    TSecCollection totals;
    forEveryRow(dsSecBalances, [&](TDataSet &set, int row) {
        const int balance = o62Value(set, row, u"ol_sec_balance_id"_s).toInt();
        const TBcd quantity =
            DecimalOf(o62Value(set, row, u"total_quantity"_s)) - frozen.value(balance);
        const QString code = balanceSecurity.value(balance);
        if (deletedHolders.contains(o62Value(set, row, u"ol_shareholder_id"_s).toInt()))
            totals.AddDeleted(code, quantity);
        else
            totals.AddAdded(code, quantity);
    });

    // Every total is worked out before any row changes, so an overflow changes nothing.
    struct TRestTotals
    {
        TBookmark Row;
        TBcd Added, Deleted, Total;
    };
    QList<TRestTotals> rows;
    TQVTADOClientDataSet &rests = GetDataSet(dsRests);
    for (int row = 0; row < rests.RecordCount(); ++row) {
        const QString code = o62Value(rests, row, u"security_code"_s).toString().trimmed();
        const TBcd added = totals.GetAdded(code);
        const TBcd deleted = totals.GetDeleted(code);
        TBcd total = DecimalOf(o62Value(rests, row, u"rest"_s));
        if (m_messageFunction == 2)
            total = total - DecimalOf(o62Value(rests, row, u"opened"_s));
        total = total - added + deleted;
        const std::optional<TBcd> stored = StoredTotal(total);
        if (!stored)
            throw Exception(u"Итог по бумаге %1 (%2) не помещается в 32 знака с 14 знаками после "
                            "запятой"_s.arg(code, total.ToText()));
        rests.SetRecNo(row + 1);
        rows.append({rests.GetBookmark(), added, deleted, *stored});
    }
    const std::optional<TBookmark> at =
        rests.IsEmpty() ? std::nullopt : std::optional<TBookmark>(rests.GetBookmark());
    for (const TRestTotals &row : rows) {
        rests.GotoBookmark(row.Row);
        bool changed = false;
        for (const auto &[field, value] : {std::pair{u"added"_s, row.Added},
                                           std::pair{u"deleted"_s, row.Deleted},
                                           std::pair{u"total"_s, row.Total}}) {
            if (DecimalOf(rests.FieldByName(field).Value()) == value &&
                !rests.FieldByName(field).IsNull())
                continue;
            if (!editing(rests))
                rests.Edit();
            rests.FieldByName(field).SetValue(value.ToText());
            changed = true;
        }
        if (changed)
            rests.Post();
    }
    if (at)
        rests.GotoBookmark(*at);
    UpdateTotalRestText();
    return result;
}

} // namespace tarn
