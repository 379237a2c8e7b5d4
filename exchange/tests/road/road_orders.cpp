#include "road_orders.h"

#include <crypto/crypto_manager.h>
#include <documents/filestore/file_store.h>
#include <documents/store/doc_rows.h>
#include <foundation/dm/data_module.h>
#include <platform/core/exceptions.h>

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

QByteArray Order10Xml(const QString &number)
{
    return "<?xml version=\"1.0\" encoding=\"Windows-1251\"?><Batch><Documents_amount>1"
           "</Documents_amount><Document version=\"1\"><ORDER10><doc_num>" +
           number.toLatin1() + "</doc_num><contrag_c>DEP000000001</contrag_c><createdate>" +
           QDate::currentDate().toString(Qt::ISODate).toLatin1() +
           "</createdate><deponent_c>DEP000000001</deponent_c><dep_acc_c>MS0000000022"
           "</dep_acc_c><corr_code>DEP000000002</corr_code><cor_acc_c>MS0000000044</cor_acc_c>"
           "<base_on>Contract 5</base_on></ORDER10></Document></Batch>";
}

QList<int> AddSignedOrders10(TCryptoManager &crypto, const QString &folder, int first, int count,
                             bool packageEach)
{
    QDir().mkpath(folder);
    QList<int> docIds;
    for (int i = first; i < first + count; ++i) {
        const QString number = u"B%1"_s.arg(i);
        const int docId = InsertDocument(TDocType::dtOrder, number, TDocStatus::dsSend,
                                         QDateTime::currentDateTime());
        ExecSQLFmt(u"insert into orders (doc_id, order_desc_id, contrag_c, createdate, "
                   "deposit_c) values (:d, 10100, 'DEP000000001', :c, 'QVT000000000')"_s,
                   {{u"d"_s, docId}, {u"c"_s, QDate::currentDate()}});
        const QString source = packageEach
                                   ? folder + u"/o"_s + QString::number(i) + u"/order.xml"_s
                                   : folder + u"/o"_s + QString::number(i) + u".xml"_s;
        QDir().mkpath(QFileInfo(source).path());
        QFile file(source);
        if (!file.open(QIODevice::WriteOnly) || file.write(Order10Xml(number)) < 0)
            throw Exception(u"cannot write "_s + source);
        file.close();
        crypto.SignFile(source, false);
        const qint64 fileId = AddToFiles(source, u"XML"_s, true, true);
        ExecSQLFmt(u"insert into doc_file (doc_id, file_id, relation_type) "
                   "values (:d, :f, 'ORDER_XML')"_s,
                   {{u"d"_s, docId}, {u"f"_s, fileId}});
        docIds << docId;
    }
    return docIds;
}

} // namespace tarn::test
