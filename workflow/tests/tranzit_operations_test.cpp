// The answers to received transit documents and the copy of transit documents, on both
// databases: what each writes when it goes on, and that a refusal gives its text and writes
// nothing.

#include "workflow_test_support.h"

#include <workflow/tranzit_operations.h>

#include <documents/filestore/file_store.h>
#include <documents/manager/doc_manager_texts.h>
#include <documents/services/order_services.h>
#include <documents/store/doc_rows.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/locks.h>
#include <foundation/dm/system_settings.h>
#include <platform/core/exceptions.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

constexpr char16_t kTrzOpsOwn[] = u"MC0001900000";
constexpr char16_t kTrzOpsPartner[] = u"MS0000000001";
constexpr char16_t kTrzOpsDepository[] = u"QVT000000000";

const QString kTrzOpsNotApplicable = QString::fromUtf16(kDocOperationNotApplicable);
const QString kTrzOpsNoRights = QString::fromUtf16(kDocNoPermission);

// The order editor's ruler with an editor open: records how it was ended.
class TOpenEditorRuler final : public IEditOrderRuler
{
public:
    bool CheckDocument(int, bool) override { return true; }
    bool EditDocument(int, bool) override { return EditAnswer; }
    bool EditDone(bool close) override
    {
        Ended << (close ? u"done+close"_s : u"done"_s);
        return true;
    }
    bool HasEditor() const override { return Open; }
    int EditedDocID() const override { return 0; }
    QWidget *GetEditor() const override { return nullptr; }
    void CloseEditor() override { Ended << u"close"_s; }

    bool Open = true;
    bool EditAnswer = true;
    QStringList Ended;
};

// The parties and descriptor of a test's transit version (the type's descriptor when none).
struct TParties
{
    QString Originator = QString::fromUtf16(kTrzOpsPartner);
    QString Recipient = QString::fromUtf16(kTrzOpsOwn);
    QString Depositary = QString::fromUtf16(kTrzOpsDepository);
    std::optional<int> DescId;
};

class TranzitOperationsTest : public test::WorkflowTest
{
protected:
    void SetUp() override
    {
        WorkflowTest::SetUp();
        if (IsSkipped())
            return;
        SetControlVar(u"SYS"_s, u"OWN_CODE"_s, QString::fromUtf16(kTrzOpsOwn));
        // The history names the test's user.
        Exec(u"insert into s_users (user_id, user_code, user_name, user_status) "
             "values (:u, 'ivanov', 'Иванов', 'A')"_s,
             {{u"u"_s, test::kDocTestUserId}});
        // Copies are numbered from the transit counter.
        Exec(u"insert into s_counters (counter_id, counter_value, counter_date, period) "
             "values ('TRZT_NUM', 10, :start, '3')"_s,
             {{u"start"_s, QVariant(QDate(QDate::currentDate().year(), 1, 1).toString(
                                       Qt::ISODate) +
                                   u" 00:00:00"_s)}});
        m_tranzit->OnPrepare = [this](int docId, bool keepSignature) -> std::function<void()> {
            m_prepared << docId;
            m_keptSignature << keepSignature;
            return [] {};
        };
    }
    void TearDown() override
    {
        OrderServices().EditOrderRuler.reset();
        AfterItOpenDoc() = {};
        // The counter list is bound to this test's database.
        FreeCounterList();
        WorkflowTest::TearDown();
    }

    // A received transit document of the type with its current version; its version id in
    // *version when asked.
    int addTranzit(const QString &orderType, TDocStatus status, const TParties &parties = {},
                   TDocKeepStatus keep = TDocKeepStatus::dksWork, int *version = nullptr)
    {
        const int docId = AddDoc(TDocType::dtTranzit, status, keep, u"T-1"_s);
        const int versionId =
            Value(u"insert into tranzit_docs (doc_id, order_desc_id, is_current, originator_code, "
                  "recipient_code, contragent_code, depositary_code, conversation_id, "
                  "mail_address, mail_type, store_in_qvt, encrypted, delivery_timed_out, "
                  "max_delivery_time) values (:d, :od, 'Y', :o, :r, :o, :dep, 'CONV-1', "
                  "'box@partner', 'SMTP', 'N', 'Y', 'N', '2024-03-04 00:00:00') "
                  "returning tranzit_doc_id"_s,
                  {{u"d"_s, docId},
                   {u"od"_s, parties.DescId ? *parties.DescId : Descriptor(orderType)},
                   {u"o"_s, parties.Originator},
                   {u"r"_s, parties.Recipient},
                   {u"dep"_s, parties.Depositary}})
                .toInt();
        if (version)
            *version = versionId;
        return docId;
    }
    // A received agreement: its row holding a stored file, a rouble requisite row and the offer
    // ("TRZT_PRM") linked to the version.
    int addAgreement(TDocStatus status, TDocKeepStatus keep = TDocKeepStatus::dksWork)
    {
        int version = 0;
        const int docId = addTranzit(u"2SELL_RU"_s, status, {}, keep, &version);
        Exec(u"insert into tranzit_doc_agr_sell (tranzit_doc_id, prop_curr, file_id, agreed) "
             "values (:v, 'R', :f, 'Y')"_s,
             {{u"v"_s, version}, {u"f"_s, storeFile(u"agr.xml"_s, u"TRZT"_s, "agreement")}});
        Exec(u"insert into trzt_agr_r_prop (tranzit_doc_id, seller_or_buyer, pay_accoun, "
             "bank_bic) values (:v, 'S', '40702810000000000001', '044525225')"_s,
             {{u"v"_s, version}});
        linkVersionFile(version, storeFile(u"offer.xml"_s, u"TRZT_PRM"_s, "offer"), u"W1"_s);
        return docId;
    }
    // A file stored with a signature beside it.
    qint64 storeFile(const QString &name, const QString &type, const QByteArray &body)
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(body);
        file.close();
        QFile sign(SignFileOf(path));
        EXPECT_TRUE(sign.open(QIODevice::WriteOnly));
        sign.write("SIGN:" + body);
        sign.close();
        return AddToFiles(path, type, true, true);
    }
    void linkVersionFile(int version, qint64 fileId, const QString &sendName)
    {
        Exec(u"insert into tranzit_files_dtl (tranzit_doc_id, file_id, store_in_qvt, "
             "sendfilename, encrypted) values (:v, :f, 'Y', :s, 'Y')"_s,
             {{u"v"_s, version}, {u"f"_s, fileId}, {u"s"_s, sendName}});
    }
    void linkDocFile(int docId, qint64 fileId)
    {
        Exec(u"insert into doc_file (doc_id, file_id, relation_type) "
             "values (:d, :f, 'TRNZT_FILE')"_s,
             {{u"d"_s, docId}, {u"f"_s, fileId}});
    }
    // Body and signature of a stored file, "body|signature".
    QString fileContent(qint64 fileId) const
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(u"f.dat"_s);
        ExtractStoredFile(fileId, path, true, true);
        QFile body(path);
        QFile sign(SignFileOf(path));
        if (!body.open(QIODevice::ReadOnly) || !sign.open(QIODevice::ReadOnly))
            return u"<unreadable>"_s;
        return QString::fromLatin1(body.readAll() + '|' + sign.readAll());
    }
    // The versions of a document, oldest first: "originator>recipient contragent current".
    QStringList versions(int docId) const
    {
        QStringList lines;
        QSqlQuery query(m_db->db());
        query.prepare(u"select originator_code, recipient_code, contragent_code, is_current "
                      "from tranzit_docs where doc_id = :d order by tranzit_doc_id"_s);
        query.bindValue(u":d"_s, docId);
        if (!query.exec())
            return {u"<failed>"_s};
        while (query.next())
            lines << query.value(0).toString().trimmed() + u'>' +
                         query.value(1).toString().trimmed() + u' ' +
                         query.value(2).toString().trimmed() + u' ' + query.value(3).toString();
        return lines;
    }
    int currentVersion(int docId) const
    {
        return Value(u"select tranzit_doc_id from tranzit_docs where doc_id = :d "
                     "and is_current = 'Y'"_s,
                     {{u"d"_s, docId}})
            .toInt();
    }
    // Everything an operation may write, for a refusal's "nothing changed".
    QString snapshot(int docId) const
    {
        return DocStatusToStr(StatusOf(docId)) + u' ' + versions(docId).join(u',') + u' ' +
               ChangeLog(docId).join(u',') + u" files=" +
               Value(u"select count(*) from files"_s).toString() + u" docs=" +
               Value(u"select count(*) from documents"_s).toString() + u" links=" +
               Value(u"select count(*) from tranzit_files_dtl"_s).toString();
    }

    // Emptiness is checked by size: Qt's list comparison hands memcmp a null pointer when one
    // side never allocated and the other was cleared, which UBSan reports.
    QList<int> m_prepared;
    // Whether each preparation kept the signatures the document's DOC.XML came with.
    QList<bool> m_keptSignature;
    QList<QStringList> m_choices;
    int m_choiceAnswer = -1;
    TTranzitOperations m_ops{m_manager, m_workflow,
                             [this](const QStringList &variants, const QString &caption,
                                    const QString &prompt, int, const QStringList &hints) {
                                 m_choices << (QStringList{caption, prompt} + variants + hints);
                                 return m_choiceAnswer;
                             }};
};

// The agreement operations from every state they meet, with and without their right.
TEST_P(TranzitOperationsTest, AgreementOperationsMoveOnlyFromTheirStatesWithTheirRights)
{
    enum class Op { Agree, Edit, Settled };
    struct Case
    {
        const char *name;
        Op op;
        TDocStatus status;
        TDocKeepStatus keep;
        QStringList rights;
        int answer; // the question's answer, 0 when none is to be asked
        bool result;
        QString error;
        TDocStatus after;
        bool newVersion;
    };
    using enum TDocStatus;
    const TDocKeepStatus work = TDocKeepStatus::dksWork;
    const QList<Case> cases{
        {"agree", Op::Agree, dsReceived, work, {u"DOAGREE"_s}, 0, true, {}, dsSign, true},
        {"agree without right", Op::Agree, dsReceived, work, {u"DOEDIT"_s}, 0, false, kTrzOpsNoRights,
         dsReceived, false},
        {"agree in editing", Op::Agree, dsEdit, work, {u"DOAGREE"_s}, 0, false, kTrzOpsNotApplicable,
         dsEdit, false},
        {"agree archived", Op::Agree, dsReceived, TDocKeepStatus::dksArchive, {u"DOAGREE"_s}, 0,
         false, kTrzOpsNotApplicable, dsReceived, false},
        {"edit", Op::Edit, dsReceived, work, {u"DOEDIT"_s}, 0, true, {}, dsEdit, true},
        {"edit without right", Op::Edit, dsReceived, work, {u"DOAGREE"_s}, 0, false, kTrzOpsNoRights,
         dsReceived, false},
        {"edit agreed", Op::Edit, dsAgreed, work, {u"DOEDIT"_s}, 0, false, kTrzOpsNotApplicable,
         dsAgreed, false},
        {"settle agreed", Op::Settled, dsAgreed, work, {u"DOAGREE"_s}, IDYES, true, {},
         dsTFINISHED, false},
        {"settle in progress", Op::Settled, dsTINPROGRESS, work, {u"DOAGREE"_s}, IDYES, true, {},
         dsTFINISHED, false},
        {"settle answered no", Op::Settled, dsAgreed, work, {u"DOAGREE"_s}, IDNO, false, {},
         dsAgreed, false},
        {"settle received", Op::Settled, dsReceived, work, {u"DOAGREE"_s}, 0, false,
         kTrzOpsNotApplicable, dsReceived, false},
        {"settle without right", Op::Settled, dsAgreed, work, {u"DOEDIT"_s}, 0, false, kTrzOpsNoRights,
         dsAgreed, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GrantOnly(c.rights);
        const int docId = addAgreement(c.status, c.keep);
        const int oldVersion = currentVersion(docId);
        const QString before = snapshot(docId);
        const qsizetype shown = m_messages->Shown().size();
        if (c.answer != 0)
            m_messages->QueueAnswer(c.answer);

        bool result = false;
        switch (c.op) {
        case Op::Agree: result = m_ops.AgreeAgreement(docId); break;
        case Op::Edit: result = m_ops.EditAgreement(docId); break;
        case Op::Settled: result = m_ops.AgreementSettled(docId); break;
        }
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(m_manager.GetLastError(), c.error);
        EXPECT_EQ(StatusOf(docId), c.after);
        EXPECT_EQ(m_messages->Shown().size() - shown, c.answer != 0 ? 1 : 0);
        if (!c.result && c.status == c.after) {
            EXPECT_EQ(snapshot(docId), before);
            continue;
        }
        if (!c.newVersion) {
            EXPECT_EQ(versions(docId).size(), 1);
            continue;
        }
        // One current version, the parties exchanged, mail cleared, kept in the depository.
        const QString partner = QString::fromUtf16(kTrzOpsPartner);
        const QString own = QString::fromUtf16(kTrzOpsOwn);
        EXPECT_EQ(versions(docId), (QStringList{partner + u'>' + own + u' ' + partner + u" N",
                                               own + u'>' + partner + u' ' + partner + u" Y"}));
        const int newVersion = currentVersion(docId);
        EXPECT_EQ(Value(u"select coalesce(mail_address, '-') || store_in_qvt || conversation_id "
                        "from tranzit_docs where tranzit_doc_id = :v"_s,
                        {{u"v"_s, newVersion}})
                      .toString(),
                  u"-YCONV-1"_s);
        // The agreement row with a file of its own, the requisites copied.
        const qint64 oldFile = Value(u"select file_id from tranzit_doc_agr_sell "
                                     "where tranzit_doc_id = :v"_s,
                                     {{u"v"_s, oldVersion}})
                                   .toLongLong();
        const qint64 newFile = Value(u"select file_id from tranzit_doc_agr_sell "
                                     "where tranzit_doc_id = :v"_s,
                                     {{u"v"_s, newVersion}})
                                   .toLongLong();
        EXPECT_NE(newFile, oldFile);
        EXPECT_EQ(fileContent(newFile), u"agreement|SIGN:agreement"_s);
        EXPECT_EQ(Value(u"select pay_accoun from trzt_agr_r_prop where tranzit_doc_id = :v"_s,
                        {{u"v"_s, newVersion}})
                      .toString(),
                  u"40702810000000000001"_s);
        EXPECT_EQ(Count(u"select count(*) from trzt_agr_r_prop where tranzit_doc_id = :v"_s,
                        {{u"v"_s, oldVersion}}),
                  1);
        const QString agreed =
            Value(u"select agreed from tranzit_doc_agr_sell where tranzit_doc_id = :v"_s,
                  {{u"v"_s, newVersion}})
                .toString();
        if (c.op == Op::Agree) {
            EXPECT_EQ(agreed, u"Y"_s);
            // The offer's copy goes with the new version.
            const QVariant offer = Value(
                u"select f.file_id from files f, tranzit_files_dtl t where f.file_id = t.file_id "
                "and f.file_type = 'TRZT_PRM' and t.tranzit_doc_id = :v and t.store_in_qvt = '?'"_s,
                {{u"v"_s, newVersion}});
            EXPECT_EQ(fileContent(offer.toLongLong()), u"offer|SIGN:offer"_s);
            EXPECT_EQ(ChangeLog(docId), (QStringList{u"CHANGESTATUS RECEIVED>SIGN"_s,
                                                     u"AGREED >"_s}));
            const QStringList history = m_manager.GetDocHistory(docId);
            EXPECT_EQ(history.filter(u"акцептовал(а) оферту"_s).size(), 1)
                << history.join(u'\n').toStdString();
        } else {
            EXPECT_EQ(ChangeLog(docId), QStringList{u"CHANGESTATUS RECEIVED>EDIT"_s});
            EXPECT_EQ(Count(u"select count(*) from tranzit_files_dtl where tranzit_doc_id = :v"_s,
                            {{u"v"_s, newVersion}}),
                      0);
        }
    }
}

// An open editor: accepting ends it as saved; editing closes it and queues the document to open
// again, also when the right is missing.
TEST_P(TranzitOperationsTest, OpenEditorIsEndedOrClosedAndTheDocumentQueued)
{
    auto ruler = std::make_unique<TOpenEditorRuler>();
    TOpenEditorRuler *editor = ruler.get();
    OrderServices().EditOrderRuler = std::move(ruler);
    GrantOnly({u"DOAGREE"_s});
    const int agreed = addAgreement(TDocStatus::dsReceived);
    EXPECT_TRUE(m_ops.AgreeAgreement(agreed));
    EXPECT_EQ(editor->Ended, QStringList{u"done+close"_s});

    for (const bool held : {true, false}) {
        SCOPED_TRACE(held ? "held" : "not held");
        GrantOnly(held ? QStringList{u"DOEDIT"_s} : QStringList{});
        editor->Ended.clear();
        AfterItOpenDoc() = {};
        const int docId = addAgreement(TDocStatus::dsReceived);
        EXPECT_EQ(m_ops.EditAgreement(docId), held);
        EXPECT_EQ(m_manager.GetLastError(), held ? QString() : kTrzOpsNoRights);
        EXPECT_EQ(editor->Ended, QStringList{u"close"_s});
        int queued = 0;
        bool isNew = true;
        ASSERT_TRUE(AfterItOpenDoc().TakeDocument(queued, isNew));
        EXPECT_EQ(queued, docId);
        EXPECT_FALSE(isNew);
    }
}

// A depository order received in transit: accepted (signed at once) or cancelled, only as
// descriptor 303 addressed to the own participant, only with the right, and a No changes
// nothing.
TEST_P(TranzitOperationsTest, DepositoryOrderIsAcceptedOrCancelledOnlyAsSuch)
{
    // Descriptor 303 of the depository orders.
    Exec(u"insert into order_descriptors (order_desc_id, order_type_id, isactive) "
         "values (303, '3RZQ05', 'Y')"_s);
    const QString own = QString::fromUtf16(kTrzOpsOwn);
    const QString depository = QString::fromUtf16(kTrzOpsDepository);
    const TParties depoOrder{depository, own, depository, 303};
    struct Case
    {
        const char *name;
        bool accept;
        TParties parties;
        QStringList rights;
        int answer;
        bool result;
        QString error;
        TDocStatus after;
    };
    using enum TDocStatus;
    const QStringList acceptRights{u"DOAGREE"_s, u"SIGNING"_s};
    const QList<Case> cases{
        {"accept", true, depoOrder, acceptRights, IDYES, true, {}, dsSend},
        {"accept answered no", true, depoOrder, acceptRights, IDNO, true, {}, dsReceived},
        {"accept without right", true, depoOrder, {u"SIGNING"_s}, 0, false, kTrzOpsNoRights,
         dsReceived},
        {"accept another descriptor", true, {depository, own, depository, 85}, acceptRights, 0,
         false, kTrzOpsNotApplicable, dsReceived},
        {"accept addressed elsewhere", true, {depository, u"MC0000000002"_s, depository, 303},
         acceptRights, 0, false, kTrzOpsNotApplicable, dsReceived},
        {"cancel", false, depoOrder, {u"DOAGREE"_s}, IDYES, true, {}, dsCanceled},
        {"cancel answered no", false, depoOrder, {u"DOAGREE"_s}, IDNO, true, {}, dsReceived},
        {"cancel without right", false, depoOrder, {}, 0, false, kTrzOpsNoRights, dsReceived},
        {"cancel another descriptor", false, {depository, own, depository, 85}, {u"DOAGREE"_s},
         0, false, kTrzOpsNotApplicable, dsReceived},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GrantOnly(c.rights);
        int version = 0;
        const int docId = addTranzit(u"3RZQ05"_s, dsReceived, c.parties,
                                     TDocKeepStatus::dksWork, &version);
        linkVersionFile(version, storeFile(u"offer.xml"_s, u"TRZT_PRM"_s, "order"), u"W7"_s);
        const QString before = snapshot(docId);
        const qsizetype shown = m_messages->Shown().size();
        m_prepared.clear();
        m_keptSignature.clear();
        if (c.answer != 0)
            m_messages->QueueAnswer(c.answer);

        EXPECT_EQ(c.accept ? m_ops.AcceptDepo(docId) : m_ops.CancelDepo(docId), c.result);
        EXPECT_EQ(m_manager.GetLastError(), c.error);
        EXPECT_EQ(StatusOf(docId), c.after);
        EXPECT_EQ(m_messages->Shown().size() - shown, c.answer != 0 ? 1 : 0);
        if (c.after == dsReceived) {
            EXPECT_EQ(snapshot(docId), before);
            EXPECT_EQ(m_prepared.size(), 0);
            continue;
        }
        if (!c.accept) {
            EXPECT_EQ(ChangeLog(docId), QStringList{u"CHANGESTATUS RECEIVED>CANCELED"_s});
            continue;
        }
        // Sent by the own participant to the depository, in a conversation of its own, with
        // the order's copy, and signed.
        EXPECT_EQ(versions(docId),
                  (QStringList{depository + u'>' + own + u' ' + depository + u" N",
                               own + u'>' + depository + u' ' + depository + u" Y"}));
        const int newVersion = currentVersion(docId);
        EXPECT_NE(Value(u"select conversation_id from tranzit_docs where tranzit_doc_id = :v"_s,
                        {{u"v"_s, newVersion}})
                      .toString(),
                  u"CONV-1"_s);
        const QVariant copy = Value(u"select file_id from tranzit_files_dtl "
                                    "where tranzit_doc_id = :v and store_in_qvt = '?'"_s,
                                    {{u"v"_s, newVersion}});
        EXPECT_EQ(fileContent(copy.toLongLong()), u"order|SIGN:order"_s);
        EXPECT_EQ(m_prepared, QList<int>{docId});
        // The accepted order goes on with the signatures it came with.
        EXPECT_EQ(m_keptSignature, QList<bool>{true});
        EXPECT_EQ(ChangeLog(docId),
                  (QStringList{u"CHANGESTATUS RECEIVED>SIGN"_s,
                               u"SIGN > "_s + test::TFakeCrypto::KeyName(),
                               u"CHANGESTATUS SIGN>SEND"_s}));
    }
}

// The copy of a received agreement is a document of its own: addressed back, a new
// conversation, the delivery limit as far from today as the source's from its date, not agreed,
// its own copies of rows and files; the source is untouched. The untyped document is not copied.
TEST_P(TranzitOperationsTest, CopyOfATransitDocumentIsIndependent)
{
    GrantOnly({u"CREATE"_s});
    const int source = addAgreement(TDocStatus::dsReceived);
    const int sourceVersion = currentVersion(source);
    const QString sourceBefore = snapshot(source);
    QString number;
    int copy = 0;
    ASSERT_TRUE(m_manager.CopyDocumentRows(source, TDocType::dtTranzit, number, copy))
        << m_manager.GetLastError().toStdString();
    EXPECT_NE(copy, source);
    EXPECT_EQ(Value(u"select doc_num || doc_status from documents where doc_id = :d"_s,
                    {{u"d"_s, copy}})
                  .toString(),
              number + u"EDIT"_s);
    const QString partner = QString::fromUtf16(kTrzOpsPartner);
    const QString own = QString::fromUtf16(kTrzOpsOwn);
    EXPECT_EQ(versions(copy), QStringList{own + u'>' + partner + u' ' + partner + u" Y"});
    const int version = currentVersion(copy);
    EXPECT_NE(Value(u"select conversation_id from tranzit_docs where tranzit_doc_id = :v"_s,
                    {{u"v"_s, version}})
                  .toString(),
              u"CONV-1"_s);
    // Two whole days (and some hours) after the source's date, so two days after today.
    EXPECT_EQ(Value(u"select max_delivery_time from tranzit_docs where tranzit_doc_id = :v"_s,
                    {{u"v"_s, version}})
                  .toDateTime()
                  .date(),
              QDate::currentDate().addDays(2));
    EXPECT_EQ(Value(u"select agreed from tranzit_doc_agr_sell where tranzit_doc_id = :v"_s,
                    {{u"v"_s, version}})
                  .toString(),
              u"N"_s);
    const qint64 file = Value(u"select file_id from tranzit_doc_agr_sell "
                              "where tranzit_doc_id = :v"_s,
                              {{u"v"_s, version}})
                            .toLongLong();
    EXPECT_EQ(fileContent(file), u"agreement|SIGN:agreement"_s);

    // Changing and removing the copy's rows leaves the source as it was.
    Exec(u"update trzt_agr_r_prop set pay_accoun = 'changed' where tranzit_doc_id = :v"_s,
         {{u"v"_s, version}});
    Exec(u"delete from files where file_id = :f"_s, {{u"f"_s, file}});
    Exec(u"update tranzit_doc_agr_sell set agreed = 'X' where tranzit_doc_id = :v"_s,
         {{u"v"_s, version}});
    EXPECT_EQ(Value(u"select pay_accoun from trzt_agr_r_prop where tranzit_doc_id = :v"_s,
                    {{u"v"_s, sourceVersion}})
                  .toString(),
              u"40702810000000000001"_s);
    EXPECT_EQ(Value(u"select agreed from tranzit_doc_agr_sell where tranzit_doc_id = :v"_s,
                    {{u"v"_s, sourceVersion}})
                  .toString(),
              u"Y"_s);
    EXPECT_EQ(snapshot(source).section(u" files="_s, 0, 0),
              sourceBefore.section(u" files="_s, 0, 0));

    // The untyped document keeps its refusal.
    const int untyped = addTranzit(u"QVT0STND"_s, TDocStatus::dsReceived);
    EXPECT_FALSE(m_manager.CopyToNewDoc(untyped));
    EXPECT_EQ(m_manager.GetLastError(),
              u"Алгоритм копирования документа данного вида не реализован.\rКопирование невозможно"_s);
}

// A copy whose first editing is cancelled goes whole: its document, version, agreement and
// requisite rows and the agreement's file; the source keeps everything.
TEST_P(TranzitOperationsTest, CancelledCopyIsDiscardedWhole)
{
    GrantOnly({u"CREATE"_s});
    auto ruler = std::make_unique<TOpenEditorRuler>();
    ruler->Open = false;
    ruler->EditAnswer = false;
    OrderServices().EditOrderRuler = std::move(ruler);
    const int source = addAgreement(TDocStatus::dsReceived);
    const auto counts = [this] {
        QStringList all;
        for (const QString &table : {u"documents"_s, u"tranzit_docs"_s, u"tranzit_doc_agr_sell"_s,
                                     u"trzt_agr_r_prop"_s, u"files"_s, u"tranzit_files_dtl"_s})
            all << table + u'=' + Value(u"select count(*) from "_s + table).toString();
        return all;
    };
    const QStringList before = counts();
    EXPECT_TRUE(m_manager.CopyToNewDoc(source)) << m_manager.GetLastError().toStdString();
    EXPECT_EQ(counts(), before);
    EXPECT_EQ(CurrentDocID(), source);
}

// Accepting an untyped document copies it with every file (its own links and its version's)
// addressed back and prepares the copy; without the rights or for another type nothing is made.
TEST_P(TranzitOperationsTest, AcceptedUntypedDocumentIsCopiedWithItsFilesAndPrepared)
{
    QStringList rights{u"CREATE"_s, u"DOAGREE"_s, u"DONEEDIT"_s, u"DONECHECKING"_s,
                       u"SIGNING"_s};
    GrantOnly(rights);
    int version = 0;
    const int source =
        addTranzit(u"QVT0STND"_s, TDocStatus::dsReceived, {}, TDocKeepStatus::dksWork, &version);
    linkDocFile(source, storeFile(u"a.txt"_s, u"TRZT"_s, "first"));
    linkVersionFile(version, storeFile(u"b.txt"_s, u"TRZT"_s, "second"), u"W2"_s);
    const int docsBefore = Count(u"select count(*) from documents"_s);

    EXPECT_FALSE(m_ops.AgreeTrzt(source));
    EXPECT_EQ(m_manager.GetLastError(), QString());
    ASSERT_EQ(Count(u"select count(*) from documents"_s), docsBefore + 1);
    const int copy = Value(u"select max(doc_id) from documents"_s).toInt();
    EXPECT_EQ(m_prepared, QList<int>{copy});
    // A copy of one's own is signed afresh.
    EXPECT_EQ(m_keptSignature, QList<bool>{false});
    EXPECT_EQ(StatusOf(copy), TDocStatus::dsSend);
    const QString partner = QString::fromUtf16(kTrzOpsPartner);
    const QString own = QString::fromUtf16(kTrzOpsOwn);
    EXPECT_EQ(versions(copy), QStringList{own + u'>' + partner + u' ' + partner + u" Y"});
    QStringList contents;
    {
        QSqlQuery files(m_db->db());
        files.prepare(u"select file_id from doc_file where doc_id = :d "
                      "and relation_type = 'TRNZT_FILE' order by file_id"_s);
        files.bindValue(u":d"_s, copy);
        ASSERT_TRUE(files.exec());
        while (files.next())
            contents << fileContent(files.value(0).toLongLong());
    }
    EXPECT_EQ(contents, (QStringList{u"first|SIGN:first"_s, u"second|SIGN:second"_s}));
    EXPECT_EQ(StatusOf(source), TDocStatus::dsReceived);

    struct Refused
    {
        const char *name;
        QString type;
        QStringList rights;
        QString error;
    };
    for (const Refused &r : {Refused{"no right to create", u"QVT0STND"_s, {u"DOAGREE"_s},
                                     kTrzOpsNoRights},
                             Refused{"no right to agree", u"QVT0STND"_s, {u"CREATE"_s}, kTrzOpsNoRights},
                             Refused{"another type", u"4RESTR08"_s, rights, kTrzOpsNotApplicable}}) {
        SCOPED_TRACE(r.name);
        GrantOnly(r.rights);
        const int docId = addTranzit(r.type, TDocStatus::dsReceived);
        const QString before = snapshot(docId);
        m_prepared.clear();
        EXPECT_FALSE(m_ops.AgreeTrzt(docId));
        EXPECT_EQ(m_manager.GetLastError(), r.error);
        EXPECT_EQ(snapshot(docId), before);
        EXPECT_EQ(m_prepared.size(), 0);
    }
}

// A received document has one answer: "Акцептовать и отправить" pressed again, or by another
// clerk afterwards, is refused naming the answer; while another clerk holds the document the
// lock refuses it and nothing is made. An answer the clerk does not finish (the key store's
// password answered with "Отмена") is taken back into the recycle bin, as is one deleted, and
// the document may then be answered again.
TEST_P(TranzitOperationsTest, AReceivedDocumentHasOneAnswerAndAnUnfinishedOneIsTakenBack)
{
    GrantOnly({u"CREATE"_s, u"DOAGREE"_s, u"DONEEDIT"_s, u"DONECHECKING"_s, u"SIGNING"_s});
    const int source = addTranzit(u"QVT0STND"_s, TDocStatus::dsReceived);
    linkDocFile(source, storeFile(u"a.txt"_s, u"TRZT"_s, "first"));
    const auto answers = [this, source] {
        QStringList found;
        QSqlQuery query(m_db->db());
        query.prepare(u"select d.doc_status, d.keep_status from doc_doc dd, documents d "
                      "where dd.doc1_id = :s and dd.relation_type in ('TRZT_ANSWER', "
                      "'TRZT_DRAFT') and d.doc_id = dd.doc2_id order by d.doc_id"_s);
        query.bindValue(u":s"_s, source);
        if (!query.exec())
            return QStringList{u"<failed>"_s};
        while (query.next())
            found << query.value(0).toString().trimmed() + u' ' +
                         query.value(1).toString().trimmed();
        return found;
    };

    EXPECT_FALSE(m_ops.AgreeTrzt(source));
    EXPECT_EQ(m_manager.GetLastError(), QString());
    const int answer = Value(u"select max(doc_id) from documents"_s).toInt();
    EXPECT_EQ(answers(), QStringList{u"SEND WORK"_s});
    const int documents = Count(u"select count(*) from documents"_s);

    // Pressed again, or by another clerk once the first is done.
    EXPECT_FALSE(m_ops.AgreeTrzt(source));
    EXPECT_EQ(m_manager.GetLastError(),
              u"На этот документ уже подготовлен ответ: документ № "_s + GetDocNum(answer));
    EXPECT_EQ(Count(u"select count(*) from documents"_s), documents);
    {
        // Another clerk at work on the document at this moment.
        const TLock held(TLockType::DOC_EDIT, QString::number(source), {8, u"PC-OTHER"_s});
        const qsizetype shown = m_messages->Shown().size();
        EXPECT_FALSE(m_ops.AgreeTrzt(source));
        ASSERT_EQ(m_messages->Shown().size(), shown + 1);
        EXPECT_TRUE(m_messages->Shown().last().endsWith(u"на компьютере \"PC-OTHER\""_s));
        EXPECT_EQ(Count(u"select count(*) from documents"_s), documents);
    }

    // The answer deleted, the clerk answers again, and cancels at the key store's password,
    // which is asked before the answer leaves input.
    ASSERT_TRUE(m_manager.DeleteDocument(answer, false));
    m_crypto->CancelInitialize = true;
    m_prepared.clear();
    EXPECT_FALSE(m_ops.AgreeTrzt(source));
    EXPECT_TRUE(m_manager.GetLastError().startsWith(
        u"Ответ на документ не подготовлен и удален:\rНе проинициализирована криптобиблиотека"_s))
        << m_manager.GetLastError().toStdString();
    EXPECT_EQ(answers(), (QStringList{u"SEND DEL"_s, u"EDIT DEL"_s}));
    EXPECT_EQ(m_prepared.size(), 0);

    // Nothing stands in the way of the next answer.
    m_crypto->CancelInitialize = false;
    EXPECT_FALSE(m_ops.AgreeTrzt(source));
    EXPECT_EQ(m_manager.GetLastError(), QString());
    EXPECT_EQ(answers(), (QStringList{u"SEND DEL"_s, u"EDIT DEL"_s, u"SEND WORK"_s}));
    EXPECT_EQ(StatusOf(source), TDocStatus::dsReceived);
}

// Only a document received from another participant, at work, is answered: pressed on the
// clerk's own outgoing document, on an answer, on one in the recycle bin or the archive,
// "Акцептовать и отправить" is refused in words and makes nothing. The answer keeps the
// received document's subject.
TEST_P(TranzitOperationsTest, OnlyAReceivedDocumentAtWorkIsAnsweredUnderItsSubject)
{
    GrantOnly({u"CREATE"_s, u"DOAGREE"_s, u"DONEEDIT"_s, u"DONECHECKING"_s, u"SIGNING"_s});
    const int source = addTranzit(u"QVT0STND"_s, TDocStatus::dsReceived);
    Exec(u"update tranzit_docs set subject = 'Сверка остатков' where doc_id = :d"_s,
         {{u"d"_s, source}});
    linkDocFile(source, storeFile(u"a.txt"_s, u"TRZT"_s, "first"));
    EXPECT_FALSE(m_ops.AgreeTrzt(source));
    ASSERT_EQ(m_manager.GetLastError(), QString());
    const int answer = Value(u"select max(doc_id) from documents"_s).toInt();
    EXPECT_EQ(Value(u"select subject from tranzit_docs where doc_id = :d and is_current = 'Y'"_s,
                    {{u"d"_s, answer}})
                  .toString(),
              u"Сверка остатков"_s);

    const TParties ownOutgoing{QString::fromUtf16(kTrzOpsOwn), QString::fromUtf16(kTrzOpsPartner),
                               QString::fromUtf16(kTrzOpsDepository), std::nullopt};
    struct Refused
    {
        const char *name;
        int docId;
        QString error;
    };
    const int outgoing = addTranzit(u"QVT0STND"_s, TDocStatus::dsDeliver, ownOutgoing);
    const int deleted =
        addTranzit(u"QVT0STND"_s, TDocStatus::dsReceived, {}, TDocKeepStatus::dksDel);
    const int archived =
        addTranzit(u"QVT0STND"_s, TDocStatus::dsReceived, {}, TDocKeepStatus::dksArchive);
    for (const Refused &r :
         {Refused{"the clerk's own outgoing document", outgoing,
                  u"Документ № T-1 не получен от другого участника: ответить на него нельзя"_s},
          Refused{"the answer itself", answer,
                  u"Документ № %1 не получен от другого участника: ответить на него нельзя"_s.arg(
                      GetDocNum(answer))},
          Refused{"a document in the recycle bin", deleted,
                  u"Документ № T-1 удален: ответить на него нельзя"_s},
          Refused{"an archived document", archived,
                  u"Документ № T-1 в архиве: ответить на него нельзя"_s}}) {
        SCOPED_TRACE(r.name);
        const int documents = Count(u"select count(*) from documents"_s);
        m_prepared.clear();
        EXPECT_FALSE(m_ops.AgreeTrzt(r.docId));
        EXPECT_EQ(m_manager.GetLastError(), r.error);
        EXPECT_EQ(Count(u"select count(*) from documents"_s), documents);
        EXPECT_EQ(m_prepared.size(), 0);
    }
}

// An answer whose preparation was cut off (the program killed while it signed) is no answer:
// the next start moves it to the recycle bin, and so does the next "Акцептовать и отправить"
// when it meets one, making the answer anew. One another program's lock holds is left to it,
// and the press says who holds it, each holder once (a preparation holds the answer twice):
// on the server, whose sessions tell, that it is being prepared; the file database cannot
// tell a program at work from one killed, so it says no more than it knows and who can free
// it.
TEST_P(TranzitOperationsTest, AnAnswerCutOffWhilePreparedGoesToTheRecycleBin)
{
    GrantOnly({u"CREATE"_s, u"DOAGREE"_s, u"DONEEDIT"_s, u"DONECHECKING"_s, u"SIGNING"_s});
    const int source = addTranzit(u"QVT0STND"_s, TDocStatus::dsReceived);
    linkDocFile(source, storeFile(u"a.txt"_s, u"TRZT"_s, "first"));
    const auto keepOf = [this](int docId) {
        return Value(u"select keep_status from documents where doc_id = :d"_s, {{u"d"_s, docId}})
            .toString()
            .trimmed();
    };
    // The program ends in the middle of the signing: nothing of its own tidies up after it.
    const auto cutOff = [this, source] {
        m_tranzit->OnPrepare = [](int, bool) -> std::function<void()> {
            throw std::runtime_error("killed");
        };
        EXPECT_THROW(m_ops.AgreeTrzt(source), std::runtime_error);
        m_tranzit->OnPrepare = [](int, bool) -> std::function<void()> { return [] {}; };
        return Value(u"select max(doc_id) from documents"_s).toInt();
    };

    const int first = cutOff();
    EXPECT_EQ(keepOf(first), u"WORK"_s);
    m_ops.TakeBackUnfinishedAnswers();
    EXPECT_EQ(keepOf(first), u"DEL"_s);

    const int second = cutOff();
    ASSERT_NE(second, first);
    {
        // Another clerk's preparation holds the answer's lock, and the document's within it.
        const TLock held(TLockType::DOC_EDIT, QString::number(second), {8, u"PC-OTHER"_s});
        const TLock within(TLockType::DOC_EDIT, QString::number(second), {8, u"PC-OTHER"_s});
        Exec(u"insert into s_users (user_id, user_code, user_name, user_status) "
             "values (8, 'petrov', 'Петров', 'A')"_s);
        m_ops.TakeBackUnfinishedAnswers();
        EXPECT_EQ(keepOf(second), u"WORK"_s);
        EXPECT_FALSE(m_ops.AgreeTrzt(source));
        const QString answer =
            u"Ответ на этот документ (документ № %1) "_s.arg(GetDocNum(second));
        const QString holder = u"пользователь \"Петров\" на компьютере \"PC-OTHER\""_s;
        EXPECT_EQ(m_manager.GetLastError(),
                  GetParam() == test::TestDbKind::PostgreSQL
                      ? QString(answer + u"еще готовится: его готовит "_s + holder + u'.')
                      : answer + u"не закончен, и его держит программа: "_s + holder +
                            u". Если эта программа не работает, ответ будет удален при "
                            "следующем входе этого пользователя на этом компьютере, или "
                            "блокировку может снять администратор командой \"Снятие "
                            "блокировок\"."_s);
    }
    // Pressed again once nobody prepares it: the cut-off one goes, the answer is made whole.
    EXPECT_FALSE(m_ops.AgreeTrzt(source));
    EXPECT_EQ(m_manager.GetLastError(), QString());
    EXPECT_EQ(keepOf(second), u"DEL"_s);
    const int whole = Value(u"select max(doc_id) from documents"_s).toInt();
    EXPECT_EQ(StatusOf(whole), TDocStatus::dsSend);
    EXPECT_EQ(Value(u"select relation_type from doc_doc where doc2_id = :d"_s, {{u"d"_s, whole}})
                  .toString()
                  .trimmed(),
              u"TRZT_ANSWER"_s);
}

// An answer is judged by its state, not by its link: a draft brought back from the recycle bin
// and finished by hand ("Закончить обработку") is the document's answer, so the next press is
// refused naming it, and it becomes the answer; a start after it, or after a sent or delivered
// one still linked as a draft, takes none of them back. Only a draft left unfinished goes.
TEST_P(TranzitOperationsTest, AFinishedAnswerIsNeverTakenBackWhateverItsLink)
{
    GrantOnly({u"CREATE"_s, u"DOAGREE"_s, u"DONEEDIT"_s, u"DONECHECKING"_s, u"SIGNING"_s});
    const auto answerOf = [this](int answerDocId) {
        return Value(u"select d.doc_status || ' ' || d.keep_status || ' ' || dd.relation_type "
                     "from doc_doc dd, documents d where dd.doc2_id = :d and "
                     "d.doc_id = dd.doc2_id"_s,
                     {{u"d"_s, answerDocId}})
            .toString();
    };
    // A draft as a killed preparation leaves it: linked as a draft, still to be finished.
    const auto cutOff = [this](int source) {
        m_tranzit->OnPrepare = [](int, bool) -> std::function<void()> {
            throw std::runtime_error("killed");
        };
        EXPECT_THROW(m_ops.AgreeTrzt(source), std::runtime_error);
        m_tranzit->OnPrepare = [](int, bool) -> std::function<void()> { return [] {}; };
        return Value(u"select max(doc_id) from documents"_s).toInt();
    };

    const int source = addTranzit(u"QVT0STND"_s, TDocStatus::dsReceived);
    linkDocFile(source, storeFile(u"a.txt"_s, u"TRZT"_s, "first"));
    const int draft = cutOff(source);
    m_ops.TakeBackUnfinishedAnswers();
    ASSERT_EQ(answerOf(draft), u"SIGN DEL TRZT_DRAFT"_s);
    // Brought back and finished by hand.
    ASSERT_TRUE(m_manager.UndeleteDocument(draft, false));
    ASSERT_TRUE(m_workflow.PrepareToSend(draft)) << m_manager.GetLastError().toStdString();
    ASSERT_EQ(answerOf(draft), u"SEND WORK TRZT_DRAFT"_s);
    const int documents = Count(u"select count(*) from documents"_s);
    EXPECT_FALSE(m_ops.AgreeTrzt(source));
    EXPECT_EQ(m_manager.GetLastError(),
              u"На этот документ уже подготовлен ответ: документ № "_s + GetDocNum(draft));
    EXPECT_EQ(Count(u"select count(*) from documents"_s), documents);
    EXPECT_EQ(answerOf(draft), u"SEND WORK TRZT_ANSWER"_s);

    // At a start: drafts of other documents, sent, delivered or left unfinished.
    struct Case
    {
        const char *name;
        TDocStatus status;
        QString after;
    };
    const Case cases[] = {
        {"sent", TDocStatus::dsTWCONF, u"TWCONF WORK TRZT_ANSWER"_s},
        {"delivered", TDocStatus::dsDeliver, u"DELIVER WORK TRZT_ANSWER"_s},
        {"signed, to be sent", TDocStatus::dsSend, u"SEND WORK TRZT_ANSWER"_s},
        {"left unfinished", TDocStatus::dsCheck, u"CHECK DEL TRZT_DRAFT"_s},
    };
    QList<int> drafts;
    for (const Case &c : cases) {
        const int received = addTranzit(u"QVT0STND"_s, TDocStatus::dsReceived);
        linkDocFile(received, storeFile(u"b.txt"_s, u"TRZT"_s, "second"));
        drafts << cutOff(received);
        Exec(u"update documents set doc_status = :s where doc_id = :d"_s,
             {{u"s"_s, DocStatusToStr(c.status)}, {u"d"_s, drafts.last()}});
    }
    m_ops.TakeBackUnfinishedAnswers();
    for (qsizetype i = 0; i < drafts.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(answerOf(drafts[i]), cases[i].after);
    }
    EXPECT_EQ(answerOf(draft), u"SEND WORK TRZT_ANSWER"_s);
}

// A registrar's document forwarded to a depositor of RECIPIENTS_CODES: none named only warns,
// several are asked for (a cancel makes nothing), the copy goes open to the chosen one with
// its files and their send names; a failure while copying the files leaves the copy deleted.
TEST_P(TranzitOperationsTest, RegistrarDocumentIsForwardedToTheChosenDepositor)
{
    GrantOnly({u"CREATE"_s, u"DOAGREE"_s, u"DONEEDIT"_s, u"DONECHECKING"_s, u"SIGNING"_s});
    Exec(u"insert into persons (person_code, short_name) values ('MC0000000011', 'Депонент Б')"_s);
    const TParties fromRegistrar{u"RG0000000001"_s, QString::fromUtf16(kTrzOpsOwn),
                                 QString::fromUtf16(kTrzOpsDepository), std::nullopt};
    int version = 0;
    const int source = addTranzit(u"5RESTR04"_s, TDocStatus::dsReceived, fromRegistrar,
                                  TDocKeepStatus::dksWork, &version);
    const qint64 linked = storeFile(u"stmt.xml"_s, u"TRZT_PRM"_s, "statement");
    linkDocFile(source, linked);
    linkVersionFile(version, linked, u"W5"_s);
    const int docsBefore = Count(u"select count(*) from documents"_s);

    // No depositor named: the warning alone.
    EXPECT_FALSE(m_ops.SendAdviceRegister(source));
    EXPECT_EQ(m_messages->Shown().last(),
              u"Не указан список депонентов для рассылки уведомлений, заполните параметр "
              "RECIPIENTS_CODES !!!"_s);
    EXPECT_EQ(Count(u"select count(*) from documents"_s), docsBefore);

    // Two named, the user cancels.
    SetControlVar(u"SYS"_s, u"RECIPIENTS_CODES"_s, u"MC0000000010 ; MC0000000011;"_s);
    EXPECT_FALSE(m_ops.SendAdviceRegister(source));
    ASSERT_EQ(m_choices.size(), 1);
    EXPECT_EQ(m_choices.first(),
              (QStringList{u"Выберите получателя документа"_s, u"Получатель:"_s,
                           u"MC0000000010"_s, u"MC0000000011"_s, QString(), u"Депонент Б"_s}));
    EXPECT_EQ(Count(u"select count(*) from documents"_s), docsBefore);

    // The second is chosen.
    m_choiceAnswer = 1;
    EXPECT_FALSE(m_ops.SendAdviceRegister(source));
    EXPECT_EQ(m_manager.GetLastError(), QString());
    ASSERT_EQ(Count(u"select count(*) from documents"_s), docsBefore + 1);
    const int copy = Value(u"select max(doc_id) from documents"_s).toInt();
    EXPECT_EQ(m_prepared, QList<int>{copy});
    const int copyVersion = currentVersion(copy);
    EXPECT_EQ(Value(u"select contragent_code || encrypted from tranzit_docs "
                    "where tranzit_doc_id = :v"_s,
                    {{u"v"_s, copyVersion}})
                  .toString(),
              u"MC0000000011N"_s);
    // The one source file copied once, linked both ways, its send name kept.
    const qint64 copied = Value(u"select file_id from doc_file where doc_id = :d "
                                "and relation_type = 'TRNZT_FILE'"_s,
                                {{u"d"_s, copy}})
                              .toLongLong();
    EXPECT_NE(copied, linked);
    EXPECT_EQ(fileContent(copied), u"statement|SIGN:statement"_s);
    EXPECT_EQ(Value(u"select file_id from tranzit_files_dtl where tranzit_doc_id = :v"_s,
                    {{u"v"_s, copyVersion}})
                  .toLongLong(),
              copied);

    // A file that cannot be copied: thrown, the copy deleted, nothing linked to it.
    Exec(u"insert into tranzit_files_dtl (tranzit_doc_id, file_id, store_in_qvt) "
         "values (:v, 987654, 'Y')"_s,
         {{u"v"_s, version}});
    m_prepared.clear();
    EXPECT_THROW(m_ops.SendAdviceRegister(source), Exception);
    const int broken = Value(u"select max(doc_id) from documents"_s).toInt();
    EXPECT_NE(broken, copy);
    EXPECT_EQ(Value(u"select keep_status from documents where doc_id = :d"_s, {{u"d"_s, broken}})
                  .toString()
                  .trimmed(),
              u"DEL"_s);
    EXPECT_EQ(Count(u"select count(*) from doc_file where doc_id = :d"_s, {{u"d"_s, broken}}), 0);
    EXPECT_EQ(m_prepared.size(), 0);
}

INSTANTIATE_TEST_SUITE_P(Db, TranzitOperationsTest,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace
} // namespace tarn
