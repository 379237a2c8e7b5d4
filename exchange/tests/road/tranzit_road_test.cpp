// The transit road between two participants through the depository peer: workstation A (this
// process, "Own Participant") makes an untyped transit document with two files, signs and
// sends it; the depository answers A and forwards the files to workstation B (a child process
// with its own database and folders, "Peer Participant"), which receives, checks and imports
// them and sends its receipt; the depository hands the receipt on to A, which reads the
// document delivered.

#include "order_road_fixture.h"
#include "road_child.h"

#include <documents/store/doc_rows.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/system_settings.h>
#include <orders/edit_order.h>
#include <orders/order_editor_factory.h>
#include <orders/order_view_list.h>
#include <shell/new_doc/new_tranzit_forms.h>
#include <tests/support/test_databases.h>
#include <transit/file_tranzit_page.h>
#include <transit/tranzit_file_list.h>
#include <transit/tranzit_file_page.h>
#include <transit/tranzit_pages.h>
#include <ui/code_edit/code_edit.h>
#include <ui/tests/modal_dialog.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tarn::test {
namespace {

using namespace Qt::Literals::StringLiterals;

constexpr char16_t kRoadOriginator[] = u"DEP000000001";
constexpr char16_t kRoadRecipient[] = u"DEP000000002";

// The untyped transit type as an installation ships it, with its two pages.
const char16_t *const kRoadUntypedType[] = {
    u"insert into order_codes (order_type_id, period, in_use, doc_type, order_name) values "
    u"('QVT0STND', 3, 'Y', 'TRANZIT', 'Нетипизированный документ')",
    u"insert into order_descriptors (order_desc_id, order_type_id, isactive) values "
    u"(85, 'QVT0STND', 'Y')",
    u"insert into order_views (order_desc_id, editor_uid, page_number) values "
    u"(85, 'trz_stnd', 1), (85, 'trzfiles', 2)",
};

class TranzitRoadTest : public OrderRoadTest
{
protected:
    void SetUp() override
    {
        OrderRoadTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        RegisterTranzitPages();
        for (const char16_t *sql : kRoadUntypedType)
            ExecSQL(QString::fromUtf16(sql));
        ExecSQL(u"insert into s_perm_items (object_id, permission_id, relation_kind) "
                "values (1, 'EDITDOC', 1)"_s);

        // Workstation B: a database, folders and a personal store of its own.
        m_otherDb = MakeTestDatabase(GetParam());
        ASSERT_TRUE(m_otherDb);
        ASSERT_TRUE(m_other.isValid());
        for (const QString &folder : {u"in"_s, u"out"_s, u"received"_s})
            ASSERT_TRUE(QDir().mkpath(Other(folder)));
        SeedOtherWorkstation();

        const QList<TDepositoryPeer::TMember> members = {
            {QString::fromUtf16(kRoadOriginator), u"own"_s, File(u"in"_s)},
            {QString::fromUtf16(kRoadRecipient), u"peer"_s, Other(u"in"_s)}};
        m_peer->Members = members;
        m_otherPeer = std::make_unique<TDepositoryPeer>(m_env->Pki(), Other(u"out"_s),
                                                        Other(u"in"_s));
        m_otherPeer->Participant = u"peer"_s;
        m_otherPeer->Members = members;
    }

    QString Other(const QString &name) const { return m_other.filePath(name); }

    void ExecOther(const QString &sql, const QVariantMap &binds = {}) const
    {
        if (binds.isEmpty()) {
            ASSERT_EQ(ExecSql(m_otherDb->db(), sql), QString()) << sql.toStdString();
            return;
        }
        QSqlQuery query(m_otherDb->db());
        ASSERT_TRUE(query.prepare(sql)) << sql.toStdString();
        for (auto it = binds.begin(); it != binds.end(); ++it)
            query.bindValue(u':' + it.key(), it.value());
        ASSERT_TRUE(query.exec()) << query.lastError().text().toStdString();
    }
    QVariant OtherValue(const QString &sql, const QVariantMap &binds = {}) const
    {
        return QueryValue(m_otherDb->db(), sql, binds);
    }

    // What B's installation holds before the road: its own code, the participants, the untyped
    // type, the clerk's rights, and A in the transit participants' directory with the
    // certificate it signs with, which B checks every sender's signature against.
    void SeedOtherWorkstation() const
    {
        for (const char16_t *sql : kRoadUntypedType)
            ExecOther(QString::fromUtf16(sql));
        ExecOther(u"insert into control (systemid, varname, varvalue) values "
                  "('SYS', 'OWN_CODE', 'DEP000000002'), ('SYS', 'CHECK_SENDER_SIGN', 'YES')"_s);
        ExecOther(u"insert into persons (person_code, short_name, is_deponent) values "
                  "('DEP000000001', 'Свой депонент', 'Y'), "
                  "('DEP000000002', 'Другой депонент', 'Y')"_s);
        ExecOther(u"insert into tranzit_contragents (person_code, name, tranzit_contragent_id, "
                  "certificates) values ('DEP000000001', 'Свой депонент', 1, :certs)"_s,
                  {{u"certs"_s, u"<certs><cert><name>Own Participant</name></cert></certs>"_s}});
        for (const QString &permission :
             {u"DONEEDIT"_s, u"DONECHECKING"_s, u"SIGNING"_s, u"POSTSEND"_s,
              u"SENDRECIEVEDOCS"_s})
            ExecOther(u"insert into s_perm_items (object_id, permission_id, relation_kind) "
                      "values (1, :p, 1)"_s,
                      {{u"p"_s, permission}});
    }

    // B's receive run in its process: every package of its incoming folder, the receipts sent
    // at its end; the files of the received transit documents are then written into
    // "received" under their stored names, each with its signature.
    void ReceiveOnOtherWorkstation()
    {
        QProcess child;
        QProcessEnvironment environment = RoadChildEnvironment(
            m_otherDb->db(), m_other.path(), m_env->Pki().Dir(), u"receive"_s,
            u"peer.pse"_s);
        environment.insert(u"TARN_ROAD_CHILD_EXTRACT"_s, Other(u"received"_s));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {u"--gtest_filter=OrderRoadChild.RunsTheParentsRun"_s});
        const bool finished = child.waitForFinished(120000);
        if (!finished)
            child.kill();
        child.waitForFinished();
        const QByteArray output = child.readAll();
        ASSERT_TRUE(finished) << output.toStdString();
        ASSERT_EQ(child.exitCode(), 0) << output.toStdString();
        m_childOutput = QString::fromUtf8(output);
    }

    // "Нетипизированный документ" to B from the new-document dialog; its id.
    int NewUntypedDocument()
    {
        TfrmNewTranzit dialog;
        dialog.SetTranzitGroup(TTranzitGroup::tgUntyped);
        dialog.SetDocKind(TDocTypeExt::dteOrder);
        WhenModalShown([&](QDialog *shown) {
            auto *recipient = shown->findChild<TCodeEdit *>(u"ceRecipientCode"_s);
            recipient->SetCode(QString::fromUtf16(kRoadRecipient));
            recipient->CheckExit();
            m_number = shown->findChild<QLineEdit *>(u"ed_contr_d_id"_s)->text();
            shown->accept();
        });
        EXPECT_TRUE(dialog.Execute()) << m_messages->Shown().join(u'\n').toStdString();
        return dialog.NewDocId();
    }

    // The two files on "trz_stnd": the second of the same name is offered renamed, and taken.
    void AddTwoFiles(int docId)
    {
        m_first = m_env->WriteFile(u"a/report.txt"_s, "first body of the report\n");
        m_second = m_env->WriteFile(u"b/REPORT.txt"_s, QByteArray("second\0body", 11));
        TfrmEditOrder editor(OrderEditorFactory());
        editor.resize(960, 720);
        editor.OpenDocument(docId);
        editor.ShowPage(0);
        auto *page = qobject_cast<TfrmTranzitFilePage *>(editor.Views()->GetView(0));
        ASSERT_NE(page, nullptr);
        m_messages->QueueAnswer(IDYES);
        EXPECT_EQ(page->AddFiles({m_first, m_second}), 2);
        EXPECT_EQ(page->FileList().Names(), (QStringList{u"report.txt"_s, u"REPORT1.txt"_s}));
        editor.show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(TShotFolder::HasContent(m_shots.Save(editor, u"tranzit_road_files"_s)));
        EXPECT_TRUE(editor.Save(true)) << m_messages->Shown().join(u'\n').toStdString();
    }

    std::unique_ptr<AnyTestDatabase> m_otherDb;
    QTemporaryDir m_other;
    std::unique_ptr<TDepositoryPeer> m_otherPeer;
    QString m_childOutput;
    QString m_first;
    QString m_second;
};

QByteArray ReceivedBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

TEST_P(TranzitRoadTest, DocumentTravelsFromOneParticipantToTheOtherAndIsDelivered)
{
    if (IsSkipped())
        return;
    const int docId = NewUntypedDocument();
    ASSERT_GT(docId, 0);
    AddTwoFiles(docId);
    ASSERT_TRUE(FinishAndSign(docId));
    EXPECT_EQ(Status(docId), u"SEND"_s);
    SendWithDialog();
    EXPECT_EQ(Status(docId), u"TWCONF"_s) << m_messages->Shown().join(u'\n').toStdString();

    // The depository answers A and forwards the files to B.
    ASSERT_TRUE(m_peer->Answer()) << m_peer->Error().toStdString();
    EXPECT_EQ(m_peer->Lines(), QStringList{m_number + u" TRANSIT DEP000000002"_s});
    Receive();
    EXPECT_EQ(Status(docId), u"TACCEPT"_s) << m_receiveLog.join(u'\n').toStdString();

    // B takes the document in, checks A's signature and answers with its receipt.
    ReceiveOnOtherWorkstation();
    EXPECT_EQ(OtherValue(u"select doc_type || '|' || doc_num || '|' || doc_status "
                         "from documents"_s)
                  .toString(),
              u"TRANZIT|"_s + m_number + u"|RECEIVED"_s)
        << m_childOutput.toStdString();
    EXPECT_EQ(OtherValue(u"select originator_code || '|' || recipient_code from tranzit_docs "
                         "where is_current = 'Y'"_s)
                  .toString(),
              u"DEP000000001|DEP000000002"_s);
    // The sender's check passed: nothing was recorded against the document.
    EXPECT_EQ(OtherValue(u"select count(*) from tranzit_doc_checkings"_s).toInt(), 0);
    EXPECT_EQ(ReceivedBytes(Other(u"received/report.txt"_s)), ReceivedBytes(m_first));
    EXPECT_EQ(ReceivedBytes(Other(u"received/REPORT1.txt"_s)), ReceivedBytes(m_second));
    // Each file carries two valid signatures: A's and the depository's.
    EXPECT_EQ(OtherValue(u"select count(*) from imp_files_signs s, tranzit_files_dtl t "
                         "where s.file_id = t.file_id and s.sign_result = 0"_s)
                  .toInt(),
              4);
    ASSERT_EQ(QDir(Other(u"out"_s)).entryList({u"*.CRY"_s}, QDir::Files).size(), 1);

    // The depository hands B's receipt on to A.
    ASSERT_TRUE(m_otherPeer->Answer()) << m_otherPeer->Error().toStdString();
    EXPECT_EQ(m_otherPeer->Lines(), QStringList{m_number + u" RECEIPT DEP000000001"_s});
    Receive();
    EXPECT_EQ(Status(docId), u"DELIVER"_s) << m_receiveLog.join(u'\n').toStdString();
    EXPECT_EQ(StatusMoves(docId).mid(StatusMoves(docId).size() - 2),
              (QStringList{u"CHANGESTATUS TWCONF>TACCEPT"_s, u"CHANGESTATUS TACCEPT>DELIVER"_s}));
    // The package's letter and both receipts are kept with the document.
    EXPECT_EQ(Count(u"doc_file where doc_id = :d and relation_type = 'CVR_LET'"_s,
                    {{u"d"_s, docId}}),
              1);
    EXPECT_EQ(Count(u"doc_file where doc_id = :d and relation_type = 'CVR_L_IN'"_s,
                    {{u"d"_s, docId}}),
              2);
    // "trzfiles" shows the version's package with the depository's and B's receipts.
    TfrmEditOrder editor(OrderEditorFactory());
    editor.resize(900, 400);
    editor.OpenDocument(docId);
    editor.ShowPage(1);
    auto *letters = qobject_cast<TfrmFileTranzit *>(editor.Views()->GetView(1));
    ASSERT_NE(letters, nullptr);
    ASSERT_EQ(letters->Rows().size(), 1u);
    const auto &row = letters->Rows().front();
    EXPECT_GT(row.Letters[TfrmFileTranzit::lPackage].LetterFileId, 0);
    EXPECT_GT(row.Letters[TfrmFileTranzit::lQvtReceipt].LetterFileId, 0);
    EXPECT_GT(row.Letters[TfrmFileTranzit::lRecipientReceipt].LetterFileId, 0);
    EXPECT_NE(row.Letters[TfrmFileTranzit::lQvtReceipt].LetterFileId,
              row.Letters[TfrmFileTranzit::lRecipientReceipt].LetterFileId);
    editor.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(TShotFolder::HasContent(m_shots.Save(editor, u"tranzit_road_letters"_s)));
}

// What the depository refuses is answered to A with its cause and forwarded to nobody: A reads
// the document not accepted, B's folder stays empty.
TEST_P(TranzitRoadTest, RefusedDocumentIsNotAcceptedAndGoesNowhere)
{
    if (IsSkipped())
        return;
    const struct
    {
        const char *name;
        QString refusal;
        QList<TDepositoryPeer::TMember> members;
        QString cause;
    } cases[] = {
        {"refused", u"Документ не принят"_s, m_peer->Members, u"Документ не принят"_s},
        {"unknown recipient", {}, {m_peer->Members.constFirst()},
         u"Получатель DEP000000002 не является участником транзита"_s},
        {"foreign sender", {}, {{QString::fromUtf16(kRoadOriginator), u"peer"_s, File(u"in"_s)},
                                m_peer->Members.constLast()},
         u"Пакет подписан не участником DEP000000001"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const int docId = NewUntypedDocument();
        ASSERT_GT(docId, 0);
        AddTwoFiles(docId);
        ASSERT_TRUE(FinishAndSign(docId));
        SendWithDialog();
        ASSERT_EQ(Status(docId), u"TWCONF"_s);
        TDepositoryPeer peer(m_env->Pki(), File(u"out"_s), File(u"in"_s));
        peer.Refuse = c.refusal;
        peer.Members = c.members;
        ASSERT_TRUE(peer.Answer()) << peer.Error().toStdString();
        EXPECT_EQ(peer.Lines(), QStringList{m_number + u" TNACCEPT "_s + c.cause});
        EXPECT_EQ(QDir(Other(u"in"_s)).entryList(QDir::Files), QStringList());
        // Answered only when the letter's originator may be answered.
        Receive();
        EXPECT_EQ(Status(docId), u"TNACCEPT"_s) << m_receiveLog.join(u'\n').toStdString();
        EXPECT_EQ(GetSQLValueFmt(u"select count(*) from tranzit_doc_checkings c, tranzit_docs t "
                                 "where c.tranzit_doc_id = t.tranzit_doc_id and t.doc_id = :d "
                                 "and c.description = :cause"_s,
                                 {{u"d"_s, docId}, {u"cause"_s, c.cause}})
                      .toInt(),
                  1);
    }
}

INSTANTIATE_TEST_SUITE_P(Db, TranzitRoadTest,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

} // namespace
} // namespace tarn::test
