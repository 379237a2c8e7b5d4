/*
 * Replaces the owner list of an order with the rows of an owner-list file, or puts the order back
 * as it was when a row is refused. Run first checks the rows against the order and asks the user
 * about doubtful points, then deletes the old list and adds the rows one by one, grouped by owner.
 * The steps pass their result on through the current rows of the model's datasets: the shareholder
 * that is current receives the next data and balance. A refusal is kept in m_lastMessage, and save
 * points taken before the deletion undo a partial import.
 */
#include "owner_list_import.h"

#include <ownerlists/lookups/corp_action_lookups.h>
#include <ownerlists/model/field_refs.h>
#include <ownerlists/model/order62_model.h>
#include <ownerlists/model/order62_values.h>

#include <documents/manager/doc_numbers.h>
#include <foundation/data/client_dataset.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/data_module.h>
#include <foundation/services/message_service.h>
#include <foundation/text/rus_dates.h>
#include <platform/core/exceptions.h>

#include <QScopeGuard>

#include <algorithm>
#include <utility>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

namespace {

constexpr int kMaxOwnerCode = 12;

bool importEditing(const TDataSet &set)
{
    return set.State() == TDataSetState::Edit || set.State() == TDataSetState::Insert;
}

// Does nothing for a set that is not in edit or insert, so callers may use it without knowing
// whether an earlier step has already posted the row.
void postImportRow(TDataSet &set)
{
    if (importEditing(set))
        set.Post();
}

QDate importDateOf(const QVariant &value)
{
    if (value.typeId() == QMetaType::QString)
        return OwnerListImportDate(value.toString());
    return value.toDate();
}

QString rowText(const TDataSet &set, int row, const TField &field)
{
    return set.RowValue(row, field.Index()).toString().trimmed();
}

// These enums are positions in the name lists of TOwnerListImport::TFields, so an enum and its
// list must change together and keep the same order.
enum TImportRestField : int { irSecurity, irRest };
enum TImportHolderField : int {
    ihId, ihDtlCode, ihCode, ihOwnStatus, ihTaxType, ihPayType, ihAccType
};
enum TImportBalanceField : int { ibSecurity, ibTotal, ibId };
enum TImportBlockedField : int { ikId, ikBalanceId, ikType, ikQuantity };

// The file's columns the import reads of every row; from icOwnStatus on, the ones that name a
// shareholder's code directly, each going into the field of ihOwnStatus onwards.
enum TImportColumn : int {
    icOwnerId, icFixDate, icFirmId, icCurrency, icSecurity, icQuantity, icPledge, icOgrnDoc,
    icDocum, icOwnStatus, icTmTaxType, icPayType, icAccType
};
constexpr const char16_t *kImportColumns[] = {
    u"OwnerID", u"FIXDATE", u"FIRMID", u"currency_c", u"SECURITYID", u"QUANTITY", u"PLEDGE",
    u"OGRNDOC", u"Docum", u"OWN_STATUS", u"TM_TAX_T", u"PAY_TYPE", u"ACC_TYPE"};
// Catches a name added without its enumerator or the reverse; two names swapped in the list would
// still pass.
static_assert(std::size(kImportColumns) == icAccType + 1);

// An empty text is a quantity of zero with ok true; ok is false only for a text that TBcd cannot
// parse. A decimal comma is turned into a point first, so "12,5" is read as 12.5.
TBcd importQuantityOf(QStringView text, bool &ok)
{
    text = text.trimmed();
    if (text.isEmpty()) {
        ok = true;
        return {};
    }
    const std::optional<TBcd> value =
        TBcd::FromText(text.contains(u',') ? text.toString().replace(u',', u'.') : text.toString());
    ok = value.has_value();
    return value.value_or(TBcd());
}

// An owner's key: its code as the client code is made of it, trimmed and in upper case. Rows
// are grouped, compared and coded by it alike, so "ab1" and "AB1" are one owner.
QString ownerImportKey(const TOwnerListColumnRefs::TRowColumns &columns)
{
    return columns.Trimmed(icOwnerId).toUpper();
}

// Stable, on the owner's key read once per row instead of once per comparison.
void sortByOwner(QList<TOwnerListImportRow> &rows, TOwnerListColumnRefs &columns)
{
    std::vector<std::pair<QString, TOwnerListImportRow>> keyed;
    keyed.reserve(size_t(rows.size()));
    for (TOwnerListImportRow &row : rows) {
        // The key has to be read while the row still holds its texts, before the move on the next
        // line.
        QString owner = ownerImportKey(columns.Of(row));
        keyed.emplace_back(std::move(owner), std::move(row));
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    for (qsizetype i = 0; i < rows.size(); ++i)
        rows[i] = std::move(keyed[size_t(i)].second);
}

} // namespace

// The number a code carries after the key and one separating character, or 0 when there is none:
// for the key "AB", "AB_12" gives 12, while "AB" itself and "AB_x" give 0. MakeNewOwnerCode adds
// one to the largest of these.
qint64 OwnerCodeNumber(const QString &key, const QString &code)
{
    if (code.size() <= key.size() || !code.startsWith(key))
        return 0;
    bool ok = false;
    const qint64 number = code.mid(key.size() + 1).toLongLong(&ok);
    return ok && number > 0 ? number : 0;
}

// Returns an empty string when no code fits. The key "AB1" with 0 taken gives "AB1_1". For the ten
// characters "ABCDEFGHIJ" with 9 taken, "_10" would make 13, so the underscore is dropped and
// "ABCDEFGHIJ10" is exactly 12. A key of 12 characters leaves no room and gives nothing.
QString MakeNewOwnerCode(const QString &key, qint64 largestTaken)
{
    const QString number = QString::number(largestTaken + 1);
    QString code = key + u"_"_s + number;
    if (code.size() > kMaxOwnerCode)
        code = key + number;
    return code.size() > kMaxOwnerCode ? QString() : code;
}

struct TOwnerListImport::TFields
{
    TFieldRefs Rests{{u"security_code"_s, u"rest"_s}};
    TFieldRefs Holder{{u"ol_shareholder_id"_s, u"sh_dtl_code"_s, u"shareholder_code"_s,
                       u"tm_own_status"_s, u"tm_tax_type"_s, u"tm_pay_type"_s,
                       u"tm_acc_type"_s}};
    TFieldRefs Balances{
        {u"proprietary_security_code"_s, u"total_quantity"_s, u"ol_sec_balance_id"_s}};
    TFieldRefs Lists{{u"ol_register_id"_s}};
    TFieldRefs Blocked{{u"ol_blocked_id"_s, u"ol_sec_balance_id"_s, u"block_type_code"_s,
                        u"blocked_quantity"_s}};
    TOwnerListColumnRefs Columns{[] {
        QStringList columns;
        for (const char16_t *column : kImportColumns)
            columns.append(QString::fromUtf16(column));
        return columns;
    }()};
};

TOwnerListImport::TOwnerListImport(TDBOrder62 &model, TOwnerListImportSettings settings)
    : m_model(model), m_settings(std::move(settings)), m_fields(std::make_unique<TFields>())
{
    m_importer.FillPayeeName = m_settings.FillPayeeName;
    m_importer.CurrencyRequisites = m_settings.ForeignCurrency;
}

TOwnerListImport::~TOwnerListImport() = default;

// Returns false so that a check can end with it. The message matters beyond the warning:
// importRows takes a non-empty m_lastMessage as the sign of a failed row.
bool TOwnerListImport::refuse(const QString &text)
{
    m_lastMessage = text;
    ShowWarning(text);
    return false;
}

bool TOwnerListImport::Run(QList<TOwnerListImportRow> rows)
{
    // What an earlier run gathered belongs to another state of the order, so it is dropped.
    // m_fixDateText and m_fixDate may stay, since they pair a text with its parsed date and do not
    // depend on the order.
    m_lastMessage.clear();
    m_processed.clear();
    m_processedByOwner.clear();
    m_restCodes.reset();
    m_currencyList.reset();
    const TDataSet *order = m_model.OrderDataSet();
    m_recordDate =
        order && order->Active() ? importDateOf(order->FieldByName(u"record_date"_s).Value()) : QDate();

    // Every record makes a balance, and about every one a shareholder with a document and a
    // phone: their ids come in one draw each.
    m_model.BeginBlockRead(rows.size(), {u"ol_shareholder_id"_s, u"ol_sec_balance_id"_s,
                                         u"person_reg_doc_id"_s, u"phone_id"_s});
    // Runs on each way out, exceptions included, and after rollBack below, since guards are
    // destroyed in the reverse order of their declaration.
    const auto endBlock = qScopeGuard([this] { m_model.EndBlockRead(); });

    // The file's first row is tried before sorting, so a file for another date or depositor is
    // refused with that message. After the sort, rows with an empty owner code come first and
    // would be reported instead.
    if (!rows.isEmpty() && !checkFirstRow(rows.first()))
        return false;
    // The rows of one owner together, in file order among themselves.
    sortByOwner(rows, m_fields->Columns);
    // Every row is checked before the old list is deleted, so a bad row found here costs no
    // rollback.
    for (const TOwnerListImportRow &row : rows)
        if (!checkRow(row))
            return false;
    if (!checkRestsPresent(rows))
        return false;
    if (m_model.HasShareholders()) {
        const QString question =
            u"Поручение уже содержит список владельцев ценных бумаг. Продолжение приведет к "
            "удалению старого списка. Продолжать?"_s;
        if (!AskYes(question)) {
            m_lastMessage = question;
            return false;
        }
    }

    // Taken before the deletion, so that restoring them brings the old list back when a row fails.
    const QList<int> savePoints = m_model.GetSavePoints();
    bool done = false;
    // Also acts when importRows throws, because done is still false then. Open edits are cancelled
    // before the save points are restored, so that no half-filled row is pending at that moment.
    const auto rollBack = qScopeGuard([&] {
        if (done)
            return;
        for (TDataSet *set : m_model.DataSets())
            if (importEditing(*set))
                set->Cancel();
        m_model.SetSavePoints(savePoints);
    });
    m_model.DeleteAllRegisterLists();
    done = importRows(rows);
    return done;
}

// Applied to every row through checkRow, not just to the first. Both sides of the depositor's code
// are trimmed, and its case counts.
bool TOwnerListImport::checkFirstRow(const TOwnerListImportRow &row)
{
    const TOwnerListColumnRefs::TRowColumns columns = m_fields->Columns.Of(row);
    const QString fixDateText = columns.Value(icFixDate);
    // The date is parsed again only when its text differs from the last one, so a file with one
    // fixing date on all its rows has it parsed once.
    if (fixDateText != m_fixDateText) {
        m_fixDate = OwnerListImportDate(fixDateText);
        m_fixDateText = fixDateText;
    }
    const QDate fixDate = m_fixDate;
    if (fixDate != m_recordDate)
        return refuse(u"Дата фиксации в файле "_s + DateToRusText(fixDate, u"г."_s, {}, false) +
                      u" не совпадает с указанной в распоряжении"_s);
    if (columns.TrimmedView(icFirmId) != QStringView(m_settings.InitiatorCode).trimmed())
        return refuse(u"Код депонента в импортируемом файле отличен от указанного в поручении"_s);
    return true;
}

bool TOwnerListImport::checkRow(const TOwnerListImportRow &row)
{
    const TOwnerListColumnRefs::TRowColumns columns = m_fields->Columns.Of(row);
    if (columns.TrimmedView(icOwnerId).isEmpty())
        return refuse(u"Пустое значение кода клиента, импорт не возможен."_s);
    if (!checkFirstRow(row))
        return false;
    // Asked of the model once per run, at the first row that gets this far, and used for the rows
    // after it.
    if (!m_currencyList)
        m_currencyList = m_model.GetBankPropType() == TBankPropType::Currency;
    if (*m_currencyList &&
        columns.TrimmedView(icCurrency) != QStringView(m_settings.CurrencyCode).trimmed()) {
        const QString currency = columns.Trimmed(icCurrency);
        return refuse(u"Импорт невозможен, т.к. валюта банковских реквизитов владельца (%1, "
                      "ownerid = %2) не соответствует валюте КД (%3)"_s
                          .arg(currency.isEmpty() ? u"<Пусто>"_s : currency,
                               columns.Trimmed(icOwnerId), m_settings.CurrencyCode));
    }
    // The trimmed security codes of the order, gathered once per run so that a row costs a set
    // lookup instead of a pass over the rests.
    if (!m_restCodes) {
        QSet<QString> codes;
        m_model.ForEveryRow(TDBOrder62::dsRests, [&](TDataSet &rests, int row) {
            codes.insert(rowText(rests, row, m_fields->Rests.Of(rests).Get(irSecurity)));
        });
        m_restCodes = std::move(codes);
    }
    if (!m_restCodes->contains(columns.Trimmed(icSecurity)))
        return refuse(u"Перечень ценных бумаг не совпадает с указанным в поручении"_s);
    return true;
}

// The reverse of the security test in checkRow: it looks for securities of the order that no row
// mentions, leaving out those with a rest of zero. Such a gap is not refused outright but put to
// the user, security by security, and the first "no" ends the run with that question as its
// message.
bool TOwnerListImport::checkRestsPresent(const QList<TOwnerListImportRow> &rows)
{
    QStringList missing;
    m_model.ForEveryRow(TDBOrder62::dsRests, [&](TDataSet &rests, int row) {
        const TFieldRefs &fields = m_fields->Rests.Of(rests);
        if (o62::DecimalOf(rests.RowValue(row, fields.Get(irRest).Index())).IsZero())
            return;
        const QString code = rowText(rests, row, fields.Get(irSecurity));
        const bool present = std::any_of(rows.cbegin(), rows.cend(), [&](const auto &row) {
            return m_fields->Columns.Of(row).TrimmedView(icSecurity) == code;
        });
        if (!present)
            missing << code;
    });
    // Asked after the pass over the rests has finished, so no dialog opens in the middle of it.
    for (const QString &code : missing) {
        const QString question = u"В импортируемом файле отсутствует информация о ценной бумаге - "_s +
                                 code + u" Продолжать импорт?"_s;
        if (!AskYes(question)) {
            m_lastMessage = question;
            return false;
        }
    }
    return true;
}

// A row takes one of two paths: importChangedClient does the whole of it, balance included, or
// findOrCreateClient makes a shareholder current and addBalance adds to that one.
bool TOwnerListImport::importRows(const QList<TOwnerListImportRow> &rows)
{
    for (const TOwnerListImportRow &row : rows) {
        if (importChangedClient(row))
            continue;
        // importChangedClient returns false both for a row that is not its concern and for a
        // failure, and only a failure leaves a message. Run cleared the message beforehand, so one
        // found here comes from this row.
        if (!m_lastMessage.isEmpty())
            return false;
        if (!findOrCreateClient(row) || !addBalance(row))
            return false;
    }
    return true;
}

// A registered client of an amended list: a change block of the registered entry and its copy
// filled from the row. False (and no message) when the row is no such client.
bool TOwnerListImport::importChangedClient(const TOwnerListImportRow &row)
{
    if (m_model.MessageFunction() != 2 || m_model.CorpActionID() <= 0)
        return false;
    TDBOrder62 *registered = m_model.GetCorpActionList();
    if (!registered)
        return false;
    TDataSet &lists = registered->GetDataSet(TDBOrder62::dsRegisterLists);
    if (lists.IsEmpty())
        return false;
    lists.First();
    TDataSet &holders = registered->GetDataSet(TDBOrder62::dsShareholders);
    const QString key = ownerImportKey(m_fields->Columns.Of(row));
    bool found = false;
    // Advances only while there is no match, so holders is still on the found entry when
    // GetShareholderData is called.
    for (holders.First(); !found && !holders.Eof();) {
        found = holders.FieldByName(u"sh_dtl_code"_s).AsString().trimmed().toUpper() == key;
        if (!found)
            holders.Next();
    }
    if (!found)
        return false;

    // The block gets two shareholders: the Del one with the registered data, and the Add one
    // copied from it, which then receives the row's values. The copy must follow
    // SetShareholderData, or it would be made without the registered data.
    m_model.AddRegisterList(TRegisterListCategory::Chn);
    m_model.AddShareholder(TShareholderCategory::Del, true);
    m_model.SetShareholderData(registered->GetShareholderData());
    m_model.CopyShareholder(TShareholderCategory::Add);
    TDataSet &copy = m_model.GetDataSet(TDBOrder62::dsShareholders);
    fillClient(row);
    if (!addBalance(row))
        return false;
    // addBalance has posted the shareholder, so it is opened again. Its code is rebuilt here from
    // the copy's own id.
    copy.Edit();
    copy.FieldByName(u"shareholder_code"_s)
        .SetValue(MakeNumberedCode(copy.FieldByName(u"sh_dtl_code"_s).AsString(),
                                   copy.FieldByName(u"ol_shareholder_id"_s).AsInteger()));
    ClearNotUsedShareholderFields(m_model);
    postImportRow(copy);
    return true;
}

// Leaves the row's shareholder current for addBalance, either one made earlier in this run or a
// new one. For the owner "AB1" the first client gets the code "AB1"; a row with other client data
// gets "AB1_1" if the directory has no numbered code of that owner. A later row that SameClient
// matches to one of them goes back to it.
bool TOwnerListImport::findOrCreateClient(const TOwnerListImportRow &row)
{
    const QString key = ownerImportKey(m_fields->Columns.Of(row));
    // Holds pointers into m_processed, so nothing may be appended there until newClientCode has
    // used them.
    QList<const TProcessed *> scanned;
    for (const int index : m_processedByOwner.value(key)) {
        const TProcessed &done = m_processed.at(index);
        if (done.Row.SameClient(row)) {
            makeCurrent(done.RegisterId, done.ShareholderId);
            return true;
        }
        scanned << &done;
    }

    m_model.FindRegisterList(TRegisterListCategory::Add);
    const bool keyTaken = std::any_of(scanned.cbegin(), scanned.cend(),
                                      [&](const TProcessed *done) { return done->ClientCode == key; });
    QString code = key;
    if (keyTaken) {
        code = newClientCode(key, scanned);
        // When the key leaves no room for a number, the code is made from "X" instead, as in
        // "X_1".
        if (code.isEmpty())
            code = newClientCode(u"X"_s, scanned);
        if (code.isEmpty()) {
            m_model.DeleteCurrentRegisterList();
            return refuse(u"X - Владелец с таким кодом уже существует. Идентификатор для нового "
                          "владельца не может быть сформирован, т.к. с добавлением уникального "
                          "числа превышает 12 символов."_s);
        }
    }
    m_model.AddShareholder(TShareholderCategory::Add, false);
    const TFieldRefs &holder = m_fields->Holder.Of(m_model.GetDataSet(TDBOrder62::dsShareholders));
    const int id = holder.Get(ihId).AsInteger();
    holder.Get(ihDtlCode).SetValue(code);
    holder.Get(ihCode).SetValue(MakeNumberedCode(code, id));
    // The size before the append is the index the new entry is about to get, so this line has to
    // come first.
    m_processedByOwner[key].append(int(m_processed.size()));
    m_processed.append(
        {row, m_fields->Lists.Of(m_model.GetDataSet(TDBOrder62::dsRegisterLists)).Get(0).AsInteger(),
         id, code});
    fillClient(row);
    return true;
}

// Takes the largest number in use from two places: the directory, and the clients this run has
// already made for the same owner, whose codes the directory need not have yet.
QString TOwnerListImport::newClientCode(const QString &key,
                                        const QList<const TProcessed *> &scanned) const
{
    qint64 largest = 0;
    // The directory's codes of key and at least one more character; compared as a prefix, so
    // "_" and "%" in a key are plain characters.
    TQuerySlot slot;
    TQVTQuery &codes = slot.Open(
        u"select person_code from rd_owner_list where substr(person_code, 1, :n) = :key"_s,
        {{u"n"_s, int(key.size())}, {u"key"_s, key}});
    for (codes.First(); !codes.Eof(); codes.Next())
        largest = std::max(largest, OwnerCodeNumber(key, codes.Field(0)->AsString()));
    codes.Close();
    for (const TProcessed *done : scanned)
        largest = std::max(largest, OwnerCodeNumber(key, done->ClientCode));
    return MakeNewOwnerCode(key, largest);
}

// The order counts: the importer's values go in first, then the codes the file names directly,
// which thus have the last word, then the clearing of unused fields, and one post at the end.
// Documents and phones are added after it.
void TOwnerListImport::fillClient(const TOwnerListImportRow &row)
{
    TDataSet &holder = m_model.GetDataSet(TDBOrder62::dsShareholders);
    if (!importEditing(holder))
        holder.Edit();
    m_importer.ImportShareholder(row, holder);
    // Rouble requisites leave the shareholder in its edit, so the row is posted once below.
    m_importer.PutShareholderBankProps(row, holder, m_model.GetDataSet(TDBOrder62::dsBankProps));
    // Currency requisites have left the shareholder posted, and ImportTaxExemptions needs it in
    // edit.
    holder.Edit();
    m_importer.ImportTaxExemptions(row, m_model.GetDataSet(TDBOrder62::dsTaxExempts), holder);
    const TFieldRefs &codes = m_fields->Holder.Of(holder);
    const TOwnerListColumnRefs::TRowColumns columns = m_fields->Columns.Of(row);
    // The two enums run in step: icTmTaxType is icOwnStatus + 1 and lands on ihOwnStatus + 1,
    // which is ihTaxType. Where Find gives no text, the field keeps what the importer left in it.
    for (int i = icOwnStatus; i <= icAccType; ++i)
        if (const QString *text = columns.Find(i))
            codes.Get(ihOwnStatus + (i - icOwnStatus)).SetValue(*text);
    ClearNotUsedShareholderFields(m_model);
    postImportRow(holder);

    TDataSet &docs = m_model.GetDataSet(TDBOrder62::dsRegDocs);
    // Documents, like the phones below, are added only to a shareholder that has none, so those
    // already there are neither doubled nor overwritten.
    if (docs.IsEmpty()) {
        m_importer.ImportShareholderRegDocs(row, docs, holder);
        // The set is tested again because ImportShareholderRegDocs adds nothing when the row names
        // no document, and there would be no row to edit.
        if (!docs.IsEmpty() && columns.TrimmedView(icOgrnDoc) == u"Y" &&
            columns.TrimmedView(icDocum) == u"6") {
            docs.Edit();
            docs.FieldByName(u"doc_type"_s).SetValue(u"OGRN"_s);
            docs.Post();
        }
    }
    TDataSet &phones = m_model.GetDataSet(TDBOrder62::dsPhones);
    if (phones.IsEmpty())
        m_importer.ImportShareholderPhones(row, phones, holder);
}

// Adds the row's quantity to the current shareholder's balance of that security, posting the
// shareholder first. Rows of 10 and 5 for one client and one security end as a single balance of
// 15.
bool TOwnerListImport::addBalance(const TOwnerListImportRow &row)
{
    TDataSet &holder = m_model.GetDataSet(TDBOrder62::dsShareholders);
    postImportRow(holder);
    const TOwnerListColumnRefs::TRowColumns columns = m_fields->Columns.Of(row);
    const QStringView security = columns.TrimmedView(icSecurity);
    TDataSet &rests = m_model.GetDataSet(TDBOrder62::dsRests);
    const TField &restSecurity = m_fields->Rests.Of(rests).Get(irSecurity);
    bool known = false;
    // Stops on the match without moving on, because restSecurity is read again below from the
    // current row of rests.
    for (rests.First(); !known && !rests.Eof();) {
        known = restSecurity.AsString().trimmed() == security;
        if (!known)
            rests.Next();
    }
    if (!known) {
        m_model.DeleteCurrentRegisterList();
        return refuse(u"Код бумаги "_s + security.toString() +
                      u", отсутствует в списке продолжение импорта не возможно"_s);
    }
    // The quantity is parsed before a balance is opened, so a text that is no number leaves no
    // balance half made.
    bool ok = false;
    const TBcd quantity = importQuantityOf(columns.TrimmedView(icQuantity), ok);
    if (!ok)
        return refuse(u"Количество «%1» у владельца %2 не является числом, импорт не возможен."_s
                          .arg(columns.Trimmed(icQuantity), columns.Trimmed(icOwnerId)));

    TDataSet &balances = m_model.GetDataSet(TDBOrder62::dsSecBalances);
    const TFieldRefs &balance = m_fields->Balances.Of(balances);
    const QString restCode = restSecurity.AsString().trimmed();
    bool present = false;
    for (balances.First(); !present && !balances.Eof();) {
        present = balance.Get(ibSecurity).AsString().trimmed() == restCode;
        if (!present)
            balances.Next();
    }
    if (present)
        balances.Edit();
    else
        m_model.AddSecBalance(false);
    // StoredTotal gives no value for a sum too large to be kept; the open balance is then
    // cancelled before the row is refused.
    const std::optional<TBcd> total =
        o62::StoredTotal(o62::DecimalOf(balance.Get(ibTotal).Value()) + quantity);
    if (!total) {
        balances.Cancel();
        return refuse(u"Количество ценной бумаги %1 у владельца %2 слишком велико, импорт не "
                      "возможен."_s
                          .arg(security, columns.TrimmedView(icOwnerId)));
    }
    balance.Get(ibTotal).SetValue(total->ToText());
    balances.Post();

    // The block takes this row's quantity, not the balance's total: a pledged row of 5 on a
    // balance of 15 blocks 5. The balance is posted beforehand, and its id ties the block to it.
    if (columns.TrimmedView(icPledge).compare(u"да", Qt::CaseInsensitive) == 0) {
        TDataSet &blocked = m_model.GetDataSet(TDBOrder62::dsBlocked);
        blocked.Append();
        const TFieldRefs &block = m_fields->Blocked.Of(blocked);
        block.Get(ikId).SetValue(DocCounters().NextId(u"ol_blocked_id"_s));
        block.Get(ikBalanceId).SetValue(balance.Get(ibId).Value());
        block.Get(ikType).SetValue(u"OTHR"_s);
        block.Get(ikQuantity).SetValue(quantity.ToText());
        blocked.Post();
    }
    return true;
}

// Goes back to a client that findOrCreateClient noted in m_processed, by the two ids kept there.
// The register list is made current first and the shareholder is sought after it.
void TOwnerListImport::makeCurrent(int registerId, int shareholderId)
{
    TDataSet &lists = m_model.GetDataSet(TDBOrder62::dsRegisterLists);
    const TField &listId = m_fields->Lists.Of(lists).Get(0);
    for (lists.First(); !lists.Eof(); lists.Next())
        if (listId.AsInteger() == registerId)
            break;
    // Searched from the end, where the latest shareholders are: the rows are sorted by owner, so
    // the wanted one was added not long ago.
    TDataSet &holders = m_model.GetDataSet(TDBOrder62::dsShareholders);
    const TField &holderId = m_fields->Holder.Of(holders).Get(ihId);
    for (holders.Last(); !holders.Bof(); holders.Prior())
        if (holderId.AsInteger() == shareholderId)
            break;
}

} // namespace tarn
