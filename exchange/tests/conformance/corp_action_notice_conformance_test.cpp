/*
 * Sends three corporate action notices through the receive run and checks what each leaves in the
 * database. Small builders make the rows, noticeTables turns them into the archive's tables, and
 * the test packs those with a report header and a layout file, receives the archive and reads the
 * result back by SQL. The checks common to every notice stand in the loop, the others in a
 * function of each case. The cases share one database and the third updates what the first made,
 * so their order matters.
 */
#include "report_archive_fixture.h"

#include <documents/store/doc_rows.h>

#include <QTimeZone>

#include <functional>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

namespace {

// The notice's tables, written from their description: the requisites "loadreg.dbf", the rests
// "crprests.dbf", the payment requisites "bpst_rur.dbf" and "bpst_cur.dbf", the list's fields
// "crpfield.dbf", its securities "crpsecur.dbf" and details "crpdetl.dbf". Their columns are
// named by the fields read from them and by the columns of the tables they are copied into
// (DBF names of at most ten characters); widths and types are not given: texts are C of a width
// that holds them, amounts N(19,2), dates D and the finish time a text "hh:mm:ss" beside its
// date. The notice's own form code is not given either: "GS160" here.
struct NoticeTables
{
    // Goes in as the only row of "loadreg.dbf", while Rests become the rows of "crprests.dbf". The
    // other five tables have the same content in every notice, so the cases differ in their tables
    // by these two and the letter case of the names.
    QJsonObject Requisites;
    QJsonArray Rests;
    bool UpperCaseNames = false; // as DOS tools write them
};

// The other two rest builders start from this row. Its keys have to equal the column names of
// "crprests.dbf". The security's short name and registration number are the same for S1 and S2, so
// only the code tells those rows apart.
QJsonObject restRow(const QString &type, const QString &account, const QString &security,
                    double rest, const QString &profit = {})
{
    return {{u"REST_TYPE"_s, type},       {u"DEPO_ACC_C"_s, account},
            {u"SECURITY_C"_s, security},  {u"SHORT_NAME"_s, u"Ромашка ао"_s},
            {u"STATE_REGI"_s, u"1-01-00001-A"_s},
            {u"REST"_s, rest},            {u"F_DATE"_s, u"2026-03-10"_s},
            {u"PROFIT_TYP"_s, profit}};
}

// A change of rests by an order (type "4").
QJsonObject orderRestRow(const QString &order, const QString &created, double quantity,
                         const QString &profit)
{
    // The rest is 0 because the row brings a movement, whose size is in QUANTITY. The order's id
    // keeps apart several movements of one account and security, as П-5 and П-6 in the first
    // notice.
    QJsonObject row = restRow(u"4"_s, u"ML01"_s, u"S1"_s, 0, profit);
    row.insert(u"CONTR_D_ID"_s, order);
    row.insert(u"CREATE_DAT"_s, created);
    row.insert(u"QUANTITY"_s, quantity);
    return row;
}

// The undisclosed rest of an inter-depository account (type "5").
QJsonObject undisclosedRow(double rest, double open, double diff)
{
    // Nothing is computed here, so the caller passes amounts that agree: a rest of 40 with 30 open
    // leaves a difference of 10, and with 40 open it leaves 0. The whole open amount goes into
    // OPEN_HREST, with 0 in OPEN_NREST.
    QJsonObject row = restRow(u"5"_s, u"MS02"_s, u"S1"_s, rest);
    row.insert(u"OPEN_REST"_s, open);
    row.insert(u"OPEN_HREST"_s, open);
    row.insert(u"OPEN_NREST"_s, 0);
    row.insert(u"DIFF_REST"_s, diff);
    return row;
}

// The provision steers the status that the corporate action's document gets in the cases below:
// "M" with a difference left gives OLPROGRESS, "O" gives OLFINISH and "N" gives OLNREQUIRED.
QJsonObject requisites(const QString &reference, const QString &outer, const QString &provision)
{
    return {{u"REFERENCE"_s, reference},
            {u"OUTER_REFE"_s, outer},
            {u"C_T_CODE"_s, u"DVCA"_s},
            {u"C_T_NAME"_s, u"Выплата дивидендов"_s},
            {u"ISSUER_COD"_s, u"ISS000000001"_s},
            {u"ISSUER_NAM"_s, u"ПАО \"Ромашка\""_s},
            {u"FIXING_DAT"_s, u"2026-03-10"_s},
            {u"R_D_CODE"_s, u"MAND"_s},
            {u"R_D_NAME"_s, u"Обязательное"_s},
            {u"CORP_ADD_T"_s, u"3"_s},
            {u"FINISH_DAT"_s, u"2026-03-20"_s},
            {u"TFINISH_DA"_s, u"18:00:00"_s},
            {u"PROVISION"_s, provision},
            {u"CURRENCY_C"_s, u"RUB"_s},
            {u"TRANSF_PRO"_s, u"N"_s},
            {u"REGISTRAR"_s, u"АО \"Реестр\""_s},
            {u"DIV_PERIOD"_s, u"2025 год"_s},
            {u"ADD_INFO"_s, u"Список составляется на конец операционного дня."_s}};
}

QList<DbfTable> noticeTables(const NoticeTables &notice)
{
    // A column for which the row has no key stays blank, and the checks read such values back as
    // null. ADD_REP_NO is filled by no requisites row, so none of the notices is an addition.
    QList<DbfTable> tables = {
        {u"loadreg.dbf"_s,
         u"REFERENCE C(30); OUTER_REFE C(30); C_T_CODE C(4); C_T_NAME C(100); ISSUER_COD C(12); "
         "ISSUER_NAM C(200); FIXING_DAT D; R_D_CODE C(4); R_D_NAME C(100); CORP_ADD_T C(1); "
         "FINISH_DAT D; TFINISH_DA C(8); PROVISION C(1); ADD_REP_NO C(30); ADD_REP_DA D; "
         "CURRENCY_C C(3); TRANSF_PRO C(1); REGISTRAR C(200); DIV_PERIOD C(100); "
         "ADD_INFO C(254)"_s,
         QJsonArray{notice.Requisites}},
        {u"crprests.dbf"_s,
         u"REST_TYPE C(1); DEPO_ACC_C C(12); SECURITY_C C(12); SHORT_NAME C(120); "
         "STATE_REGI C(40); REST N(19,2); F_DATE D; TF_DATE C(20); PROFIT_TYP C(4); "
         "CONTR_D_ID C(30); CREATE_DAT D; QUANTITY N(19,2); OPEN_REST N(19,2); "
         "OPEN_HREST N(19,2); OPEN_NREST N(19,2); DIFF_REST N(19,2)"_s,
         notice.Rests},
        {u"bpst_rur.dbf"_s,
         u"DEPO_ACC_C C(12); PAY_NAME C(200); BANK_NAME C(200); PAY_ACCOUN C(20); BIK C(9); "
         "CORR_ACCOU C(20); INN C(12); KPP C(9)"_s,
         QJsonArray{QJsonObject{{u"DEPO_ACC_C"_s, u"ML01"_s},
                                {u"PAY_NAME"_s, u"ООО \"Получатель\""_s},
                                {u"BANK_NAME"_s, u"ПАО Банк"_s},
                                {u"PAY_ACCOUN"_s, u"40702810900000012345"_s},
                                {u"BIK"_s, u"044525225"_s},
                                {u"CORR_ACCOU"_s, u"30101810400000000225"_s},
                                {u"INN"_s, u"7701000001"_s},
                                {u"KPP"_s, u"770101001"_s}}}},
        {u"bpst_cur.dbf"_s,
         u"DEPO_ACC_C C(12); PAY_NAME C(200); BANK_NAME C(200); PAY_ACCOUN C(34); "
         "CURRENCY_C C(3); SWIFT C(11)"_s,
         QJsonArray{QJsonObject{{u"DEPO_ACC_C"_s, u"ML01"_s},
                                {u"PAY_NAME"_s, u"Receiver Ltd"_s},
                                {u"BANK_NAME"_s, u"Bank AG"_s},
                                {u"PAY_ACCOUN"_s, u"DE89370400440532013000"_s},
                                {u"CURRENCY_C"_s, u"USD"_s},
                                {u"SWIFT"_s, u"BANKDEFF"_s}}}},
        {u"crpfield.dbf"_s,
         u"BLOCK_NAME C(100); REG_FIELD_ C(100); JURY_RES C(1); PERS_RES C(1); JURY_NRES C(1); "
         "PERS_NRES C(1)"_s,
         QJsonArray{QJsonObject{{u"BLOCK_NAME"_s, u"Владелец"_s},
                                {u"REG_FIELD_"_s, u"ИНН"_s},
                                {u"JURY_RES"_s, u"M"_s},
                                {u"PERS_RES"_s, u"D"_s},
                                {u"JURY_NRES"_s, u"O"_s},
                                {u"PERS_NRES"_s, u"N"_s}}}},
        {u"crpsecur.dbf"_s,
         u"SECURITY_C C(12); ISIN_CODE C(12); STATE_REGI C(40); SHORT_NAME C(120)"_s,
         QJsonArray{QJsonObject{{u"SECURITY_C"_s, u"S1"_s},
                                {u"ISIN_CODE"_s, u"RU000A0JX0J2"_s},
                                {u"STATE_REGI"_s, u"1-01-00001-A"_s},
                                {u"SHORT_NAME"_s, u"Ромашка ао"_s}}}},
        {u"crpdetl.dbf"_s, u"DETAIL C(254); EVENT_DATE D"_s,
         QJsonArray{QJsonObject{{u"DETAIL"_s, u"Дивиденды выплачиваются деньгами."_s},
                                {u"EVENT_DATE"_s, u"2026-04-15"_s}}}},
    };
    // Only the names of the tables change, as the column names are in upper case already. A
    // receiver that looked for "loadreg.dbf" in that exact spelling would miss the table in the
    // limited case.
    if (notice.UpperCaseNames) {
        for (DbfTable &table : tables)
            table.Name = table.Name.toUpper();
    }
    return tables;
}

// The report's layout, which the program never reads (its name marks the notice): the first
// bytes of a compound document, as the report designer saves it.
QByteArray layoutFile()
{
    // Eight bytes and 504 zeros make a file of 512 bytes; its content is of no account as long as
    // the name is right.
    return QByteArray::fromHex("d0cf11e0a1b11ae1") + QByteArray(504, '\0');
}

// It has 21 characters, three more than the document number takes, so the cut shows:
// "CA-2026-DVCA-00041" remains, without the "7-X".
const char16_t *const kNewReference = u"CA-2026-DVCA-000417-X";

} // namespace

// The depository's notices about corporate actions: report archives that also carry the
// notice's layout and tables.
class CorpActionNoticeConformanceTest : public ReportArchiveConformanceTest
{
protected:
    void SetUp() override
    {
        ReportArchiveConformanceTest::SetUp();
        // A skip or a fatal failure in the base set-up leaves only that function, so it has to be
        // asked for here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The ids are fixed because the checks name them: 901 is expected in the corporate
        // action's row and 902 in the notice's.
        ExecSQL(u"insert into order_descriptors (order_desc_id, order_type_id, isactive) "
                u"values (901, 'CORPACT', 'Y'), (902, 'OLADVICE', 'Y')"_s);
    }

    // The corporate action of the reference and its document; 0 when there is none.
    static std::pair<int, int> corpAction(const QString &reference)
    {
        // Looks for the full reference, not for the shortened number of the document. The zeros
        // let a caller assert on the id before using it in further queries.
        TQuerySlot slot;
        TQVTQuery &query = slot.Open(u"select corp_action_id, doc_id from ol_corp_actions "
                                     u"where reference = :r"_s,
                                     {{u"r"_s, reference}});
        if (query.Eof())
            return {0, 0};
        return {query.FieldByName(u"corp_action_id"_s).AsInteger(),
                query.FieldByName(u"doc_id"_s).AsInteger()};
    }
    // "type account security compared rest_change" of the corporate action's rests.
    static QStringList corpActionRests(int corpActionId)
    {
        // The order's id is null for rests that come from no order, and joining null into a text
        // makes the whole text null in SQL; coalesce puts "-" there instead. The last two letters
        // are the flags compared and rest_change, so "NY" means not compared and changed.
        return column(u"select rest_type || ' ' || depo_acc_c || ' ' || security_c || ' ' || "
                      u"coalesce(contr_d_id, '-') || ' ' || compared || rest_change from "
                      u"ol_corp_action_rests where corp_action_id = :a "
                      u"order by rest_type, depo_acc_c, security_c, contr_d_id"_s,
                      {{u"a"_s, corpActionId}});
    }
    static QString rest(int corpActionId, const QString &type, const QString &security,
                        const QString &column = u"rest"_s)
    {
        // The account is not part of the condition, which suffices because a type and security
        // occur under one account here. Should several rows match, the one with the highest
        // ol_carest_id comes first.
        return decimal(u"select * from ol_corp_action_rests where corp_action_id = :a and "
                       u"rest_type = :t and security_c = :s order by ol_carest_id desc"_s,
                       column, {{u"a"_s, corpActionId}, {u"t"_s, type}, {u"s"_s, security}});
    }
    static int rowsOf(const QString &table, int noticeDoc)
    {
        // A table name cannot be bound as a parameter, so it is joined into the statement; the
        // callers pass fixed names only.
        return value(u"select count(*) from "_s + table + u" where doc_id = :d"_s,
                     {{u"d"_s, noticeDoc}})
            .toInt();
    }
};

// The notices of one corporate action and of another, each as the depository sends it: the
// first notice of a new reference makes the corporate action and files everything; a limited
// notice ("loadrg_e.rpt" alone, every name in upper case) brings the list's format but no rests
// or requisites; a newer notice of the first reference refreshes the requisites and merges its
// rests. Each notice is a received "OLADVICE" document numbered and dated as its header says,
// its archive its file.
TEST_P(CorpActionNoticeConformanceTest, NoticesMakeAndUpdateTheirCorporateAction)
{
    const QString first = QString::fromUtf16(kNewReference);
    const QString limited = u"CA-2026-INTR-000418"_s;
    // The check gets the id of the received notice's document. It returns void because the ASSERT
    // macros need that, and a failed ASSERT inside it leaves only the check, so the loop still
    // goes on to the next case.
    struct NoticeCase
    {
        const char *what;
        int reportId;
        QString layout;
        NoticeTables tables;
        QStringList logged;
        std::function<void(int noticeDoc)> check;
    };
    // Each report id occurs once, since the loop names the archive after it and finds the received
    // document by it.
    const QList<NoticeCase> cases = {
        {"the first notice of a new reference", 5001, u"loadreg.rpt"_s,
         {requisites(first, u"EXT-77/2026"_s, u"M"_s),
          QJsonArray{restRow(u"1"_s, u"ML01"_s, u"S1"_s, 100, u"1"_s),
                     restRow(u"1"_s, u"ML01"_s, u"S2"_s, 50, u"4"_s),
                     restRow(u"2"_s, u"ML01"_s, u"S1"_s, 10),
                     orderRestRow(u"П-5"_s, u"2026-03-02"_s, 5, u"1"_s),
                     // A change whose income goes elsewhere is not the notice's.
                     orderRestRow(u"П-6"_s, u"2026-03-03"_s, 3, u"2"_s),
                     undisclosedRow(40, 30, 10)}},
         {},
         [&](int notice) {
             const auto [action, actionDoc] = corpAction(first);
             // Without a corporate action the queries below would run with id 0 and report a row
             // of misleading failures, so the check ends here.
             ASSERT_GT(action, 0);
             // The reference's first 18 characters number the corporate action.
             EXPECT_EQ(GetDocTypeName(actionDoc), u"CORPACT"_s);
             EXPECT_EQ(GetDocNum(actionDoc), u"CA-2026-DVCA-00041"_s);
             // The corporate action's document is dated by the day of receipt, whereas the loop
             // expects the notice's own document to carry the report's time.
             EXPECT_EQ(GetDocDate(actionDoc).date(), QDate::currentDate());
             // The undisclosed rest is partly disclosed with a difference left.
             EXPECT_EQ(GetDocStatusName(actionDoc), u"OLPROGRESS"_s);
             EXPECT_EQ(value(u"select doc_read from documents where doc_id = :d"_s,
                             {{u"d"_s, actionDoc}})
                           .toString(),
                       u"N"_s);
             const QVariantMap binds{{u"a"_s, action}};
             // The columns are joined without coalesce, so a single null would make the whole
             // value null and fail the comparison. The finish time is sent as 18:00:00 in Moscow
             // and expected in local time: on a machine set to UTC that is 15:00:00. The report
             // number is the id 5001 behind the prefix "О-".
             EXPECT_EQ(value(u"select corp_action_code || '|' || outer_reference || '|' || "
                             u"issuer_code || '|' || currency_code || '|' || issuer_nam || '|' "
                             u"|| r_d_code || '|' || ctfinish_da || '|' || rep_num || '|' || "
                             u"order_desc_id from ol_corp_actions where corp_action_id = :a"_s,
                             binds)
                           .toString(),
                       u"DVCA|EXT-77/2026|ISS000000001|RUB|ПАО \"Ромашка\"|MAND|%1|О-5001|901"_s
                           .arg(QDateTime(QDate(2026, 3, 20), QTime(18, 0),
                                          QTimeZone("Europe/Moscow"))
                                    .toLocalTime()
                                    .time()
                                    .toString(u"hh:mm:ss"_s)));
             EXPECT_EQ(value(u"select record_date from ol_corp_actions where "
                             u"corp_action_id = :a"_s,
                             binds)
                           .toDateTime()
                           .date(),
                       QDate(2026, 3, 10));
             // The requisites have no event date; 15 April stands in the details table
             // "crpdetl.dbf" alone.
             EXPECT_EQ(value(u"select event_date from ol_corp_actions where "
                             u"corp_action_id = :a"_s,
                             binds)
                           .toDateTime()
                           .date(),
                       QDate(2026, 4, 15));
             // No table made by noticeTables holds 5 March, so this date has to come from the
             // report's header.
             EXPECT_EQ(value(u"select rep_date from ol_corp_actions where "
                             u"corp_action_id = :a"_s,
                             binds)
                           .toDateTime()
                           .date(),
                       QDate(2026, 3, 5));

             // The notice's own row keeps the finish time as the text that was sent, 18:00:00,
             // unlike the corporate action, which has it in local time. It also points to the
             // corporate action by id, which shows that the two were linked.
             EXPECT_EQ(value(u"select corp_action_id || '|' || order_desc_id || '|' || "
                             u"report_id || '|' || reference || '|' || provision || '|' || "
                             u"c_t_name || '|' || tfinish_da || '|' || corp_add_t || '|' || "
                             u"registrar || '|' || div_period from ol_advice where doc_id = :d"_s,
                             {{u"d"_s, notice}})
                           .toString(),
                       u"%1|902|5001|%2|M|Выплата дивидендов|18:00:00|3|АО \"Реестр\"|2025 год"_s
                           .arg(action)
                           .arg(first));
             // Six rest rows were sent and five are filed: П-6, with profit type "2", is left out.
             // The rest of S2 with type "4" and those without a profit type stay.
             EXPECT_EQ(column(u"select rest_type || ' ' || depo_acc_c || ' ' || security_c || "
                              u"' ' || coalesce(contr_d_id, '-') from ol_advice_rests where "
                              u"doc_id = :d order by rest_type, security_c, contr_d_id"_s,
                              {{u"d"_s, notice}}),
                       (QStringList{u"1 ML01 S1 -"_s, u"1 ML01 S2 -"_s, u"2 ML01 S1 -"_s,
                                    u"4 ML01 S1 П-5"_s, u"5 MS02 S1 -"_s}));
             // Both payment tables end up in this one. The rouble row has no currency or SWIFT
             // code and the currency row no KPP, hence the dashes; the sorting by account number
             // puts the rouble row first.
             EXPECT_EQ(column(u"select pay_accoun || ' ' || coalesce(currency_c, '-') || ' ' || "
                              u"coalesce(kpp, '-') || ' ' || coalesce(swift, '-') from "
                              u"ol_advice_reqv where doc_id = :d order by pay_accoun"_s,
                              {{u"d"_s, notice}}),
                       (QStringList{u"40702810900000012345 - 770101001 -"_s,
                                    u"DE89370400440532013000 USD - BANKDEFF"_s}));
             // The four letters are the marks for legal and natural persons, residents and then
             // non-residents, each different so that swapped columns would show.
             EXPECT_EQ(column(u"select block_name || ' ' || reg_field_ || ' ' || jury_res || "
                              u"pers_res || jury_nres || pers_nres from ol_advice_fields "
                              u"where doc_id = :d"_s,
                              {{u"d"_s, notice}}),
                       QStringList{u"Владелец ИНН MDON"_s});
             EXPECT_EQ(column(u"select security_c || ' ' || isin_code from ol_advice_secur "
                              u"where doc_id = :d"_s,
                              {{u"d"_s, notice}}),
                       QStringList{u"S1 RU000A0JX0J2"_s});
             EXPECT_EQ(column(u"select detail from ol_advice_detl where doc_id = :d"_s,
                              {{u"d"_s, notice}}),
                       QStringList{u"Дивиденды выплачиваются деньгами."_s});

             // The five rests filed with the notice are taken over into the corporate action. Both
             // flags are "N" in every row, since with a new reference there is no earlier rest to
             // differ from.
             EXPECT_EQ(corpActionRests(action),
                       (QStringList{u"1 ML01 S1 - NN"_s, u"1 ML01 S2 - NN"_s, u"2 ML01 S1 - NN"_s,
                                    u"4 ML01 S1 П-5 NN"_s, u"5 MS02 S1 - NN"_s}));
             EXPECT_EQ(rest(action, u"1"_s, u"S1"_s), u"100"_s);
             // The two parts of the undisclosed rest of 40, kept as sent; the difference of 10 is
             // what leaves the document in progress.
             EXPECT_EQ(rest(action, u"5"_s, u"S1"_s, u"open_rest"_s), u"30"_s);
             EXPECT_EQ(rest(action, u"5"_s, u"S1"_s, u"diff_rest"_s), u"10"_s);
         }},
        {"a limited notice of another reference", 5002, u"LOADRG_E.RPT"_s,
         {requisites(limited, u"EXT-78/2026"_s, u"O"_s),
          QJsonArray{restRow(u"1"_s, u"ML01"_s, u"S1"_s, 70, u"1"_s)}, true},
         {},
         [&](int notice) {
             const auto [action, actionDoc] = corpAction(limited);
             ASSERT_GT(action, 0);
             // This reference has 19 characters, so the cut takes just the last digit and leaves
             // "CA-2026-INTR-00041".
             EXPECT_EQ(GetDocNum(actionDoc), limited.left(18));
             // Its list is disclosed already.
             EXPECT_EQ(GetDocStatusName(actionDoc), u"OLFINISH"_s);
             EXPECT_EQ(value(u"select provision from ol_advice where doc_id = :d"_s,
                             {{u"d"_s, notice}})
                           .toString(),
                       u"O"_s);
             // The archive does carry a rest of 70 and both payment tables, so these zeros prove
             // that a limited notice's rows are dropped and not merely absent.
             EXPECT_EQ(rowsOf(u"ol_advice_rests"_s, notice), 0);
             EXPECT_EQ(rowsOf(u"ol_advice_reqv"_s, notice), 0);
             EXPECT_EQ(rowsOf(u"ol_advice_fields"_s, notice), 1);
             EXPECT_EQ(rowsOf(u"ol_advice_secur"_s, notice), 1);
             EXPECT_EQ(rowsOf(u"ol_advice_detl"_s, notice), 1);
             // The corporate action must not get the rest by another way either.
             EXPECT_EQ(corpActionRests(action), QStringList());
         }},
        // The newer notice is no addition (no "add_rep_no"); its provision says no list is
        // needed.
        {"a newer notice of the first reference", 5003, u"loadreg.rpt"_s,
         {requisites(first, u"EXT-77/2026-2"_s, u"N"_s),
          QJsonArray{restRow(u"1"_s, u"ML01"_s, u"S1"_s, 120, u"1"_s),
                     undisclosedRow(40, 40, 0)}},
         {u"Обновляем все реквизиты КД."_s},
         [&](int) {
             const auto [action, actionDoc] = corpAction(first);
             // Two after three notices: one for each reference, with the third notice finding the
             // first's corporate action again.
             EXPECT_EQ(value(u"select count(*) from documents where doc_type = 'CORPACT'"_s)
                           .toInt(),
                       2);
             EXPECT_EQ(GetDocStatusName(actionDoc), u"OLNREQUIRED"_s);
             // The outer reference and the report number now come from the third notice, which
             // shows that the existing row was updated.
             EXPECT_EQ(value(u"select outer_reference || '|' || rep_num from ol_corp_actions "
                             u"where corp_action_id = :a"_s,
                             {{u"a"_s, action}})
                           .toString(),
                       u"EXT-77/2026-2|О-5003"_s);
             // S1 changed and is to be compared again; S2 is no longer held; the type 2 and 5
             // rests are the newest notice's; the order's change stays.
             EXPECT_EQ(corpActionRests(action),
                       (QStringList{u"1 ML01 S1 - NY"_s, u"1 ML01 S2 - NN"_s,
                                    u"4 ML01 S1 П-5 NN"_s, u"5 MS02 S1 - NN"_s}));
             // Was 100 after the first notice; the change to 120 is what sets the rest_change flag
             // checked above.
             EXPECT_EQ(rest(action, u"1"_s, u"S1"_s), u"120"_s);
             // S2 is missing from the new notice, and its earlier rest of 50 becomes 0 in a row
             // that stays.
             EXPECT_EQ(rest(action, u"1"_s, u"S2"_s), u"0"_s);
             // The first notice left 30 here. The whole rest of 40 is open now.
             EXPECT_EQ(rest(action, u"5"_s, u"S1"_s, u"open_rest"_s), u"40"_s);
         }},
    };
    // Nothing is cleared between the cases. The third needs the corporate action made by the
    // first, so the list can be neither reordered nor run in part.
    for (const NoticeCase &c : cases) {
        SCOPED_TRACE(c.what);
        // The archive's name is open: the report's id.
        const QString zipName = u"%1.zip"_s.arg(c.reportId);
        // The header names the form and the report id, and the layout's name tells a full notice
        // from a limited one, so the same builder serves both kinds.
        const QByteArray zip =
            archive(zipName, QList<DbfTable>{ReportHeader(u"GS160"_s, c.reportId)} +
                                 noticeTables(c.tables),
                    {{c.layout, layoutFile()}});
        const QString log = receive(zipName, zip);
        EXPECT_TRUE(log.contains(u"Файл - "_s + zipName)) << log.toStdString();
        EXPECT_TRUE(log.contains(u"Уведомление (Запрос по корпоративному действию)"_s))
            << log.toStdString();
        // Filled for the third case only, where the log has to say that all requisites of the
        // corporate action are being updated.
        for (const QString &line : c.logged)
            EXPECT_TRUE(log.contains(line)) << line.toStdString() << "\n" << log.toStdString();

        // A report that was not filed yields 0 here, and the ASSERT below then ends the whole
        // test, with the log as the explanation, because the later cases build on this one.
        const int notice = value(u"select doc_id from reports where report_id = :id"_s,
                                 {{u"id"_s, c.reportId}})
                               .toInt();
        ASSERT_GT(notice, 0) << log.toStdString();
        EXPECT_EQ(GetDocTypeName(notice), u"OLADVICE"_s);
        EXPECT_EQ(GetDocNum(notice), u"О-%1"_s.arg(c.reportId));
        EXPECT_EQ(GetDocDate(notice), ReportTime());
        EXPECT_EQ(GetDocStatusName(notice), u"RCVD"_s);
        EXPECT_EQ(value(u"select doc_read from documents where doc_id = :d"_s, {{u"d"_s, notice}})
                      .toString(),
                  u"N"_s);
        // The archive has to be stored byte for byte as it was sent, not packed anew from its
        // contents.
        EXPECT_EQ(storedFile(notice, u"REPORT"_s), std::make_pair(zip, true));
        c.check(notice);
    }
}

// Every statement above runs on both databases, so it has to keep to SQL that SQLite and
// PostgreSQL share, such as || and coalesce.
INSTANTIATE_TEST_SUITE_P(BothKinds, CorpActionNoticeConformanceTest,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

} // namespace tarn::test
