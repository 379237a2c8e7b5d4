// The pages of a corporate action: balances compared and marked, the registered list and its
// update, the documents page rebuilding balances from a notice, the unregistered data, and the
// notice pages that show the newest notice.

#include <ownerlists/forms/ol_corpact_pages.h>
#include <ownerlists/forms/ol_shareholder_table.h>
#include <ownerlists/lookups/corp_action_lookups.h>
#include <ownerlists/tests/owner_list_dbf_fixture.h>

#include <documents/filestore/file_store.h>
#include <documents/services/order_services.h>
#include <foundation/core/program_temp_dir.h>
#include <foundation/dm/counters.h>
#include <foundation/settings/param_store.h>
#include <foundation/zip/zip_archive.h>
#include <platform/core/exceptions.h>
#include <tests/support/peer_tools.h>
#include <tests/support/scripted_messages.h>
#include <tests/support/table_widget_texts.h>
#include <tests/support/widget_shot.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTableWidget>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

namespace {

// A zip of the entries (name, content) made by python's zipfile, which writes any name, also
// one leading out of the folder.
void writeZip(const QString &zip, const QList<std::pair<QString, QString>> &entries)
{
    // For two entries the arguments run zip, name, path, name, path, so the loop visits positions
    // 2 and 4. Each step stores the file at the path under the name before it, and that name need
    // not resemble the path.
    QStringList args{u"-c"_s,
                     u"import sys, zipfile\n"
                     "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                     "    for i in range(2, len(sys.argv), 2):\n"
                     "        z.write(sys.argv[i + 1], sys.argv[i])\n"_s,
                     zip};
    // The pair goes in name first, then path, because the script steps by two and reads the path
    // one place after the name.
    for (const auto &[name, file] : entries)
        args << name << file;
    test::RunPeer(u"/usr/bin/python3"_s, args);
}

} // namespace

// Corporate action 1 (document 100) with its notice 201 (report 5), balances of rest types 1
// and 4, and the pages opened with the editor's parameter store.
class CorpActionPages : public test::DocStoreTest
{
protected:
    void SetUp() override
    {
        // The base runs first because Exec needs its database. When it leaves m_ready unset, no
        // rows are inserted, though TearDown still runs.
        DocStoreTest::SetUp();
        if (!m_ready)
            return;
        // The cache is reached through a free function and is not part of the fixture, so it is
        // emptied both here and in TearDown. Otherwise a notice remembered from one test's
        // database could answer for the next.
        ClearLastAdviceCache();
        m_host.resize(1000, 700);
        // The notice is dated one day after the action. Its number and date come back in the note
        // of the requisites page.
        Exec(u"insert into documents (doc_id, doc_type, doc_status, keep_status, doc_num, "
             "doc_date) values (100, 'CORPACT', 'OLNEW', 'WORK', 'KD-1', '2026-03-01 00:00:00'), "
             "(201, 'OLADVICE', 'RCVD', 'WORK', 'N-5', '2026-03-02 00:00:00')"_s);
        // The moment orders end is split over two columns, a date without a time and a time on the
        // day 1899-12-30. The title page has to join them into 10.04.2026 17:30. The 'N' in
        // calcreglist keeps the update panel of the list page hidden at first.
        Exec(u"insert into ol_corp_actions (corp_action_id, doc_id, reference, corp_action_code, "
             "calcreglist, finish_dat, tfinish_da) values (1, 100, 'KD-1', 'DVCA', 'N', "
             "'2026-04-10 00:00:00', '1899-12-30 17:30:00')"_s);
        // This row ties document 201 to action 1. Its provision stays 'M' throughout, which
        // matters for the fixing test, where the provision inside the package varies.
        Exec(u"insert into ol_advice (doc_id, provision, corp_action_id, report_id, reference, "
             "issuer_cod, issuer_nam, c_t_code, c_t_name) values (201, 'M', 1, 5, 'KD-1', 'ISS1', "
             "'ПАО «Эмитент»', 'DVCA', 'Выплата дивидендов')"_s);
        // The three rows cover three states: not compared, compared and then changed, and a
        // balance of another type with no quantity. Row 3 is null rather than zero, and Rests()
        // prints the two differently.
        Exec(u"insert into ol_corp_action_rests (ol_carest_id, corp_action_id, "
             "rest_type, depo_acc_c, security_c, short_name, rest, compared, rest_change) values "
             "(1, 1, '1', 'ML0001', 'SHR1', 'Акция', 100, 'N', 'N'), "
             "(2, 1, '1', 'ML0002', 'SHR1', 'Акция', 40, 'Y', 'Y'), "
             "(3, 1, '4', 'ML0001', 'SHR1', null, null, 'N', 'N')"_s);
        // The counter starts well above the ids 1 to 3 used above, so balances added while fixing
        // do not collide with the seeded ones.
        Exec(u"insert into s_counters (counter_id, counter_value, period) values "
             "('ol_carest_id', 100, '0')"_s);
    }
    void TearDown() override
    {
        ClearLastAdviceCache();
        FreeCounterList();
        // TakeDocument returns true as long as a document waits to be opened. The loop empties
        // that shared state, since the list test expects nothing pending.
        int docId = 0;
        bool isNew = false;
        while (AfterItOpenDoc().TakeDocument(docId, isNew)) {
        }
        DocStoreTest::TearDown();
    }

    // The page has m_host as its parent but belongs to the returned pointer, so it goes at the end
    // of the test, before the host. The parameters are handed over before Open, so DocID is
    // already there when the page loads.
    template <class TPage> std::unique_ptr<TPage> OpenPage(int docId = 100)
    {
        auto page = std::make_unique<TPage>(&m_host);
        auto params = std::make_unique<TParamStore>();
        params->SetInt(u"DocID"_s, docId);
        page->SetOwnParams(std::move(params));
        page->resize(m_host.size());
        page->Open(docId);
        return page;
    }

    // Gives the whole table as one line, such as "1/ML0002/40/Y/Y", so that a comparison also
    // catches a change to a row the test did not mean to touch. The sort makes the text
    // independent of the order in which rows were inserted.
    QString Rests() const
    {
        QStringList rows;
        QSqlQuery query(m_db->db());
        query.exec(u"select rest_type, depo_acc_c, rest, compared, rest_change from "
                   "ol_corp_action_rests order by rest_type, depo_acc_c"_s);
        // Text is trimmed because a fixed-width column may come back padded with blanks. A null
        // rest becomes an empty part, as in "4/ML0001//N/N", while a zero would show as 0.
        while (query.next())
            rows << u"%1/%2/%3/%4/%5"_s.arg(query.value(0).toString().trimmed(),
                                            query.value(1).toString().trimmed(),
                                            query.value(2).isNull()
                                                ? QString()
                                                : QString::number(query.value(2).toDouble()),
                                            query.value(3).toString(), query.value(4).toString());
        return rows.join(u',');
    }

    // The notice's stored package: the zip of the files (name, path) filed under "REPORT".
    void StoreNoticePackage(const QList<std::pair<QString, QString>> &entries)
    {
        // The same path serves for each package of a test, so the previous zip is removed first.
        const QString zip = m_files.filePath(u"notice.zip"_s);
        QFile::remove(zip);
        writeZip(zip, entries);
        const qint64 fileId = AddToFiles(zip, u"ZIP"_s, false, false);
        // The old link goes before the new one is added, which leaves notice 201 with one package
        // however often this is called. The damaged and escaping packages later update this same
        // row, so it has to exist by then.
        Exec(u"delete from doc_file where doc_id = 201"_s);
        Exec(u"insert into doc_file (doc_id, file_id, relation_type) values (201, :f, "
             "'REPORT')"_s,
             {{u"f"_s, fileId}});
    }

    // crprests.dbf with type-1 rows (account, rest) and one type-2 row; loadreg.dbf.
    QList<std::pair<QString, QString>> NoticeFiles(const QString &provision)
    {
        // The paths are fixed, so after a call the test can still find both files in m_files,
        // alter one and pack them again.
        const QString rests = m_files.filePath(u"crprests.dbf"_s);
        const QString notice = m_files.filePath(u"loadreg.dbf"_s);
        QFile::remove(rests);
        QFile::remove(notice);
        // The type-2 row must not reach the balances, and unknown_c matches none of the seeded
        // columns. The quotes in the first short name would break a statement built by pasting
        // text. N(19,2) stores 222.5 as "222.50", the bytes that the damage step looks for.
        test::WriteDbfWithPython(rests, u"cp1251"_s,
                                 u"rest_type C(1); depo_acc_c C(12); security_c C(12); "
                                 "short_name C(40); rest N(19,2); unknown_c C(5)"_s,
                                 {{u"1"_s, u"ML0001"_s, u"SHR1"_s, u"Акция 'А'"_s, u"111.25"_s, u"x"_s},
                                  {u"2"_s, u"ML0001"_s, u"SHR1"_s, u"Акция"_s, u"5"_s, u"x"_s},
                                  {u"1"_s, u"ML0003"_s, u"SHR1"_s, u"Акция"_s, u"222.5"_s, u"x"_s}});
        test::WriteDbfWithPython(notice, u"cp1251"_s, u"provision C(1); reference C(30)"_s,
                                 {{provision, u"KD-1"_s}});
        // The first entry name is in capitals although the file on disk is in small letters, so
        // the successful cases also show that this spelling is accepted.
        return {{u"CRPRESTS.DBF"_s, rests}, {u"loadreg.dbf"_s, notice}};
    }

    // Nothing of an unpacked package stays in the run's temporary folder.
    QStringList LeftInTemp() const
    {
        // The filter takes folders as well as files, so an unpacked folder left empty would be
        // found too.
        return QDir(ProgramTempDir()).entryList({u"olrep-*"_s}, QDir::AllEntries);
    }

    QWidget m_host;
    QTemporaryDir m_files;
    test::TShotFolder m_shots;
    test::ScopedScriptedMessages m_messages;
};

// Compared toggled twice; a compared balance changed by a later notice is red with its tooltip
// until it is compared again; the report note follows the corporate action's report.
TEST_P(CorpActionPages, TheBalancesPageTogglesComparedAndMarksChangedRows)
{
    auto page = OpenPage<TfrmOLCorpActRest>();
    EXPECT_EQ(page->Caption(), u"Актуальные остатки"_s);
    // No report number has been set on the action yet, so there is nothing for the note to name.
    EXPECT_FALSE(page->NoteShown());
    QTableWidget &rests = page->Grid(1);
    ASSERT_EQ(rests.rowCount(), 2);
    EXPECT_EQ(rests.horizontalHeaderItem(0)->text(), u"Сверено"_s);
    EXPECT_EQ(page->Grid(4).horizontalHeaderItem(0)->text(), u"Обработано"_s);
    // Balances without their date: the title names no moment.
    EXPECT_EQ(page->GridTitle(1), u"Остатки по ценным бумагам"_s);
    // Column 0 holds the compared mark, so the account and the security are taken from columns 1
    // and 2.
    EXPECT_EQ(test::RowTexts(rests, 0).mid(1, 2), (QStringList{u"ML0001"_s, u"SHR1"_s}));
    const QString tip = u"Уже сверенный остаток изменился в соответствии с принятым уведомлением"_s;
    EXPECT_EQ(rests.item(1, 2)->toolTip(), tip);
    EXPECT_EQ(rests.item(1, 2)->background().color(), QColor(255, 0, 0));
    EXPECT_TRUE(rests.item(0, 2)->toolTip().isEmpty());
    EXPECT_TRUE(test::TShotFolder::HasContent(m_shots.Save(*page, u"ol_corpact_rest"_s)));

    // After describes the balances of both types, not just the toggled row, so a toggle that
    // strays to another row fails.
    struct TStep
    {
        int Type, Row;
        const char16_t *After;
    };
    // The steps build on each other. The first two turn ML0001 on and off again. The third hits
    // ML0002, which stands at Y/Y: one toggle clears both the compared mark and the change mark,
    // giving N/N. The last shows that a row without a quantity can be marked in the type 4 grid.
    for (const TStep step :
         {TStep{1, 0, u"1/ML0001/100/Y/N,1/ML0002/40/Y/Y,4/ML0001//N/N"},
          TStep{1, 0, u"1/ML0001/100/N/N,1/ML0002/40/Y/Y,4/ML0001//N/N"},
          TStep{1, 1, u"1/ML0001/100/N/N,1/ML0002/40/N/N,4/ML0001//N/N"},
          TStep{4, 0, u"1/ML0001/100/N/N,1/ML0002/40/N/N,4/ML0001//Y/N"}}) {
        page->ToggleCompared(step.Type, step.Row);
        EXPECT_EQ(Rests(), QString::fromUtf16(step.After));
    }
    // The grid is read without opening the page again, so the toggle itself must have removed the
    // red mark's tooltip.
    EXPECT_TRUE(page->Grid(1).item(1, 2)->toolTip().isEmpty());
    EXPECT_EQ(page->Grid(4).item(0, 0)->checkState(), Qt::Checked);

    // The report is written behind the page's back, so the page is opened again to pick it up. The
    // same object is reused, which also checks that a second Open refreshes the note.
    SetCorpActionReport(1, u"R-77"_s, QDateTime(QDate(2026, 3, 4), QTime(0, 0)));
    page->Open(100);
    EXPECT_TRUE(page->NoteShown());
    EXPECT_EQ(page->NoteText(), u"(обновлено на основе уведомления (отчета) № R-77 от 04.03.2026)"_s);
}

// The list page's update panel follows CalcRegList; the button says "Список уже загружен"
// when the list was loaded; the registered clients show with their errors.
TEST_P(CorpActionPages, TheRegisteredListPageShowsTheListAndItsUpdatePanel)
{
    // One register list for document 100 is what makes the list count as loaded.
    Exec(u"insert into ol_register_list (ol_register_id, doc_id, register_list_category) values "
         "(10, 100, 'ADD')"_s);
    Exec(u"insert into ol_shareholders (ol_shareholder_id, ol_register_id, sh_dtl_code, "
         "shareholder_code, shareholder_category, object_name) values (11, 10, 'C1', 'C1', 'ADD', "
         "'Иванов Иван'), (12, 10, 'C2', 'C2', 'ADD', 'ООО «Ромашка»')"_s);
    // The error belongs to holder C1 through the code in shareholde, while C2 has none, so the
    // table holds a client of either kind.
    Exec(u"insert into ol_corp_action_cklst (ol_cacklst_id, corp_action_id, doc_id, report_id, "
         "result, shareholde, error_code, error_text, field_name, field_desc) values (1, 1, 401, "
         "9, 'E', 'C1', '7', 'Не указан ИНН', 'INN', 'ИНН владельца')"_s);
    auto page = OpenPage<TfrmOLCorpActList>();
    EXPECT_FALSE(page->UpdatePanelShown());
    // The call is made directly, although the panel is hidden. With a list present it must stop at
    // the message, and the check below confirms that no document was queued for opening.
    page->UpdateRegisteredList();
    EXPECT_EQ(m_messages->Shown(), QStringList{u"Список уже загружен"_s});
    EXPECT_FALSE(AfterItOpenDoc().IsPending());

    // The model and the table are looked at after Activate, and the model is asserted first
    // because the rest depends on it.
    page->Activate();
    ASSERT_NE(page->Model(), nullptr);
    EXPECT_FALSE(page->Table().IsListEmpty());
    EXPECT_TRUE(test::TShotFolder::HasContent(m_shots.Save(*page, u"ol_corpact_list"_s)));

    // The flag changes in the database after the first page was opened, so a second page is made
    // to read the new value.
    SetCorpActionCalcRegList(1, true);
    auto second = OpenPage<TfrmOLCorpActList>();
    EXPECT_TRUE(second->UpdatePanelShown());
}

// "Исправить остатки": only the notice's type-1 rows replace the type-1 balances (compared
// "N"), other types stay; "OLNREQUIRED" goes to "OLNEW" unless the notice's provision is "N";
// a file failing midway, or a package with an entry leading out, changes nothing; nothing of
// the unpacked package stays.
TEST_P(CorpActionPages, FixingRestsTakesTheNoticesBalancesInOneTransaction)
{
    // The starting state is "1/ML0001/100/N/N,1/ML0002/40/Y/Y,4/ML0001//N/N". Both failing
    // packages below must leave exactly this.
    const QString before = Rests();
    auto docs = OpenPage<TfrmOLCorpActDocs>();
    ASSERT_TRUE(docs->SelectDocument(201)) << "the notice is listed";
    EXPECT_TRUE(test::TShotFolder::HasContent(m_shots.Save(*docs, u"ol_corpact_docs"_s)));

    // A damaged second type-1 row: its number does not read.
    {
        // Storing a sound package first does two things: it creates the doc_file row that is
        // redirected below, and it leaves the two tables on disk for the damage.
        StoreNoticePackage(NoticeFiles(u"M"_s));
        const QString rests = m_files.filePath(u"crprests.dbf"_s);
        QFile file(rests);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        // Replacing the second character turns "222.50" into "2x2.50". The length is unchanged, so
        // the record layout still holds and only the number is unreadable.
        const qsizetype at = bytes.indexOf("222.50");
        ASSERT_GE(at, 0);
        bytes[at + 1] = 'x';
        // Reading moved the position to the end, so it is set back before the altered bytes
        // overwrite the file in place.
        file.seek(0);
        file.write(bytes);
        file.close();
        writeZip(m_files.filePath(u"bad.zip"_s), {{u"crprests.dbf"_s, rests},
                                                 {u"loadreg.dbf"_s, m_files.filePath(u"loadreg.dbf"_s)}});
        const qint64 fileId = AddToFiles(m_files.filePath(u"bad.zip"_s), u"ZIP"_s, false, false);
        Exec(u"update doc_file set file_id = :f where doc_id = 201"_s, {{u"f"_s, fileId}});
        // With provision 'M' a successful run would move this status to OLNEW. Starting from
        // OLNREQUIRED therefore reveals a status change that survived the failure.
        Exec(u"update documents set doc_status = 'OLNREQUIRED' where doc_id = 100"_s);
        m_messages->QueueAnswer(IDYES);
        // The damaged record is the last of three, after a good type-1 row. If the work were not
        // undone as a whole, the old balances could be gone or the row with 111.25 left behind.
        EXPECT_THROW(docs->FixRests(), Exception);
        EXPECT_EQ(Rests(), before);
        EXPECT_EQ(Value(u"select doc_status from documents where doc_id = 100"_s).toString(),
                  u"OLNREQUIRED"_s);
        EXPECT_TRUE(LeftInTemp().isEmpty()) << LeftInTemp().join(u' ').toStdString();
    }

    // An entry "../x": refused whole, nothing written outside the folder.
    {
        const QString x = m_files.filePath(u"x"_s);
        QFile out(x);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("escape");
        out.close();
        const QString zip = m_files.filePath(u"slip.zip"_s);
        // The first entry has an expected name, and the second climbs one level up. The archive
        // has to be refused as a whole rather than have the second entry skipped.
        writeZip(zip, {{u"crprests.dbf"_s, m_files.filePath(u"loadreg.dbf"_s)}, {u"../x"_s, x}});
        const qint64 fileId = AddToFiles(zip, u"ZIP"_s, false, false);
        Exec(u"update doc_file set file_id = :f where doc_id = 201"_s, {{u"f"_s, fileId}});
        m_messages->QueueAnswer(IDYES);
        EXPECT_THROW(docs->FixRests(), Exception);
        // An olrep- folder sits directly in the temporary folder, so "../x" unpacked from there
        // would land at this path. The source file x lies in m_files and cannot be mistaken for
        // it.
        EXPECT_FALSE(QFile::exists(QDir(ProgramTempDir()).filePath(u"x"_s)));
        EXPECT_EQ(Rests(), before);
        EXPECT_TRUE(LeftInTemp().isEmpty()) << LeftInTemp().join(u' ').toStdString();
    }

    struct TCase
    {
        const char *Name;
        const char16_t *Status, *Provision, *After;
    };
    // The first two cases differ only in the provision, which decides whether OLNREQUIRED becomes
    // OLNEW. The third shows that another status is left alone even with 'M'. As ol_advice says
    // 'M' in each case, the 'N' can only come from the package.
    for (const TCase c : {TCase{"not required, mandatory", u"OLNREQUIRED", u"M", u"OLNEW"},
                          TCase{"not required, none", u"OLNREQUIRED", u"N", u"OLNREQUIRED"},
                          TCase{"finished", u"OLFINISH", u"M", u"OLFINISH"}}) {
        SCOPED_TRACE(c.Name);
        // The status is set anew because the case before may have changed it, while the balances
        // simply carry over from one case to the next.
        Exec(u"update documents set doc_status = :s where doc_id = 100"_s,
             {{u"s"_s, QString::fromUtf16(c.Status)}});
        StoreNoticePackage(NoticeFiles(QString::fromUtf16(c.Provision)));
        m_messages->QueueAnswer(IDYES);
        docs->FixRests();
        // ML0001 goes from 100 to 111.25, ML0002 disappears because the notice lacks it, and
        // ML0003 is new. The type-2 row is ignored and the type 4 row stays. The same text after
        // the second and third runs proves that rows are replaced and not added again.
        EXPECT_EQ(Rests(), u"1/ML0001/111.25/N/N,1/ML0003/222.5/N/N,4/ML0001//N/N"_s);
        EXPECT_EQ(Value(u"select short_name from ol_corp_action_rests where depo_acc_c = "
                        "'ML0001' and rest_type = '1'"_s)
                      .toString()
                      .trimmed(),
                  u"Акция 'А'"_s);
        EXPECT_EQ(Value(u"select doc_status from documents where doc_id = 100"_s).toString(),
                  QString::fromUtf16(c.After));
        // A successful run queues document 100 to be opened again, not as a new one. Taking it
        // here also clears the queue, so the next case cannot pass on a leftover.
        int docId = 0;
        bool isNew = true;
        EXPECT_TRUE(AfterItOpenDoc().TakeDocument(docId, isNew));
        EXPECT_EQ(docId, 100);
        EXPECT_TRUE(LeftInTemp().isEmpty());
    }

    // Another document than a notice is refused; a "no" changes nothing.
    ASSERT_TRUE(docs->SelectDocument(201));
    m_messages->QueueAnswer(IDNO);
    // The type-1 balances are removed beforehand, so a run that ignored the "no" would show itself
    // by bringing them back from the last stored package.
    Exec(u"delete from ol_corp_action_rests where rest_type = '1'"_s);
    docs->FixRests();
    EXPECT_EQ(Rests(), u"4/ML0001//N/N"_s);
}

// The unregistered data of each checked list: entries newest first, error codes padded, the
// whole codes stored once each, processed rows grey; closing twice frees nothing twice.
TEST_P(CorpActionPages, TheUnregisteredDataPageListsTheClientsNotRegistered)
{
    {
        // The page is first opened with no check list rows at all, and the block destroys it
        // before the data goes in.
        auto empty = OpenPage<TfrmOLCorpActUnregListView>();
        EXPECT_EQ(empty->List().count(), 0);
        EXPECT_EQ(empty->Grid().rowCount(), 0);
    }
    Exec(u"insert into documents (doc_id, doc_type, doc_status, keep_status, doc_num) values "
         "(300, 'ORDER', 'EXECUTE', 'WORK', '7'), (401, 'REPORT', 'RCVD', 'WORK', 'R1')"_s);
    Exec(u"insert into orders (doc_id, contr_d_id, createdate) values (300, '7', "
         "'2026-03-05 00:00:00')"_s);
    // The report is the link in the middle: check list rows point to it by document 401 and report
    // 9, and it points to order 300. The text of the list entry, with number 7 and its date, comes
    // from that order.
    Exec(u"insert into reports (doc_id, out_form, report_id, order_doc_id) values (401, 'GS062', "
         "9, 300)"_s);
    // Codes ABC and AB are chosen because one contains the other, so looking for duplicates by
    // substring would lose AB. ABC occurs twice, and the row with result 'R' must not be listed.
    Exec(u"insert into ol_corp_action_cklst (ol_cacklst_id, corp_action_id, doc_id, report_id, "
         "result, shareholde, name, account_id, error_code, error_text, processed) values "
         "(1, 1, 401, 9, 'E', 'ABC', 'Иванов', 'ML0001', '7', 'Нет ИНН', 'N'), "
         "(2, 1, 401, 9, 'E', 'AB', 'Петров', 'ML0001', '1234', 'Нет адреса', 'Y'), "
         "(3, 1, 401, 9, 'E', 'ABC', 'Иванов', 'ML0001', '', 'Нет паспорта', 'N'), "
         "(4, 1, 401, 9, 'R', 'OK1', 'Сидоров', 'ML0001', '', '', 'N')"_s);
    auto page = OpenPage<TfrmOLCorpActUnregListView>();
    // The three error rows belong to one report, so they make a single entry in the list and three
    // rows in the grid.
    ASSERT_EQ(page->List().count(), 1);
    EXPECT_EQ(page->List().itemText(0), u"№ 7 от 05.03.2026"_s);
    ASSERT_NE(page->Info(0), nullptr);
    EXPECT_EQ(page->Info(0)->OrderDocID, 300);
    EXPECT_EQ(page->Info(0)->ReportID, 9);
    QTableWidget &grid = page->Grid();
    ASSERT_EQ(grid.rowCount(), 3);
    // Column 3 shows the error code: "7" is filled up to three digits, "1234" is not cut, and an
    // empty code stays empty instead of turning into zeros.
    EXPECT_EQ(grid.item(0, 3)->text(), u"007"_s);
    EXPECT_EQ(grid.item(1, 3)->text(), u"1234"_s);
    EXPECT_EQ(grid.item(2, 3)->text(), QString());
    EXPECT_EQ(grid.item(1, 0)->background().color(), QColor(Qt::gray));
    EXPECT_EQ(grid.item(0, 0)->background().style(), Qt::NoBrush);
    // The codes keep the order of their first appearance, and OK1 is left out because its row is
    // not an error.
    EXPECT_EQ(page->Params()->GetStr(u"ShareholderCodes"_s), u"ABC;AB"_s);
    EXPECT_EQ(page->Params()->GetStr(u"ShListOrderDocId"_s), u"300"_s);
    EXPECT_TRUE(test::TShotFolder::HasContent(m_shots.Save(*page, u"ol_corpact_unreg"_s)));
    // The second Close meets a page that is already emptied and must do nothing harmful, leaving
    // the list at zero entries.
    page->Close();
    page->Close();
    EXPECT_EQ(page->List().count(), 0);
}

// The codes and error texts as tables of cases.
TEST(CorpActionTexts, CodesAndErrorCodes)
{
    const std::pair<QString, QString> errorCodes[] = {
        {u"7"_s, u"007"_s}, {u"12"_s, u"012"_s}, {u"123"_s, u"123"_s}, {u"1234"_s, u"1234"_s},
        {u""_s, u""_s}};
    for (const auto &[code, shown] : errorCodes)
        EXPECT_EQ(CheckErrorCodeText(code), shown) << code.toStdString();
    // In the second case AB comes before ABC and then again, so both the prefix and the real
    // duplicate are tried. An empty list gives an empty text without a separator.
    const std::pair<QStringList, QString> joins[] = {
        {{u"ABC"_s, u"AB"_s}, u"ABC;AB"_s},
        {{u"AB"_s, u"ABC"_s, u"AB"_s}, u"AB;ABC"_s},
        {{u"A"_s, u"A"_s, u"A"_s}, u"A"_s},
        {{}, u""_s}};
    for (const auto &[codes, joined] : joins)
        EXPECT_EQ(JoinShareholderCodes(codes), joined) << joined.toStdString();
}

// The notice pages of a corporate action show its newest notice: the title with the moment
// orders end, the format, the requisites with the notice they came from.
TEST_P(CorpActionPages, TheNoticePagesShowTheNewestNotice)
{
    // The requisites and the fields hang on document 201, while the pages are opened with 100.
    // They show up only if the page finds its way from the action to the notice.
    Exec(u"insert into ol_advice_reqv (ol_reqv_id, doc_id, depo_acc_c, pay_name, "
         "bank_name, pay_accoun, bik, currency_c) values (1, 201, 'ML0001', 'ПАО «Эмитент»', "
         "'Банк', '40702810000000000001', '044525225', 'RUB')"_s);
    Exec(u"insert into ol_advice_fields (ol_field_id, doc_id, reg_field_, jury_res, "
         "pers_res, jury_nres, pers_nres, block_name) values (1, 201, 'ИНН', 'M', 'O', 'N', "
         "'D', 'Реквизиты')"_s);
    auto title = OpenPage<TfrmOLCorpActTitle>();
    EXPECT_EQ(title->CaptionFrame().FinishMomentText(), u"10.04.2026 17:30"_s);
    // Besides showing the notice, the title page leaves its document id in its parameters.
    EXPECT_EQ(title->Params()->GetInt(u"AdviceDocID"_s), 201);
    EXPECT_TRUE(test::TShotFolder::HasContent(m_shots.Save(*title, u"ol_corpact_title"_s)));

    // This page gets its own parameter store holding just DocID, so it cannot rely on the
    // AdviceDocID set by the title page.
    auto format = OpenPage<TfrmOLCorpActFormat>();
    ASSERT_EQ(format->Grid().rowCount(), 1);
    EXPECT_EQ(format->Grid().item(0, 0)->text(), u"ИНН"_s);
    EXPECT_TRUE(test::TShotFolder::HasContent(m_shots.Save(*format, u"ol_corpact_format"_s)));

    auto reqv = OpenPage<TfrmOLCorpActReqv>();
    ASSERT_EQ(reqv->Grid().rowCount(), 1);
    // The number and date are those of document 201, not of the action, which is KD-1 of
    // 01.03.2026.
    EXPECT_EQ(reqv->NoteText(), u"(обновлено на основе уведомления № N-5 от 02.03.2026)"_s);
    EXPECT_TRUE(test::TShotFolder::HasContent(m_shots.Save(*reqv, u"ol_corpact_reqv"_s)));
}

// Each parameterised test runs once per database kind, so the SQL in the fixture has to be valid
// for both.
INSTANTIATE_TEST_SUITE_P(BothKinds, CorpActionPages,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
