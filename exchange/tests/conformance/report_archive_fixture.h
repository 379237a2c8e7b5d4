#pragma once

#include "conformance_fixture.h"

#include <exchange/importers/corp_action_reports.h>
#include <exchange/importers/report_importers.h>

#include <documents/filestore/file_store.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <foundation/text/bcd.h>
#include <tests/support/dbf_fixture.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace tarn::test {

// One table of a report archive: the columns as python dbf's field list and the rows by column.
struct DbfTable
{
    QString Name;
    QString Fields;
    QJsonArray Rows;
};

// The moment each report header below names: 05.03.2026 14:05:30.
inline QDateTime ReportTime()
{
    return {QDate(2026, 3, 5), QTime(14, 5, 30)};
}

// The header "ReportH.dbf" with the fields the report header is described with. The widths
// and the types are not given: texts are C of a width that holds the codes and numbers,
// report_id N(10,0), the dates D and the report's time a text "hh:mm:ss" (the time is read as
// characters 1-2, 4-5 and 7-8 of it). Each report is dated ReportTime(), numbered "О-<id>" and
// is from the depository to depositor DEP1.
inline DbfTable ReportHeader(const QString &form, int reportId, QJsonObject answered = {},
                             const QString &instruction = {})
{
    using namespace Qt::Literals::StringLiterals;
    answered.insert(u"OUT_FORM"_s, form);
    answered.insert(u"INSTRUCT_T"_s, instruction);
    answered.insert(u"REPORT_ID"_s, reportId);
    answered.insert(u"REG_NO"_s, u"О-%1"_s.arg(reportId));
    answered.insert(u"REG_DATE"_s, u"2026-03-05"_s);
    answered.insert(u"TREG_DATE"_s, u"14:05:30"_s);
    answered.insert(u"MAKER_CODE"_s, u"QVT000000000"_s);
    answered.insert(u"RECIV_CODE"_s, u"DEP1"_s);
    answered.insert(u"PERSON_COD"_s, u"DEP1"_s);
    return {u"ReportH.dbf"_s,
            u"OUT_FORM C(5); INSTRUCT_T C(2); REPORT_ID N(10,0); REG_NO C(20); REG_DATE D; "
            "TREG_DATE C(8); MAKER_CODE C(12); RECIV_CODE C(12); PERSON_COD C(12); "
            "IN_REG_NO C(20); IN_REG_DAT D; REPL_TO_NO C(20); REPL_TO_DA D; ORD_TYPE_I C(5); "
            "ORD_TYPE_N C(100)"_s,
            QJsonArray{answered}};
}

// Report archives of the depository (DBF tables by python dbf in Windows-1251, zipped by
// Info-ZIP), each in its own signed and encrypted package, through one receive run of the
// program's importer registry with the corporate-action steps the program sets; and the
// reading of what they filed.
class ReportArchiveConformanceTest : public ConformanceTest
{
protected:
    void SetUp() override
    {
        ConformanceTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        RegisterCorpActionReportForms();
    }
    void TearDown() override
    {
        for (const QString &form : {QStringLiteral("GS062"), QStringLiteral("GS070"),
                                    QStringLiteral("GS610"), QStringLiteral("IS062")})
            TReportImporter::SetFormStep(form, {});
        TReportImporter::SetLoadXmlRegister({});
        ConformanceTest::TearDown();
    }

    // A zip archive, made by Info-ZIP, of the tables and the further files.
    QByteArray archive(const QString &zipName, const QList<DbfTable> &tables,
                       const QList<std::pair<QString, QByteArray>> &files = {})
    {
        const QString folder = QStringLiteral("archives/") + QFileInfo(zipName).completeBaseName();
        QStringList members;
        for (const DbfTable &table : tables) {
            const QString path = m_kit->Path(folder + u'/' + table.Name);
            QDir().mkpath(QFileInfo(path).path());
            WriteTestDbf(path, table.Fields, table.Rows);
            members << path;
        }
        for (const auto &[name, content] : files)
            members << m_kit->Write(folder + u'/' + name, content);
        QFile zip(m_kit->Zip(QStringLiteral("archives/") + zipName, members));
        EXPECT_TRUE(zip.open(QIODevice::ReadOnly));
        return zip.readAll();
    }

    // Receives the one file in a package of its own; its run's log.
    QString receive(const QString &fileName, const QByteArray &content)
    {
        const QString log = ReceivePackage(
            Package(QStringLiteral("P%1.CRY").arg(++m_packages), {{fileName, content}}));
        EXPECT_EQ(m_last.ImportedPackages, 1) << log.toStdString();
        EXPECT_FALSE(log.contains(QStringLiteral("[Ошибка]"))) << log.toStdString();
        return log;
    }

    static QVariant value(const QString &sql, const QVariantMap &binds = {})
    {
        return GetSQLValueFmt(sql, binds);
    }
    // A decimal column of the one row as a normalized text ("-" for null).
    static QString decimal(const QString &sql, const QString &column, const QVariantMap &binds)
    {
        TQuerySlot slot;
        TQVTQuery &query = slot.Open(sql, binds);
        if (query.Eof())
            return QStringLiteral("no row");
        const TBcd amount = query.GetBCD(column);
        return amount.IsNull() ? QStringLiteral("-") : amount.Normalized().ToText();
    }
    // The texts of a column over the rows of a query, in its order.
    static QStringList column(const QString &sql, const QVariantMap &binds = {})
    {
        QStringList texts;
        TQuerySlot slot;
        TQVTQuery &query = slot.Open(sql, binds);
        for (; !query.Eof(); query.Next())
            texts << query.Field(0)->AsString().trimmed();
        return texts;
    }

    // The stored file as the document's file of the relation, and whether its signature was
    // stored with it.
    std::pair<QByteArray, bool> storedFile(int docId, const QString &relation)
    {
        const qint64 fileId =
            value(QStringLiteral("select file_id from doc_file where doc_id = :d and "
                                 "relation_type = :r"),
                  {{QStringLiteral("d"), docId}, {QStringLiteral("r"), relation}})
                .toLongLong();
        const QString target = File(QStringLiteral("stored/%1.bin").arg(fileId));
        QDir().mkpath(QFileInfo(target).path());
        ExtractStoredFile(fileId, target, true, true);
        QFile file(target);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return {file.readAll(), QFile::exists(File(QStringLiteral("stored/%1.SGN").arg(fileId)))};
    }

    int m_packages = 0;
};

} // namespace tarn::test
