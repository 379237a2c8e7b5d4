#pragma once

// The transit road between two participants through the depository peer: workstation A (this
// process, "Own Participant") and workstation B (a child process with its own database and
// folders, "Peer Participant"), each with a depository peer over its exchange folders.

#include "order_road_fixture.h"
#include "road_child.h"

#include <documents/codes/tranzit_groups.h>
#include <foundation/dm/data_module.h>
#include <foundation/services/message_service.h>
#include <orders/edit_order.h>
#include <orders/order_editor_factory.h>
#include <orders/order_view_list.h>
#include <shell/new_doc/new_tranzit_forms.h>
#include <tests/support/test_databases.h>
#include <tests/support/widget_shot.h>
#include <transit/tranzit_file_list.h>
#include <transit/tranzit_file_page.h>
#include <transit/tranzit_pages.h>
#include <ui/code_edit/code_edit.h>
#include <ui/tests/modal_dialog.h>
#include <xml/tests/registrar_test_xsd.h>
#include <xml/typed/registrar_instructions.h>
#include <xml/xml_doc_helper.h>
#include <xml/xml_node.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

inline constexpr char16_t kRoadOriginator[] = u"DEP000000001";
inline constexpr char16_t kRoadRecipient[] = u"DEP000000002";

// The untyped transit type as an installation ships it, with its two pages.
inline const char16_t *const kRoadUntypedType[] = {
    u"insert into order_codes (order_type_id, period, in_use, doc_type, order_name) values "
    u"('QVT0STND', 3, 'Y', 'TRANZIT', 'Нетипизированный документ')",
    u"insert into order_descriptors (order_desc_id, order_type_id, isactive) values "
    u"(85, 'QVT0STND', 'Y')",
    u"insert into order_views (order_desc_id, editor_uid, page_number) values "
    u"(85, 'trz_stnd', 1), (85, 'trzfiles', 2)",
};

// A typed transit kind whose parameters file (DOC_NUM, DOC_DATE) names the document.
inline const char16_t *const kRoadTypedType[] = {
    u"insert into order_codes (order_type_id, period, in_use, doc_type, order_name) values "
    u"('TRX', 3, 'Y', 'TRANZIT', 'Договор')",
    u"insert into xml_templates (xml_template_id, xml_template_name, xml_version, "
    u"xml_template_version, xml_template) values (922, 'TRX_DOC', '3', 1, '<R>')",
    u"insert into order_descriptors (order_desc_id, order_type_id, isactive, xml_template_id) "
    u"values (962, 'TRX', 'Y', 922)",
};

// The plain file document for the depository as an installation ships it.
inline const char16_t *const kRoadFileType[] = {
    u"insert into order_codes (order_type_id, period, in_use, doc_type, order_name) values "
    u"('FILEDOC', 3, 'Y', 'FILES', 'Прочий документ')",
    u"insert into order_descriptors (order_desc_id, order_type_id, isactive) values "
    u"(34090, 'FILEDOC', 'Y')",
    u"insert into order_views (order_desc_id, editor_uid, page_number) values "
    u"(34090, 'file_doc', 1), (34090, 'filefiles', 2)",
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
        m_otherPeer =
            std::make_unique<TDepositoryPeer>(m_env->Pki(), Other(u"out"_s), Other(u"in"_s));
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
        for (const char16_t *sql : kRoadTypedType)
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
             {u"DONEEDIT"_s, u"DONECHECKING"_s, u"SIGNING"_s, u"POSTSEND"_s, u"SENDRECIEVEDOCS"_s})
            ExecOther(u"insert into s_perm_items (object_id, permission_id, relation_kind) "
                      "values (1, :p, 1)"_s,
                      {{u"p"_s, permission}});
    }

    // B's receive run in its process: every package of its incoming folder, the receipts sent
    // at its end; the files of the received transit documents are then written into
    // "received" under their stored names, each with its signature.
    void ReceiveOnOtherWorkstation()
    {
        RunOnOtherWorkstation(u"receive"_s, {{u"TARN_ROAD_CHILD_EXTRACT"_s, Other(u"received"_s)}});
    }

    // B's run in its process, with the variables added to its environment; its output is kept
    // in m_childOutput.
    void RunOnOtherWorkstation(const QString &run, const QVariantMap &variables)
    {
        QProcess child;
        StartOnOtherWorkstation(child, run, variables);
        const bool finished = child.waitForFinished(120000);
        if (!finished)
            child.kill();
        child.waitForFinished();
        const QByteArray output = child.readAll();
        ASSERT_TRUE(finished) << output.toStdString();
        ASSERT_EQ(child.exitCode(), 0) << output.toStdString();
        m_childOutput = QString::fromUtf8(output);
    }

    // B's run started in child, with the variables added to its environment.
    void StartOnOtherWorkstation(QProcess &child, const QString &run, const QVariantMap &variables)
    {
        QProcessEnvironment environment = RoadChildEnvironment(
            m_otherDb->db(), m_other.path(), m_env->Pki().Dir(), run, u"peer.pse"_s);
        for (auto it = variables.begin(); it != variables.end(); ++it)
            environment.insert(it.key(), it.value().toString());
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {u"--gtest_filter=OrderRoadChild.RunsTheParentsRun"_s});
    }

    // The new transit document's dialog as the clerk fills it: the type, B in the recipient's
    // box of that name; the offered number is kept in m_number, and OK.
    void FillNewTranzitDialog(QDialog &shown, const QString &type, const QString &recipientBox)
    {
        auto *typeBox = shown.findChild<TCodeEdit *>(u"ed_ORDER_T_ID"_s);
        typeBox->SetCode(type);
        typeBox->CheckExit();
        auto *recipient = shown.findChild<TCodeEdit *>(recipientBox);
        recipient->SetCode(QString::fromUtf16(kRoadRecipient));
        recipient->CheckExit();
        m_number = shown.findChild<QLineEdit *>(u"ed_contr_d_id"_s)->text();
        shown.accept();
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

    // The two files on "trz_stnd": the second of the same name is offered renamed, and taken;
    // with closedEnvelope the clerk also ticks "Закрытый конверт" there.
    void AddTwoFiles(int docId, bool closedEnvelope = false)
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
        if (closedEnvelope) {
            auto *box = page->findChild<QCheckBox *>(u"cbClosedEnvelope"_s);
            ASSERT_NE(box, nullptr);
            QTest::mouseClick(box, Qt::LeftButton);
            EXPECT_TRUE(box->isChecked());
        }
        EXPECT_TRUE(TShotFolder::HasContent(m_shots.Save(editor, u"tranzit_road_files"_s)));
        EXPECT_TRUE(editor.Save(true)) << m_messages->Shown().join(u'\n').toStdString();
    }

    // A "Нетипизированный документ" with the two files, finished and signed; its id, 0 after a
    // failed step.
    int SignedUntypedDocument()
    {
        const int docId = NewUntypedDocument();
        if (docId <= 0)
            return 0;
        AddTwoFiles(docId);
        if (!FinishAndSign(docId)) {
            ADD_FAILURE() << "the document was not finished and signed";
            return 0;
        }
        return docId;
    }

    // The first column of every row of B's query, whose one parameter :after is given.
    QStringList OtherTexts(const QString &sql, qint64 after) const
    {
        QStringList found;
        QSqlQuery query(m_otherDb->db());
        EXPECT_TRUE(query.prepare(sql)) << sql.toStdString();
        query.bindValue(u":after"_s, after);
        EXPECT_TRUE(query.exec()) << query.lastError().text().toStdString();
        while (query.next())
            found << query.value(0).toString();
        return found;
    }
    // A's signed document sent with the send dialog: the depository accepts it, answers A and
    // forwards it to the recipient; A reads it accepted.
    void SendThroughDepository(int docId,
                               const QString &recipient = QString::fromUtf16(kRoadRecipient))
    {
        SendWithDialog();
        EXPECT_EQ(Status(docId), u"TWCONF"_s) << m_messages->Shown().join(u'\n').toStdString();
        ASSERT_TRUE(m_peer->Answer()) << m_peer->Error().toStdString();
        EXPECT_EQ(m_peer->Lines(), QStringList{m_number + u" TRANSIT "_s + recipient});
        Receive();
        EXPECT_EQ(Status(docId), u"TACCEPT"_s) << m_receiveLog.join(u'\n').toStdString();
    }
    // The id of B's document of the number, 0 when B has none.
    int OtherDocId(const QString &number) const
    {
        return OtherValue(u"select doc_id from documents where doc_num = :n"_s, {{u"n"_s, number}})
            .toInt();
    }
    // B's receive run; the id of B's document of A's number, 0 when B has none.
    int TakenInByOther()
    {
        ReceiveOnOtherWorkstation();
        return OtherDocId(m_number);
    }
    // The status of B's document.
    QString OtherStatus(int otherDocId) const
    {
        return OtherValue(u"select doc_status from documents where doc_id = :d"_s,
                          {{u"d"_s, otherDocId}})
            .toString();
    }
    // The depository takes B's package in and hands it on as what ("TRANSIT", "RECEIPT") to
    // the participant to.
    void HandOnFromOther(const QString &what,
                         const QString &to = QString::fromUtf16(kRoadOriginator))
    {
        ASSERT_TRUE(m_otherPeer->Answer()) << m_otherPeer->Error().toStdString();
        EXPECT_EQ(m_otherPeer->Lines(), QStringList{m_number + u' ' + what + u' ' + to});
    }
    // The depository hands B's receipt on to A, whose accepted document reads delivered.
    void HandReceiptOnAndDeliver(int docId)
    {
        ASSERT_NO_FATAL_FAILURE(HandOnFromOther(u"RECEIPT"_s));
        Receive();
        EXPECT_EQ(Status(docId), u"DELIVER"_s) << m_receiveLog.join(u'\n').toStdString();
        const QStringList moves = StatusMoves(docId);
        EXPECT_EQ(moves.mid(moves.size() - 2), (QStringList{u"CHANGESTATUS TWCONF>TACCEPT"_s,
                                                            u"CHANGESTATUS TACCEPT>DELIVER"_s}));
    }
    // B's documents after afterDocId: "number|status" each, oldest first.
    QStringList OtherNewDocuments(int afterDocId) const
    {
        return OtherTexts(u"select coalesce(doc_num, '') || '|' || coalesce(doc_status, '') "
                          "from documents where doc_id > :after order by doc_id"_s,
                          afterDocId);
    }
    // B's journal of failed actions after the row afterActionId: "action|message" each.
    QStringList OtherFailedActions(qint64 afterActionId) const
    {
        return OtherTexts(u"select action_name || '|' || error_message from imp_actions "
                          "where success = 'N' and action_id > :after order by action_id"_s,
                          afterActionId);
    }
    int OtherMax(const QString &column, const QString &table) const
    {
        return OtherValue(u"select coalesce(max(%1), 0) from %2"_s.arg(column, table)).toInt();
    }

    // The descriptions of the "error.xml" B's print view writes for its received instruction
    // to deliver of format "2.0", "type text" each: B is given the format's schema and a print
    // form first.
    QStringList PrintedErrors(int otherDocId)
    {
        for (const TRegistrarFormatVersion &format : InstToDeliverVersions()) {
            if (format.Version == u"2.0"_s)
                ExecOther(u"update xml_schemas set xml_schema = :x where version = '2.0' "
                          "and schema_type = 'PARTAD'"_s,
                          {{u"x"_s, RegistrarTestXsd(format, format.BlockTypeAsCode).toUtf8()}});
        }
        ExecOther(u"delete from rpt_rel_od where print_form_id = 95139"_s);
        ExecOther(u"delete from rpt_templates where print_form_id = 95139"_s);
        ExecOther(u"insert into rpt_templates (print_form_id, rpt_template) values (95139, :t)"_s,
                  {{u"t"_s, QByteArray("<xsl:stylesheet version=\"1.0\" "
                                       "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"/>")}});
        ExecOther(u"insert into rpt_rel_od (order_desc_id, print_form_id, isactive, "
                  "doc_version_id) values (139, 95139, 'Y', 13920)"_s);
        const QString folder = Other(u"print"_s);
        QDir(folder).removeRecursively();
        EXPECT_TRUE(QDir().mkpath(folder));
        RunOnOtherWorkstation(u"print"_s, {{u"TARN_ROAD_CHILD_DOC"_s, otherDocId},
                                           {u"TARN_ROAD_CHILD_EXTRACT"_s, folder}});
        TXMLDocHelper errors;
        if (!errors.LoadFromFile(folder + u"/error.xml"_s, false)) {
            ADD_FAILURE() << "no error.xml: " << m_childOutput.toStdString();
            return {};
        }
        QStringList descriptions;
        for (TXMLNode node = errors.GetDocumentElement().FirstChildElement(); node;
             node = node.NextSiblingElement()) {
            if (node.NodeName() == u"description"_s)
                descriptions << TXMLDocHelper::GetAttribute(node, u"type"_s) + u' ' + node.Text();
        }
        return descriptions;
    }

    std::unique_ptr<AnyTestDatabase> m_otherDb;
    QTemporaryDir m_other;
    std::unique_ptr<TDepositoryPeer> m_otherPeer;
    QString m_childOutput;
    QString m_first;
    QString m_second;
};

inline QByteArray ReceivedBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace tarn::test
