/*
 * Carries the contents of filed corporate-action reports from their extracted DBF tables and XML
 * into the action's rows in the database. A form step takes the reference from a table, stores it
 * in the importer and the report's row, and finds the action by it; findCorpAction leaves
 * CorpActionId and Standing in the importer. The loads for rests take CorpActionId from there and
 * do not look it up again, so they must follow a successful search. Objects of the class hold only
 * a reference to the importer, so all state shared between steps lives in it.
 * RegisterCorpActionReportForms ties the steps to form codes.
 */
#include "corp_action_reports.h"

#include "importer_log.h"
#include "report_importers.h"

#include <documents/lookups/system_params.h>
#include <documents/manager/doc_transition_run.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/dbf_export.h>
#include <foundation/dm/transaction.h>
#include <foundation/text/bcd.h>
#include <ownerlists/lookups/corp_action_lookups.h>
#include <ownerlists/register/register_reader.h>
#include <platform/core/exceptions.h>

#include <QFileInfo>
#include <QHash>

#include <optional>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// A DBF text as the depository wrote it, without the field's blank padding.
QString dbfText(const TDataSet &table, const QString &fieldName)
{
    // A missing column reads the same as a null one, as empty text. Leading blanks are kept, so
    // callers that match codes or references also call trimmed().
    const TField *field = table.FindField(fieldName);
    if (!field || field->IsNull())
        return {};
    QString text = field->AsString();
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    return text;
}

// The registered-list owner of the corporate action's document with the code; 0 when none.
int registeredShareholderId(int corpActionDocId, const QString &shareholderCode)
{
    // A query without a row reads as -1, which max turns into 0, so callers have a single value to
    // test for an unknown owner.
    return std::max(0, GetSQLValueFmt(u"select sh.ol_shareholder_id from ol_register_list rg inner join "
                          u"ol_shareholders sh on rg.ol_register_id = sh.ol_register_id "
                          u"where rg.doc_id = :doc and sh.shareholder_code = :code"_s,
                                      {{u"doc"_s, corpActionDocId}, {u"code"_s, shareholderCode}})
                           .toInt());
}

} // namespace

QVariant DbfDecimal(const TDataSet &table, const QString &fieldName)
{
    // An unknown column gives null just as a blank one does, and does not throw.
    const TField *field = table.FindField(fieldName);
    if (!field || field->IsNull())
        return {};
    if (field->DataType() != TFieldType::String && field->DataType() != TFieldType::FixedChar &&
        field->DataType() != TFieldType::Memo) {
        // Numeric columns go through TBcd to text and not through a double, so no decimal digits
        // are lost to binary rounding.
        const TBcd value = field->AsBcd();
        return value.IsNull() ? QVariant() : QVariant(value.ToText());
    }
    QString text = field->AsString();
    text.remove(u' ');
    if (text.isEmpty())
        return {};
    // lastIndexOf gives -1 for an absent character, so max picks the later separator present, or
    // -1 when there is none. For "1,234.5" the positions are 1 and 5: the part before 5 loses its
    // comma and the result is "1234.5". A lone separator always counts as decimal, so "1,234"
    // reads as 1.234.
    const qsizetype separator = std::max(text.lastIndexOf(u','), text.lastIndexOf(u'.'));
    if (separator >= 0) {
        QString whole = text.left(separator);
        whole.remove(u',');
        whole.remove(u'.');
        text = whole + u'.' + text.mid(separator + 1);
    }
    const std::optional<TBcd> value = TBcd::FromText(text);
    if (!value)
        throw EConvertError(u"Значение «%1» поля %2 не является числом"_s.arg(
            field->AsString().trimmed(), fieldName));
    return value->ToText();
}

TCorpActionReportForms::TCorpActionReportForms(TReportImporter &importer)
    : m_importer(importer)
{}

void TCorpActionReportForms::warn(const QString &text) const
{
    LogImportWarning(m_importer.Context, text);
}

void TCorpActionReportForms::line(const QString &text) const
{
    LogImportLine(m_importer.Context, text);
}

// Only database work is undone on a failure: Reference, CorpActionId and Standing already set in
// the importer keep their new values for the steps that follow. A plain return inside the step is
// not a failure, so what was written before it stays.
template <class Step> void TCorpActionReportForms::guarded(Step step)
{
    // On the server a failed statement spoils the whole transaction: only a savepoint lets the
    // report's import go on after it.
    RunTolerated(step,
                 [this](const Exception &e) { LogImportError(m_importer.Context, e.Message()); });
}

QString TCorpActionReportForms::ReadDBFReference(const QString &dbfName) const
{
    const auto table = m_importer.OpenExtractedDbf(dbfName);
    if (!table || table->Eof())
        return {};
    return dbfText(*table, u"reference"_s).trimmed();
}

void TCorpActionReportForms::StoreReportSecurityCodes(const QString &dbfName)
{
    // Codes are joined in table order and repeats are kept. Four codes of 12 characters make 48
    // plus three separators of 2, that is 54, so the text is cut to 47 and the dots bring it to
    // exactly 50. A missing or empty table still runs the update, with an empty list.
    QStringList codes;
    if (const auto table = m_importer.OpenExtractedDbf(dbfName)) {
        for (; !table->Eof(); table->Next())
            codes << dbfText(*table, u"security_c"_s).trimmed();
    }
    QString text = codes.join(u", "_s);
    if (text.size() > 50)
        text = text.left(47) + u"..."_s;
    ExecSQLFmt(u"update reports set sec_code = :codes where doc_id = :doc"_s,
               {{u"codes"_s, text}, {u"doc"_s, m_importer.NewDocId()}});
}

void TCorpActionReportForms::setReportReference(const QString &reference)
{
    // Both copies are set together: later steps search and word their warnings by the importer's
    // Reference, while the row keeps it with the report.
    m_importer.Reference = reference;
    // The report just filed: an earlier delivery of the same report keeps what it had.
    ExecSQLFmt(u"update reports set reference = :reference where doc_id = :doc"_s,
               {{u"reference"_s, reference}, {u"doc"_s, m_importer.NewDocId()}});
}

bool TCorpActionReportForms::findCorpAction(const QString &reference)
{
    // The result is stored before it is tested, so after a false return CorpActionId is -1 and
    // Standing still holds its earlier value. Callers must stop on false before they use either.
    m_importer.CorpActionId = GetCorpActionIDByReference(reference);
    if (m_importer.CorpActionId == -1) {
        warn(u"Не найдено корпоративное действие по референсу \"%1\"."_s.arg(reference));
        return false;
    }
    m_importer.Standing =
        CompareWithLatestReport(m_importer.Header().ReportId, m_importer.CorpActionId);
    return true;
}

void TCorpActionReportForms::storeIssuerShortName(const TDataSet &table)
{
    // Needs a valid CorpActionId in the importer. A blank issuer name in the table replaces the
    // stored one.
    ExecSQLFmt(u"update ol_corp_actions set issue_short_name = :name "
               u"where corp_action_id = :id"_s,
               {{u"name"_s, dbfText(table, u"issuer_nam"_s)}, {u"id"_s, m_importer.CorpActionId}});
}

// Looks the action up directly and not through findCorpAction, so an unknown reference gives no
// warning here and Standing is not set or consulted. The security codes are stored whether or not
// an action was found.
void TCorpActionReportForms::ImportIS062()
{
    guarded([this] {
        if (const auto head = m_importer.OpenExtractedDbf(u"shhhead.dbf"_s); head && !head->Eof()) {
            setReportReference(dbfText(*head, u"reference"_s).trimmed());
            m_importer.CorpActionId = GetCorpActionIDByReference(m_importer.Reference);
            if (m_importer.CorpActionId != -1)
                storeIssuerShortName(*head);
        }
        StoreReportSecurityCodes(u"shhh_iss.dbf"_s);
    });
}

// The order matters: the reference gives the action, the action gives the standing, and only a
// standing of 2 lets the rest run. Every later part, the two loads at the end included, shares one
// savepoint, so an exception in any of them also undoes the requisites and profit types written
// before it.
void TCorpActionReportForms::ImportGS610()
{
    guarded([this] {
        // Without a first record there is no reference to work by, so the step ends before it
        // touches the report's row, and the security codes are not stored either.
        const auto list = m_importer.OpenExtractedDbf(u"outshlst.dbf"_s);
        if (!list || list->Eof())
            return;
        setReportReference(dbfText(*list, u"reference"_s).trimmed());
        if (!findCorpAction(m_importer.Reference))
            return;
        if (m_importer.Standing != 2) {
            warn(u"Зарегистрированный список по корпоративному действию \"%1\" не очищается, "
                 u"т.к. уже принят более новый отчет"_s.arg(m_importer.Reference));
            return;
        }
        const int corpActionId = m_importer.CorpActionId;
        // Two keys are in use from here on: the registered list hangs on the action's document id,
        // while advices and rests hang on the action id itself.
        const int corpActionDocId = GetCorpActionDocID(corpActionId);
        storeIssuerShortName(*list);

        if (const auto nominees = m_importer.OpenExtractedDbf(u"outshchb.dbf"_s)) {
            for (; !nominees->Eof(); nominees->Next()) {
                const QString code = dbfText(*nominees, u"shareholde"_s).trimmed();
                const QString payment = dbfText(*nominees, u"bnk_prop_n"_s).trimmed();
                TQuerySlot slot;
                TQVTQuery &owner = slot.Open(
                    u"select sh.ol_shareholder_id, sh.payment_from_nominee from ol_register_list "
                    u"rg inner join ol_shareholders sh on rg.ol_register_id = sh.ol_register_id "
                    u"where rg.doc_id = :doc and sh.shareholder_code = :code"_s,
                    {{u"doc"_s, corpActionDocId}, {u"code"_s, code}});
                // An owner absent from the registered list is reported and skipped; the table
                // never adds owners, it only completes those already there.
                if (owner.Eof()) {
                    warn(u"Клиент с кодом <%1> не обнаружен в Зарегистрированном в ЖВТ списке. "
                         u"Информация по клиенту не внесена в КД <%2>."_s.arg(
                             code, m_importer.Reference));
                    continue;
                }
                // Rows that already hold the value are not written again. Only the first owner
                // found for the code is looked at.
                if (owner.FieldByName(u"payment_from_nominee"_s).AsString() != payment)
                    ExecSQLFmt(u"update ol_shareholders set payment_from_nominee = :payment "
                               u"where ol_shareholder_id = :id"_s,
                               {{u"payment"_s, payment},
                                {u"id"_s, owner.FieldByName(u"ol_shareholder_id"_s).AsInteger()}});
            }
        }

        if (const auto requisites = m_importer.OpenExtractedDbf(u"bpst_rur.dbf"_s)) {
            // The account alone does not name a row: one record updates that account's requisites
            // in every advice of this action. Accounts without an advice change nothing and are
            // not reported.
            for (; !requisites->Eof(); requisites->Next())
                ExecSQLFmt(u"update ol_advice_reqv set inn = :inn, kpp = :kpp "
                           u"where depo_acc_c = :account and doc_id in "
                           u"(select doc_id from ol_advice where corp_action_id = :id)"_s,
                           {{u"inn"_s, dbfText(*requisites, u"inn"_s)},
                            {u"kpp"_s, dbfText(*requisites, u"kpp"_s)},
                            {u"account"_s, dbfText(*requisites, u"depo_acc_c"_s).trimmed()},
                            {u"id"_s, corpActionId}});
        }

        if (const auto rests = m_importer.OpenExtractedDbf(u"outshrst.dbf"_s); rests && !rests->Eof()) {
            // The first record of each account decides its profit type.
            QHash<QString, QString> profitTypes;
            for (; !rests->Eof(); rests->Next()) {
                const QString account = dbfText(*rests, u"depo_acc_c"_s).trimmed();
                if (profitTypes.contains(account))
                    continue;
                const QString nominee = dbfText(*rests, u"bnk_prop_n"_s).trimmed();
                // N gives type 1, Y gives type 4, and anything else an empty type. An account with
                // records N and then Y therefore gets 1, since the second record is skipped above.
                // An empty type is still an entry in the map, so it overwrites the stored value
                // further down.
                profitTypes.insert(account, nominee == u"N"_s   ? u"1"_s
                                            : nominee == u"Y"_s ? u"4"_s
                                                                : QString());
            }
            // The ids are collected first and the updates run after the block has released its
            // query slot, so the table is not changed while it is being read.
            QList<std::pair<int, QString>> updates;
            {
                TQuerySlot slot;
                TQVTQuery &stored = slot.Open(
                    u"select ol_carest_id, depo_acc_c from ol_corp_action_rests "
                    u"where corp_action_id = :id and rest_type = '1'"_s,
                    {{u"id"_s, corpActionId}});
                for (; !stored.Eof(); stored.Next()) {
                    const QString account = stored.FieldByName(u"depo_acc_c"_s).AsString().trimmed();
                    // Accounts the file does not mention keep their stored profit type; value()
                    // alone could not tell them from accounts with an empty type.
                    if (profitTypes.contains(account))
                        updates.append({stored.FieldByName(u"ol_carest_id"_s).AsInteger(),
                                        profitTypes.value(account)});
                }
            }
            for (const auto &[id, profitType] : std::as_const(updates))
                ExecSQLFmt(u"update ol_corp_action_rests set profit_typ = :type "
                           u"where ol_carest_id = :id"_s,
                           {{u"type"_s, profitType}, {u"id"_s, id}});
        }

        StoreReportSecurityCodes(u"shhh_iss.dbf"_s);
        // Both loads read CorpActionId from the importer and check neither it nor Standing, so
        // they belong after the checks above.
        LoadBlockedRests();
        LoadCurrentRests();
    });
}

// Replaces the action's rests of type 5 with those of the report, moves the action's document on
// by the differences found, and then stores the check list. An unknown action or a standing other
// than 2 ends the step with only the report's reference written.
void TCorpActionReportForms::ImportGS062()
{
    guarded([this] {
        setReportReference(ReadDBFReference(u"shhckres.dbf"_s));
        // With no corporate action there is nothing the report's rests and checks belong to.
        if (!findCorpAction(m_importer.Reference))
            return;
        if (m_importer.Standing != 2) {
            warn(u"Остатки по корпоративному действию \"%1\" не обновляются, т.к. уже принят "
                 u"более новый отчет"_s.arg(m_importer.Reference));
            return;
        }
        const int corpActionId = m_importer.CorpActionId;
        // Must come before the count below: with the old type 5 rows gone, hasRests tells whether
        // the action has rests of other types. Were they still there, rows left by an earlier
        // check would count as rests to check against.
        ExecSQLFmt(u"delete from ol_corp_action_rests where corp_action_id = :id "
                   u"and rest_type = '5'"_s,
                   {{u"id"_s, corpActionId}});
        const auto checked = m_importer.OpenExtractedDbf(u"shhckiss.dbf"_s);
        const bool hasRests =
            GetSQLValueFmt(u"select count(*) from ol_corp_action_rests where corp_action_id = :id"_s,
                           {{u"id"_s, corpActionId}})
                .toInt() > 0;
        if (checked && !checked->Eof() && hasRests) {
            // Stays true only if no record shows a difference; one non-zero value among many is
            // enough to clear it.
            bool allDiffZero = true;
            for (; !checked->Eof(); checked->Next()) {
                const QVariant open = DbfDecimal(*checked, u"units_acc"_s);
                const QVariant diff = DbfDecimal(*checked, u"units_un"_s);
                // The texts are parsed again because the sum needs TBcd values, while open and
                // diff themselves are bound as read. A value that does not parse counts as a
                // default TBcd, so a blank difference column does not stop the insert.
                const TBcd openValue = TBcd::FromText(open.toString()).value_or(TBcd());
                const TBcd diffValue = TBcd::FromText(diff.toString()).value_or(TBcd());
                // A null difference is treated as no difference and leaves the flag alone.
                if (!diffValue.IsNull() && !diffValue.IsZero())
                    allDiffZero = false;
                // The last column is derived, not read: an open rest of 100 with a difference of
                // 30 is stored as rest 70, and the 30 makes the list count as unfinished.
                ExecSQLFmt(u"insert into ol_corp_action_rests (corp_action_id, "
                           u"ol_carest_id, rest_type, security_c, short_name, "
                           u"depo_acc_c, state_regi, open_rest, open_hrest, open_nrest, "
                           u"diff_rest, rest) values (:action, :id, '5', :security, :name, "
                           u":account, :regi, :open, :hold, :nom, :diff, :rest)"_s,
                           {{u"action"_s, corpActionId},
                            {u"id"_s, DocCounters().NextId(u"ol_carest_id"_s)},
                            {u"security"_s, dbfText(*checked, u"security_c"_s).trimmed()},
                            {u"name"_s, dbfText(*checked, u"iss_short_"_s)},
                            {u"account"_s, dbfText(*checked, u"depo_acc_c"_s).trimmed()},
                            {u"regi"_s, dbfText(*checked, u"state_regi"_s)},
                            {u"open"_s, open},
                            {u"hold"_s, DbfDecimal(*checked, u"units_hold"_s)},
                            {u"nom"_s, DbfDecimal(*checked, u"units_nom"_s)},
                            {u"diff"_s, diff},
                            {u"rest"_s, (openValue - diffValue).ToText()}});
            }
            const TReportHeader &header = m_importer.Header();
            // The report's number and date are put on the action before the transition runs. Both
            // happen only when there were records to check and rests to check them against.
            SetCorpActionReport(corpActionId, header.RegNo, QDateTime(header.RegDate, QTime(0, 0)));
            // All differences zero finishes the list, otherwise it stays in progress. The outcome
            // of the transition is handed to the log and does not stop the step.
            LogImportRefusal(m_importer.Context,
                             RunDocTransition(GetCorpActionDocID(corpActionId),
                                              allDiffZero
                                                  ? TDocTransition::CorpActionListFinished
                                                  : TDocTransition::CorpActionListInProgress));
        }
        // Bound to both the action and this report's document, so check lists that came with other
        // reports stay. The copy below runs even when no rests were checked.
        ExecSQLFmt(u"delete from ol_corp_action_cklst where corp_action_id = :id and doc_id = :doc"_s,
                   {{u"id"_s, corpActionId}, {u"doc"_s, m_importer.NewDocId()}});
        m_importer.CopyDBFToTable(u"shhcklst.dbf"_s, u"ol_corp_action_cklst"_s, corpActionId,
                                  u"corp_action_id"_s, u"ol_cacklst_id"_s);
    });
}

// Runs without guarded, so an exception leaves the step and is not turned into a log line. The
// reference is stored for every instruction type; only type 63 goes on to clear the registered
// list and the open rests.
void TCorpActionReportForms::ImportGS070()
{
    // Without the table the importer's Reference keeps the value it had, and the search below uses
    // that.
    if (!m_importer.ExtractedFile(u"unlshh.dbf"_s).isEmpty()) {
        const QString reference = ReadDBFReference(u"unlshh.dbf"_s);
        m_importer.Reference = reference;
        // An empty reference is set in the importer but not written, so the report's row is not
        // blanked by a table that carries none.
        if (!reference.isEmpty())
            setReportReference(reference);
        StoreReportSecurityCodes(u"unlshh.dbf"_s);
    }
    if (m_importer.Header().InstructionType != u"63"_s)
        return;
    if (!findCorpAction(m_importer.Reference))
        return;
    if (m_importer.Standing != 2) {
        warn(u"Зарегистрированный список по корпоративному действию \"%1\" не очищается, т.к. "
             u"уже принят более новый отчет"_s.arg(m_importer.Reference));
        return;
    }
    // Reached only for a found action with standing 2, so a late older report cannot wipe the list
    // a newer one brought.
    DeleteRegisterList(GetCorpActionDocID(m_importer.CorpActionId));
    ExecSQLFmt(u"update ol_corp_action_rests set open_rest = 0, open_hrest = 0, open_nrest = 0, "
               u"diff_rest = rest where corp_action_id = :id"_s,
               {{u"id"_s, m_importer.CorpActionId}});
}

void TCorpActionReportForms::LoadXmlRegister()
{
    const QString file = m_importer.ExtractedFile(u"shareholders.xml"_s);
    if (file.isEmpty())
        return;
    // Bound to the importer's field, not a copy. That is sound here because findCorpAction changes
    // CorpActionId and Standing but not Reference.
    const QString &reference = m_importer.Reference;
    // The search is repeated because a form step may have ended before it, or never made one; this
    // sets CorpActionId and Standing afresh for this load.
    if (!findCorpAction(reference))
        return;
    if (m_importer.Standing != 2) {
        warn(u"Зарегистрированный список по корпоративному действию \"%1\" не обновляется, т.к. "
             u"уже принят более новый отчет"_s.arg(reference));
        return;
    }
    // The setting counts mebibytes. Widening before the multiplication matters: 3000 gives
    // 3145728000 bytes, more than a 32-bit int can hold. A file of exactly the limit is still
    // loaded.
    const qint64 limit = qint64(GetMaxOwnerListFileSize()) * 1024 * 1024;
    if (QFileInfo(file).size() > limit) {
        warn(u"Обработка прилагаемого к отчету зарегистрированного списка владельцев может "
             u"занять существенное время.\n\r На текущий момент данные о зарегистрированном в "
             u"ЖВТ списке на экранной форме КД не обновлены. \n\r Для их обновления необходимо "
             u"нажать кнопку \"Обновить зарег. список\" на закладке \"Зарегистрированный в ЖВТ "
             u"список\" КД с референсом %1"_s.arg(reference));
        SetCorpActionCalcRegList(m_importer.CorpActionId, true);
        // The old list is dropped as well as marked, so the action does not go on showing owners
        // from an earlier report until the user starts the load.
        DeleteRegisterList(GetCorpActionDocID(m_importer.CorpActionId));
        return;
    }
    // Only the load itself is covered: an exception from the search, the mark or the deletion
    // above goes on to the caller.
    try {
        // The load keeps its work under a savepoint of its own: a failure undoes only it.
        TReestrOfShareholderReader::LoadShareholdersRegister(m_importer.UnzipDir(), reference);
    } catch (const Exception &e) {
        LogImportError(m_importer.Context, u"Загрузка списка. %1"_s.arg(e.Message()));
    }
}

void TCorpActionReportForms::LoadBlockedRests()
{
    const QString file = m_importer.ExtractedFile(u"outshrda.dbf"_s);
    if (file.isEmpty())
        return;
    // A twentieth of the owner-list limit, so a setting of 40 allows 2 MiB here. The
    // multiplication comes first, so a setting below 20 is not rounded down to zero.
    const qint64 limit = qint64(GetMaxOwnerListFileSize()) * 1024 * 1024 / 20;
    // The check precedes the delete, so skipping a large file leaves the blocked rests stored
    // earlier in place.
    if (QFileInfo(file).size() > limit) {
        warn(u"Обработка прилагаемой к отчету информации об \"Остатках по дополнительным местам "
             u"хранения\" займет существенное время и, поэтому, пропускается. Эти данные не "
             u"будут отражены в экранных формах корпоративного действия. Для просмотра этой "
             u"информации обращайтесь к печатной форме отчета."_s);
        return;
    }
    const int corpActionDocId = GetCorpActionDocID(m_importer.CorpActionId);
    // Clears the SPB rows of the whole registered list before inserting, so loading again does not
    // double them. Blocked rows of other categories are left alone.
    ExecSQLFmt(u"delete from ol_blocked where blocked_category = 'SPB' and ol_sec_balance_id in "
               u"(select b.ol_sec_balance_id from ol_sec_balances b inner join ol_shareholders "
               u"sh on b.ol_shareholder_id = sh.ol_shareholder_id inner join ol_register_list rg "
               u"on sh.ol_register_id = rg.ol_register_id where rg.doc_id = :doc)"_s,
               {{u"doc"_s, corpActionDocId}});
    const auto rests = m_importer.OpenExtractedDbf(u"outshrda.dbf"_s);
    for (; !rests->Eof(); rests->Next()) {
        const QString owner = dbfText(*rests, u"shareholde"_s).trimmed();
        const QString security = dbfText(*rests, u"security_c"_s).trimmed();
        const int balanceId =
            GetSQLValueFmt(u"select b.ol_sec_balance_id from ol_sec_balances b inner join "
                           u"ol_shareholders sh on b.ol_shareholder_id = sh.ol_shareholder_id "
                           u"inner join ol_register_list rg on sh.ol_register_id = "
                           u"rg.ol_register_id where rg.doc_id = :doc and sh.shareholder_code = "
                           u":owner and b.proprietary_security_code = :security"_s,
                           {{u"doc"_s, corpActionDocId}, {u"owner"_s, owner},
                            {u"security"_s, security}})
                .toInt();
        if (balanceId <= 0) { // no row reads as -1
            line(u"Бумага %1, остаток по которой содержится в загружаемом файле (для клиента с "
                 u"кодом %2), отсутствует в обновляемом КД."_s.arg(security, owner));
            // Only balances already in the registered list can carry a blocked rest. The others
            // are named in the log and the remaining records still load.
            continue;
        }
        ExecSQLFmt(u"insert into ol_blocked (ol_blocked_id, ol_sec_balance_id, blocked_category, "
                   u"spb_name, spb_code, blocked_quantity) values (:id, :balance, 'SPB', :name, "
                   u":code, :quantity)"_s,
                   {{u"id"_s, DocCounters().NextId(u"ol_blocked_id"_s)},
                    {u"balance"_s, balanceId},
                    {u"name"_s, dbfText(*rests, u"asset_name"_s)},
                    {u"code"_s, dbfText(*rests, u"asset_code"_s)},
                    {u"quantity"_s, DbfDecimal(*rests, u"curr_rest"_s)}});
    }
}

// Overwrites total quantities in balances that exist already and adds none. A security the owner
// has no balance for matches no row and passes without a log line, unlike an unknown owner.
void TCorpActionReportForms::LoadCurrentRests()
{
    const auto rests = m_importer.OpenExtractedDbf(u"outshrcr.dbf"_s);
    if (!rests)
        return;
    const int corpActionDocId = GetCorpActionDocID(m_importer.CorpActionId);
    for (; !rests->Eof(); rests->Next()) {
        const QString owner = dbfText(*rests, u"shareholde"_s).trimmed();
        const int shareholderId = registeredShareholderId(corpActionDocId, owner);
        if (shareholderId == 0) {
            line(u"Клиент с кодом %1 не обнаружен в Зарегестророванном в ЖВТ списке. Информация "
                 u"по клиенту не внесена в КД %2."_s.arg(owner, m_importer.Reference));
            continue;
        }
        // The exact holding: fractions of a security are holdings too.
        ExecSQLFmt(u"update ol_sec_balances set total_quantity = :quantity where "
                   u"ol_shareholder_id = :owner and proprietary_security_code = :security"_s,
                   {{u"quantity"_s, DbfDecimal(*rests, u"curr_rest"_s)},
                    {u"owner"_s, shareholderId},
                    {u"security"_s, dbfText(*rests, u"security_c"_s).trimmed()}});
    }
}

void RegisterCorpActionReportForms()
{
    // Turns a member function into a callable that builds a fresh TCorpActionReportForms around
    // the importer for each call. Nothing in the object survives from one step to the next, and
    // one registration serves whichever importer is passed in.
    const auto step = [](void (TCorpActionReportForms::*form)()) {
        return [form](TReportImporter &importer) { (TCorpActionReportForms(importer).*form)(); };
    };
    TReportImporter::SetFormStep(u"IS062"_s, step(&TCorpActionReportForms::ImportIS062));
    TReportImporter::SetFormStep(u"GS610"_s, step(&TCorpActionReportForms::ImportGS610));
    TReportImporter::SetFormStep(u"GS062"_s, step(&TCorpActionReportForms::ImportGS062));
    TReportImporter::SetFormStep(u"GS070"_s, step(&TCorpActionReportForms::ImportGS070));
    TReportImporter::SetLoadXmlRegister(step(&TCorpActionReportForms::LoadXmlRegister));
}

} // namespace tarn
