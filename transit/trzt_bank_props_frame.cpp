/*
 * Shows and edits one side's bank requisites row and keeps it in step with a directory of stored
 * requisites. Setup has to run first: it opens the row and fixes the kind and side that the
 * directory queries and the text depend on. SetPerson then turns a code or INN into the
 * participant id that narrows the lookup, and may fill the row at once. Picking a code copies the
 * directory entry into the pending row, SaveToDirectory carries the row the other way, and
 * m_matches remembers whether the two agreed when last compared or copied.
 */
#include "trzt_bank_props_frame.h"

#include "trzt_side_rows.h"
#include "ui_trzt_bank_props_frame.h"

#include <documents/manager/doc_numbers.h>
#include <foundation/data/field.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/data_module.h>
#include <foundation/services/message_service.h>
#include <foundation/widgets/data/field_binder.h>
#include <foundation/widgets/dialogs/input_query.h>
#include <ownerlists/codes/owner_codes.h>
#include <ui/code_edit/code_edit.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// One line of the requisites text: the frame's number, the text with the side's genitive name
// for "%S", the values of the fields run together, then a line break or a blank.
struct TRequisiteLine
{
    const char16_t *Text;
    const char16_t *Field;
    // Null when the line shows a single field; ShowRequisites tests it before reading a second
    // value.
    const char16_t *Field2 = nullptr;
    bool Blank = false; // a blank instead of the line break
};

// With the frame's number "5" the first line starts "5.1 Полное наименование: ". The ИНН line ends
// in a blank, so the БИК follows it on the same line of text.
const TRequisiteLine kRoubleLines[] = {
    {u".1 Полное наименование: ", u"pay_name"},
    {u".2 ИНН %S: ", u"inn", nullptr, true},
    {u".3 БИК банка: ", u"bank_bic"},
    {u".4 Расчетный банк: ", u"bank_name"},
    {u".5 Адрес Банка: ", u"bank_city"},
    {u".6 Номер счета %S: ", u"pay_accoun"},
    {u".7 Корсчет банка: ", u"bank_corr"},
};

// Long values are split over two columns and joined without a separator: "Main st. 5," and
// "London" read "Main st. 5,London". Every column named here must exist in the currency requisites
// table, because ShowRequisites looks each one up by name.
const TRequisiteLine kCurrencyLines[] = {
    {u".1 Полное наименование: ", u"ow_acc_n1", u"ow_acc_n2"},
    {u".2 Адрес: ", u"ow_addr1", u"ow_addr2"},
    {u".3 ИНН %S: ", u"owner_inn", nullptr, true},
    {u".4 BIC %S: ", u"ow_swift"},
    {u".5 Номер счета: ", u"ow_acc"},
    {u".6 Расчетный банк: ", u"ow_bn_n1", u"ow_bn_n2"},
    {u".7 Адрес банка: ", u"ow_bn_a1", u"ow_bn_a2"},
    {u".8 BIC банка: ", u"ow_b_swift"},
    {u".9 БИК банка: ", u"ow_b_bic"},
    {u".10 Номер счета банка в банке-посреднике: ", u"bank_acc_c"},
    {u".11 Банк-посредник: ", u"md_bn_n1", u"md_bn_n2"},
    {u".12 Адрес банка-посредника: ", u"md_bn_a1", u"md_bn_a2"},
    {u".13 BIC банка-посредника: ", u"md_b_swift"},
    {u".14 БИК банка-посредника: ", u"md_b_bic"},
};

// Columns of the requisites row that are no requisites: never compared, copied or saved.
bool bankPropsIsKeyColumn(const QString &name)
{
    // The requisites code, proper_cod, is not in this list, so it is compared, copied and cleared
    // together with the other values.
    static const QStringList keys{u"tranzit_doc_id"_s, u"seller_or_buyer"_s,
                                  u"trzt_agr_prop_id"_s, u"bank_prop_id"_s};
    return keys.contains(name, Qt::CaseInsensitive);
}

} // namespace

// The dataset and the binder are created before setupUi as Qt children of the frame, which deletes
// them. The lookup is bound to proper_cod, so the code edit and the row share one value.
TTrzt_BankPropsF::TTrzt_BankPropsF(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TTrzt_BankPropsF>())
    , qrBankProps(new TTrztSideRows(this))
    , m_binder(new TFieldBinder(qrBankProps, this))
{
    ui->setupUi(this);
    TCodeEditColumns &columns = ui->edBankProps->Columns();
    columns.Clear();
    columns.Add({u"proper_cod"_s, u"Код реквизитов"_s, -30});
    columns.Add({u"bank_acc_c"_s, QString(), -70});
    m_binder->BindControl(ui->edBankProps, u"proper_cod"_s);
    // A new code pulls the whole directory entry into the row, not just the code itself.
    connect(ui->edBankProps, &TCustomCodeEdit::codeChanged, this,
            [this] { TakeFromDirectory(); });
    connect(ui->btnToDirectory, &QToolButton::clicked, this,
            &TTrzt_BankPropsF::btnToDirectoryClick);
    connect(ui->btnFromDirectory, &QToolButton::clicked, this, [this] {
        if (!m_readOnly)
            TakeFromDirectory();
    });
    // Clear does not test m_readOnly itself, so this guard is what keeps the button from starting
    // an edit on a locked row.
    connect(ui->btnCrearDirectory, &QToolButton::clicked, this, [this] {
        if (!m_readOnly)
            Clear();
    });
}

// Defined here, where the generated Ui class is complete, because unique_ptr needs the full type
// to delete it.
TTrzt_BankPropsF::~TTrzt_BankPropsF() = default;

QString TTrzt_BankPropsF::kindCode() const
{
    return BankPropTypeToStr(m_kind);
}

QString TTrzt_BankPropsF::directoryTable() const
{
    return isClearing() ? u"clearing_organizations"_s : u"bank_props"_s;
}

// Starts the frame afresh for a version, kind and side. Forgetting the person makes the next
// SetPerson do its work even when it gets the same code and INN as before.
void TTrzt_BankPropsF::Setup(int tranzitDocId, TBankPropType kind, const QString &participantText,
                             bool readOnly, const QString &number, TAgrSide side)
{
    m_tranzitDocId = tranzitDocId;
    m_kind = kind;
    m_readOnly = readOnly;
    m_number = number;
    m_side = side;
    m_code.clear();
    m_inn.clear();
    m_personKnown = false;
    m_personId = -1;
    m_matches = false;
    // Only the two requisite tables exist: the kind picks one of two constants.
    qrBankProps->SetReadOnly(readOnly);
    qrBankProps->OpenSide(kind == TBankPropType::Rouble ? u"trzt_agr_r_prop"_s
                                                        : u"trzt_agr_c_prop"_s,
                          tranzitDocId, u"seller_or_buyer"_s, AgrSideToCode(side));
    // An editable frame always ends up with a row to write to: an existing one is put into edit, a
    // missing one is appended with its two keys. A read-only frame may stay without a row, which
    // ShowRequisites shows as "Реквизиты не указаны".
    if (!readOnly) {
        if (qrBankProps->IsEmpty()) {
            qrBankProps->Append();
            qrBankProps->FieldByName(u"tranzit_doc_id"_s).SetValue(tranzitDocId);
            qrBankProps->FieldByName(u"seller_or_buyer"_s).SetValue(AgrSideToCode(side));
        } else {
            qrBankProps->Edit();
        }
    }
    ui->edBankProps->SetCaptionDialog(u"Реквизиты %1"_s.arg(AgrSideToName(side)));
    Q_UNUSED(participantText);
    ui->btnToDirectory->setEnabled(!readOnly);
    // The participant is not known yet, so outside the clearing case the lookup is bound to person
    // -1 until SetPerson narrows it.
    refreshLookup();
    ShowRequisites();
}

// The directory entries of the participant (of the clearing organisation: all of the kind),
// with every value bound.
void TTrzt_BankPropsF::refreshLookup()
{
    if (isClearing())
        ui->edBankProps->SetSQLText(u"select bp.* from clearing_organizations bp where "
                                    "bp.prop_curr = :kind order by proper_cod"_s,
                                    {{u"kind"_s, kindCode()}});
    else
        ui->edBankProps->SetSQLText(u"select bp.* from bank_props bp where bp.prop_curr = :kind "
                                    "and bp.person_id = :person and bp.person_type = 'DO' "
                                    "order by proper_cod"_s,
                                    {{u"kind"_s, kindCode()}, {u"person"_s, m_personId}});
    ui->edBankProps->UpdateName();
}

// Fetches the entry of this kind and code, for a participant also limited to m_personId, into a
// map of values by column name. Returns false with an empty map when the code is empty or nothing
// is found.
bool TTrzt_BankPropsF::loadDirectoryRow(const QString &code, QVariantMap &row) const
{
    row.clear();
    if (code.isEmpty())
        return false;
    TQVTADOQuery query;
    query.SetConnectionName(qrBankProps->ConnectionName());
    if (isClearing()) {
        query.SetSQL(u"select * from clearing_organizations where prop_curr = :kind and "
                     "proper_cod = :code"_s);
    } else {
        query.SetSQL(u"select * from bank_props where prop_curr = :kind and person_id = :person "
                     "and person_type = 'DO' and proper_cod = :code"_s);
        query.SetParam(u"person"_s, m_personId);
    }
    query.SetParam(u"kind"_s, kindCode());
    query.SetParam(u"code"_s, code);
    query.Open();
    if (query.IsEmpty())
        return false;
    // Names are lowered here, and the callers lower theirs before looking up, so the case of
    // column names in the two tables does not matter.
    for (int i = 0; i < query.FieldCount(); ++i)
        row.insert(query.Field(i)->FieldName().toLower(), query.Field(i)->Value());
    return true;
}

// Compares as text without outer blanks, so "044525 " equals "044525". Columns that the directory
// lacks are skipped; an empty map or a missing row counts as different.
bool TTrzt_BankPropsF::sameAsDirectory(const QVariantMap &row) const
{
    if (row.isEmpty() || !qrBankProps->Active() || qrBankProps->IsEmpty())
        return false;
    for (int i = 0; i < qrBankProps->FieldCount(); ++i) {
        const TField &field = *qrBankProps->Field(i);
        const QString name = field.FieldName().toLower();
        if (bankPropsIsKeyColumn(name) || !row.contains(name))
            continue;
        if (field.AsString().trimmed() != row.value(name).toString().trimmed())
            return false;
    }
    return true;
}

void TTrzt_BankPropsF::SetPerson(const QString &code, const QString &inn)
{
    // The same pair again is ignored, which spares the queries and keeps a repeated call from
    // filling a row the user has just cleared.
    if (m_personKnown && code == m_code && inn == m_inn)
        return;
    m_personKnown = true;
    m_code = code;
    m_inn = inn;
    m_personId = -1;
    // A clearing organisation is looked up by kind alone, so it needs no participant id.
    if (!isClearing()) {
        TQVTADOQuery query;
        query.SetConnectionName(qrBankProps->ConnectionName());
        // A code wins over the INN, and each searches its own contragent type: 'D' by code, 'C' by
        // INN.
        if (!code.isEmpty()) {
            query.SetSQL(u"select trzt_contragent_id from trzt_contragents where "
                         "person_code = :code and contragent_type = 'D'"_s);
            query.SetParam(u"code"_s, code);
        } else {
            query.SetSQL(u"select trzt_contragent_id from trzt_contragents where inn = :inn "
                         "and contragent_type = 'C'"_s);
            query.SetParam(u"inn"_s, inn);
        }
        query.Open();
        // Only an unambiguous match counts: with no record or with two, the id stays -1 and
        // btnToDirectoryClick will not save.
        if (query.RecordCount() == 1)
            m_personId = query.GetInt(u"trzt_contragent_id"_s);
    }
    refreshLookup();
    QVariantMap row;
    m_matches = loadDirectoryRow(ui->edBankProps->text().trimmed(), row) && sameAsDirectory(row);
    ShowState();
    // From here on the row may be filled automatically, which is done only for a participant, in
    // an editable frame that has no code yet.
    if (isClearing() || !ui->edBankProps->text().trimmed().isEmpty() || m_readOnly)
        return;
    TSqlDataSet &lookup = ui->edBankProps->GetLookupDataSet();
    if (!lookup.Active())
        ui->edBankProps->OpenLookup();
    // A single entry leaves nothing to choose. The code goes into the row first because
    // TakeFromDirectory reads it from there; with two entries the choice is left to the user.
    if (lookup.Active() && lookup.RecordCount() == 1) {
        lookup.First();
        qrBankProps->FieldByName(u"proper_cod"_s)
            .SetValue(lookup.FieldByName(u"proper_cod"_s).AsString());
        ui->edBankProps->UpdateName();
        TakeFromDirectory();
    }
}

// Copies the entry of the row's current code over the row. A read-only frame skips the copying and
// only refreshes the text and the state label.
void TTrzt_BankPropsF::TakeFromDirectory()
{
    if (!m_readOnly) {
        QVariantMap row;
        if (loadDirectoryRow(qrBankProps->FieldByName(u"proper_cod"_s).AsString().trimmed(),
                             row)) {
            // Only what differs is written: showing a stored row again changes nothing.
            for (int i = 0; i < qrBankProps->FieldCount(); ++i) {
                TField &field = *qrBankProps->Field(i);
                const QString name = field.FieldName().toLower();
                if (bankPropsIsKeyColumn(name) || !row.contains(name) ||
                    field.AsString() == row.value(name).toString())
                    continue;
                // Editing starts at the first value that really differs, so a row equal to the
                // directory is not put into edit here.
                if (qrBankProps->State() == TDataSetState::Browse)
                    qrBankProps->Edit();
                field.SetValue(row.value(name));
            }
            m_matches = true;
        }
    }
    ShowRequisites();
    ShowState();
}

// The key columns stay, so the emptied row still belongs to its version and side. The code goes
// with the rest, and the text falls back to "Реквизиты не указаны".
void TTrzt_BankPropsF::Clear()
{
    if (qrBankProps->State() == TDataSetState::Browse)
        qrBankProps->Edit();
    for (int i = 0; i < qrBankProps->FieldCount(); ++i) {
        TField &field = *qrBankProps->Field(i);
        if (!bankPropsIsKeyColumn(field.FieldName()))
            field.Clear();
    }
    m_matches = false;
    ShowRequisites();
}

void TTrzt_BankPropsF::ShowRequisites()
{
    const bool hasRow = qrBankProps->Active() && !qrBankProps->IsEmpty();
    const QString code = hasRow ? qrBankProps->FieldByName(u"proper_cod"_s).AsString() : QString();
    // The code decides whether requisites count as given: without it the text is not built, even
    // if other columns hold values.
    if (code.trimmed().isEmpty()) {
        ui->mmBankProps->setPlainText(u"Реквизиты не указаны"_s);
        return;
    }
    const QString sideName = AgrSideToName(m_side);
    QString text;
    // Generic because the two tables are arrays of different lengths, and std::size needs the real
    // array type.
    const auto append = [&](const auto &lines) {
        for (size_t i = 0; i < std::size(lines); ++i) {
            const TRequisiteLine &line = lines[i];
            text += m_number + QString::fromUtf16(line.Text).replace(u"%S"_s, sideName) +
                    qrBankProps->FieldByName(QString::fromUtf16(line.Field)).AsString();
            if (line.Field2)
                text += qrBankProps->FieldByName(QString::fromUtf16(line.Field2)).AsString();
            if (line.Blank)
                text += u' ';
            else if (i + 1 < std::size(lines))
                text += u'\n';
        }
    };
    if (m_kind == TBankPropType::Rouble)
        append(kRoubleLines);
    else
        append(kCurrencyLines);
    ui->mmBankProps->setPlainText(text);
}

void TTrzt_BankPropsF::ShowState()
{
    const QString code = ui->edBankProps->text().trimmed();
    QPalette palette = ui->lbRekvState->palette();
    // An empty code is no mismatch: there is nothing to compare, so the label just names the
    // participant, by INN if there is one and otherwise by code.
    if (code.isEmpty() || m_matches) {
        ui->lbRekvState->setText(u"Реквизиты по "_s + (!m_inn.isEmpty()
                                                            ? u"клиенту "_s + m_inn
                                                            : u"коду "_s + m_code));
        palette.setColor(QPalette::WindowText, Qt::black);
    } else {
        ui->lbRekvState->setText(u"Реквизиты не совпадают со справочником "_s);
        palette.setColor(QPalette::WindowText, Qt::red);
    }
    ui->lbRekvState->setPalette(palette);
}

// Requisites of a clearing organisation are not written to the directory from here, and neither
// are those of a participant whose id is unknown.
void TTrzt_BankPropsF::btnToDirectoryClick()
{
    if (isClearing())
        return;
    if (m_matches) {
        ShowWarning(u"Такие реквизиты уже есть в справочнике!"_s, this);
        return;
    }
    if (m_personId != -1)
        SaveToDirectory();
}

// Leaves the directory untouched if the row has no code, the user declines or cancels, or the
// typed code is blank.
void TTrzt_BankPropsF::SaveToDirectory()
{
    const QString code = qrBankProps->FieldByName(u"proper_cod"_s).AsString().trimmed();
    if (code.isEmpty())
        return;
    const std::optional<int> found = directoryEntryOf(code);
    if (!AskYes(u"Сохранить реквизиты в справочнике?"_s, this))
        return;
    QString prompt = u"Введите код для сохранения реквизитов"_s;
    if (found)
        prompt = u"В справочнике уже есть реквизиты под кодом '%1'\n"_s.arg(code) + prompt;
    QString answer = code;
    if (!InputQueryEx(u"Реквизиты"_s, prompt, answer))
        return;
    answer = answer.trimmed();
    if (answer.isEmpty()) {
        ShowWarning(u"Код реквизитов не может быть пустым."_s, this);
        return;
    }
    // One entry per code of the participant: a code typed over the proposed one that the
    // directory already has replaces that entry, once the clerk agrees; the question above
    // spoke only of the proposed code.
    std::optional<int> existing = found;
    // Say "A1" is proposed and exists, and "B2" is typed: if "B2" is free, existing becomes empty
    // and a new entry is added, leaving "A1" as it was.
    if (answer != code) {
        existing = directoryEntryOf(answer);
        if (existing &&
            !AskYes(u"В справочнике уже есть реквизиты под кодом '%1'. Заменить их?"_s.arg(answer),
                    this))
            return;
    }
    TQVTADOQuery directory;
    directory.SetConnectionName(qrBankProps->ConnectionName());
    directory.SetSQL(u"select * from bank_props where bank_prop_id = :id"_s);
    directory.SetUniqueTable(u"bank_props"_s);
    const bool overwrite = existing.has_value();
    // With nothing to replace, -1 is bound as the id and the entry is appended below under a new
    // id from the counter.
    directory.SetParam(u"id"_s, existing.value_or(-1));
    directory.Open();
    if (overwrite) {
        directory.Edit(); // the entry keeps its key: other rows refer to it
    } else {
        directory.Append();
        directory.FieldByName(u"bank_prop_id"_s).SetValue(DocCounters().NextId(u"bank_prop_id"_s));
    }
    for (int i = 0; i < qrBankProps->FieldCount(); ++i) {
        const TField &field = *qrBankProps->Field(i);
        if (bankPropsIsKeyColumn(field.FieldName()))
            continue;
        // Columns that the directory does not have are passed over. Skipping the key columns keeps
        // the directory's own bank_prop_id from being overwritten.
        if (TField *target = directory.FindField(field.FieldName()))
            target->SetValue(field.Value());
    }
    // Set after the copying on purpose of order: the loop has already copied the row's old
    // proper_cod, and the code the user typed must replace it.
    directory.FieldByName(u"person_id"_s).SetValue(m_personId);
    directory.FieldByName(u"person_type"_s).SetValue(u"DO"_s);
    directory.FieldByName(u"proper_cod"_s).SetValue(answer);
    directory.FieldByName(u"person_code"_s).SetValue(m_code);
    directory.FieldByName(u"prop_curr"_s).SetValue(kindCode());
    directory.Post();
}

// Ordering by id makes the choice repeatable: of entries 7 and 12 under one code, 7 is returned.
std::optional<int> TTrzt_BankPropsF::directoryEntryOf(const QString &code) const
{
    TQuerySlot slot;
    TQVTQuery &entry = slot.Open(
        u"select bank_prop_id from bank_props where person_id = :person and person_type = 'DO' "
        "and prop_curr = :kind and proper_cod = :code order by bank_prop_id"_s,
        {{u"person"_s, m_personId}, {u"kind"_s, kindCode()}, {u"code"_s, code}});
    std::optional<int> id;
    if (!entry.IsEmpty())
        id = entry.GetInt(u"bank_prop_id"_s);
    entry.Close();
    return id;
}

// The binder goes first so that a value still held in the code edit reaches the row before the
// pending changes are written.
void TTrzt_BankPropsF::Save()
{
    m_binder->UpdateRecord();
    if (qrBankProps->Active())
        qrBankProps->WritePending();
}

// Kept apart from Save because written changes may be accepted only once the transaction has gone
// through; until then they could still be rolled back.
void TTrzt_BankPropsF::SaveCommitted()
{
    qrBankProps->AcceptWritten();
}

// Without an open row, before Setup, there is nothing to undo.
void TTrzt_BankPropsF::Cancel()
{
    if (qrBankProps->Active())
        qrBankProps->CancelUpdates();
}

bool TTrzt_BankPropsF::IsModified() const
{
    return qrBankProps->HasPendingChanges();
}

} // namespace tarn
