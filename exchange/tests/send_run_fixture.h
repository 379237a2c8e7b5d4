#pragma once

#include "folder_test_sender.h"

#include <crypto/tests/crypto_workstation_fixture.h>
#include <documents/filestore/file_store.h>
#include <documents/store/doc_rows.h>

#include <foundation/dm/data_module.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

// A send run's world on both databases: the workstation over the test PKI, a report folder,
// order descriptors 7 (orders) and 202 (advice orders), and orders with their signed files
// stored.
class SendRunFixture : public CryptoWorkstationTest
{
protected:
    void SetUp() override
    {
        CryptoWorkstationTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        SetFolder(u"ExportReportDir"_s, u"Reports"_s);
        QDir().mkpath(File(u"src"_s));
        ExecSQL(u"insert into order_descriptors (order_desc_id, order_type_id, isactive) "
                "values (7, '31', 'Y'), (202, '51', 'Y')"_s);
    }

    // An order in status with its signed XML file stored under name.
    int AddOrder(const QString &name, int descId, TDocStatus status = TDocStatus::dsSend)
    {
        const int docId =
            InsertDocument(TDocType::dtOrder, name, status, QDateTime::currentDateTime());
        ExecSQLFmt(u"insert into orders (doc_id, order_desc_id) values (:d, :o)"_s,
                   {{u"d"_s, docId}, {u"o"_s, descId}});
        const QString source = File(u"src/"_s + name);
        QFile file(source);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Content(docId));
        file.close();
        m_env->Manager().SignFile(source, false);
        const qint64 fileId = AddToFiles(source, u"XML"_s, true, true);
        ExecSQLFmt(u"insert into doc_file (doc_id, file_id, relation_type) "
                   "values (:d, :f, 'ORDER_XML')"_s,
                   {{u"d"_s, docId}, {u"f"_s, fileId}});
        return docId;
    }

    static QByteArray Content(int docId)
    {
        return "<?xml version=\"1.0\"?><ORDER id=\"" + QByteArray::number(docId) + "\"/>";
    }

    int Count(const QString &sql) const { return value(sql).toInt(); }

    QString Status(int docId) const { return GetDocStatusName(docId); }

    // Opens the package (OpenTestPackage) and checks that every entry is the body of one of
    // docIds; returns the entries.
    QStringList OpenPackage(const QString &package, const QList<int> &docIds) const
    {
        const QString dir = File(u"contents"_s);
        const QStringList entries = OpenTestPackage(*m_env, package, dir);
        for (const QString &entry : entries) {
            const QByteArray body = TCryptoTestEnv::ReadFile(dir + u'/' + entry);
            bool known = false;
            for (int docId : docIds)
                known = known || body == Content(docId);
            EXPECT_TRUE(known) << entry.toStdString();
        }
        return entries;
    }

    // Packages or zips left in the temporary folder after a run.
    QStringList LeftOvers() const
    {
        QStringList found;
        QDirIterator it(File(u"Tmp"_s), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next();
        return found;
    }
};

} // namespace tarn::test
