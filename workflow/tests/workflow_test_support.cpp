#include "workflow_test_support.h"

#include <documents/filestore/file_store.h>
#include <documents/manager/doc_widgets.h>
#include <documents/widgets/document_widgets.h>
#include <foundation/core/program_dir.h>
#include <foundation/settings/param_store.h>
#include <platform/core/exceptions.h>

#include <QDir>
#include <QFile>
#include <QThread>
#include <QSqlQuery>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

void TFakeCrypto::Initialize(bool, bool)
{
    // The abort comes before the count, so a cancelled call leaves Initialized as it was.
    if (CancelInitialize)
        throw EAbort();
    ++Initialized;
}

bool TFakeCrypto::CheckStringSign(const QByteArray &, const QByteArray &, bool)
{
    return false;
}

QString TFakeCrypto::GetCurrentKeyName()
{
    if (FailKeyName.load())
        throw Exception(u"Сессия СКЗИ закрыта"_s);
    return KeyName();
}

void TFakeCrypto::SignFile(const QString &fileName, bool)
{
    QFile in(fileName);
    if (!in.open(QIODevice::ReadOnly))
        throw Exception(u"Нет файла " + fileName);
    // The hook runs with the source open but the signature file not yet opened, so a hook that
    // throws leaves no new signature and no count.
    if (OnSign)
        OnSign();
    QFile out(ChangeFileExt(fileName, SignFileExt()));
    if (!out.open(QIODevice::WriteOnly))
        throw Exception(u"Не записать подпись " + fileName);
    out.write("SIGN:" + in.readAll());
    if (SignMs > 0)
        QThread::msleep(ulong(SignMs));
    ++Signed;
}

QByteArray TFakeOrderSigner::GetSignText(int docId)
{
    return "text of " + QByteArray::number(docId);
}

QByteArray TFakeOrderSigner::SignOrder(int)
{
    return QByteArray(98, char(0xAB));
}

QString TFakeXmlExport::ExportFileName(int docId)
{
    // Id 5 gives "../out/ORD_5.xml", while ExportName(5) is the bare "ORD_5.xml" a test compares
    // with.
    return u"../out/"_s + WorkflowTest::ExportName(docId);
}

void TFakeXmlExport::WriteXml(int docId, const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw Exception(u"Не записать " + fileName);
    file.write("<order id=\"" + QByteArray::number(docId) + "\"/>");
    ++m_writes;
}

std::function<void()> TFakeTranzitFiles::Prepare(int docId, bool keepSignature)
{
    if (!OnPrepare)
        throw Exception(u"Подготовка транзитных документов не подключена"_s);
    // The function OnPrepare returns is passed on without being run; when to run it is the
    // caller's decision.
    return OnPrepare(docId, keepSignature);
}

// Runs while m_workflow is being constructed, so the members it touches must be declared before
// m_workflow. A pointer declared after it would be set back to null by its own initializer.
TDocWorkflowParts WorkflowTest::makeParts()
{
    TDocWorkflowParts parts;
    auto crypto = std::make_unique<TFakeWorkflowCrypto>();
    m_crypto = &crypto->Crypto;
    parts.Crypto = std::move(crypto);
    parts.XmlExport = std::make_unique<TFakeXmlExport>(m_xmlWrites);
    auto tranzit = std::make_unique<TFakeTranzitFiles>();
    m_tranzit = tranzit.get();
    parts.TranzitFiles = std::move(tranzit);
    auto sending = std::make_unique<TFakeSending>();
    m_sending = sending.get();
    parts.Sending = std::move(sending);
    return parts;
}

QString WorkflowTest::ExportName(int docId)
{
    return u"ORD_%1.xml"_s.arg(docId);
}

void WorkflowTest::SetUp()
{
    DocStoreTest::SetUp();
    // A skip inside the base SetUp only returns from that function, so it has to be noticed here.
    if (IsSkipped())
        return;
    m_tempDir = m_dir.filePath(u"Tmp"_s);
    QDir().mkpath(m_tempDir);
    SettingsStore()->SetStr(u"TempDir"_s, m_tempDir);
    SettingsStore()->SetStr(u"ComputerName"_s, u"PC-TEST"_s);

    RegisterDocumentWidgets();
}

void WorkflowTest::TearDown()
{
    // googletest calls TearDown after a skipped SetUp as well, so this also runs when no widgets
    // were registered.
    SetDocWidgets(nullptr);
    DocStoreTest::TearDown();
}

int WorkflowTest::AddOrder(TDocStatus status, TDocKeepStatus keep, const QString &orderType,
                           const QString &contragent)
{
    const int docId = AddDoc(TDocType::dtOrder, status, keep);
    Exec(u"insert into orders (doc_id, order_desc_id, contrag_c) values (:d, :od, :c)"_s,
         {{u"d"_s, docId}, {u"od"_s, Descriptor(orderType)}, {u"c"_s, contragent}});
    return docId;
}

void WorkflowTest::GrantOnly(const QStringList &permissions)
{
    // Old rows go first, so an empty list leaves the user with no rows at all.
    Exec(u"delete from s_perm_items where object_id = :u"_s, {{u"u"_s, kDocTestUserId}});
    for (const QString &permission : permissions) {
        Exec(u"insert into s_perm_items (object_id, permission_id, relation_kind) "
             "values (:u, :p, 1)"_s,
             {{u"u"_s, kDocTestUserId}, {u"p"_s, permission}});
    }
}

void WorkflowTest::GrantAll()
{
    GrantOnly({u"DONEEDIT"_s, u"DONECHECKING"_s, u"SIGNING"_s, u"POSTSEND"_s, u"RETRIEVE"_s,
               u"SENDRECIEVEDOCS"_s});
}

// A status move reads "CHANGESTATUS EDIT>CHECK". A row with empty p1 and p2 and a key name in p5
// reads "SIGN > name", which explains the space after the sign.
QStringList WorkflowTest::ChangeLog(int docId) const
{
    QSqlQuery query(m_db->db());
    query.prepare(u"select event_id, p1, p2, p5 from s_change_log where doc_id = :d "
                  "order by log_id"_s);
    query.bindValue(u":d"_s, docId);
    QStringList lines;
    // A failed query gives a line of its own, because an empty list would pass for a document with
    // no log.
    if (!query.exec())
        return {u"<failed>"_s};
    while (query.next()) {
        QString line = query.value(0).toString() + u' ' + query.value(1).toString() + u'>' +
                       query.value(2).toString();
        if (!query.value(3).toString().isEmpty())
            line += u' ' + query.value(3).toString();
        lines << line;
    }
    return lines;
}

int WorkflowTest::Count(const QString &sql, const QVariantMap &binds) const
{
    return Value(sql, binds).toInt();
}

TDocStatus WorkflowTest::StatusOf(int docId) const
{
    return StrToDocStatus(
        Value(u"select doc_status from documents where doc_id = :d"_s, {{u"d"_s, docId}})
            .toString());
}

QStringList WorkflowTest::TempEntries() const
{
    return QDir(m_tempDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

} // namespace tarn::test
