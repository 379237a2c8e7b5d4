#pragma once

#include <exchange/incoming/file_list.h>
#include <exchange/incoming/receive_context.h>

#include <documents/codes/doc_codes.h>
#include <platform/dbf/dbf_types.h>
#include <tests/support/temp_program_dir.h>
#include <tests/support/test_databases.h>

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace tarn::test {

// A database of either kind with the thread's data module, a program folder with the settings
// store (its import folders below the program folder) and user 1, and the order descriptors the
// importers look for: 7 an order of type "31", 8 a direction order "62", 202 the consent
// notice "51".
class ImporterTest : public OnBothDatabasesWithDataModule
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A received file in the unzip folder "in".
    QString receivedFile(const QString &name, const QByteArray &bytes) const;
    // The list the receive run hands over: stored file ids firstFileId, firstFileId + 1 ...,
    // journal ids 2001, 2002 ...
    static TFileList package(const QStringList &paths, qint64 firstFileId = 1001);

    // An order document in status with its orders row.
    int addOrder(const QString &number, int descId, TDocStatus status, const QString &initiator,
                 const QDate &created, const QString &depositor = {}) const;
    // A transit agreement in status under which the order was made.
    int addAgreement(int orderDocId, TDocStatus status) const;
    QString status(int docId) const;
    int count(const QString &sql, const QVariantMap &binds = {}) const;

    TempProgramDir m_home;
};

// A transit agreement in status under which the order was made (doc_doc 'AGR_ORD').
int AddTestAgreement(int orderDocId, TDocStatus status);

// One line of a DBF registration notice.
struct NoticeLine
{
    QString ContrDId;
    QString ContragC;
    QString RegN;
    QString Rejected;
    QDate CreateDate;
    QDate RegDt;
};

// The registration notice as the depository writes it, through the program's DBF writer.
void WriteDbfNotice(const QString &path, const QList<NoticeLine> &lines,
                    TDbfCodePage codePage = TDbfCodePage::Windows1251);
// Text bytes as a Windows tool writes them.
QByteArray Win1251(const QString &text);

} // namespace tarn::test
