#include "dbf_order_loader.h"

#include "dbf_order_load.h"

#include <foundation/data/dataset.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/dbf_export.h>
#include <foundation/dm/transaction.h>
#include <foundation/log/log_viewer.h>
#include <foundation/services/message_service.h>
#include <platform/dbf/dbf_reader.h>
#include <platform/dbf/dbf_types.h>

#include <memory>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TOrderLoadLog ActionLogOfLoad()
{
    return {[] { ClearLogViewer(); }, [](const QString &line) { ShowLogLine(line); }};
}

// The signature field's bytes of every record the dataset shows (deleted ones left out), as
// stored: the dataset's texts lose a leading blank, which tells an unsigned record. The blanks
// and NULs that pad the field are not part of a signature.
static QList<QByteArray> dbfSignatures(const QString &fileName)
{
    QList<QByteArray> signatures;
    TDbfReader reader(fileName, TDbfCodePage::Windows1251);
    const int field = reader.FieldIndex(u"signatur"_s);
    if (field < 0)
        return signatures;
    while (reader.Next()) {
        if (reader.IsDeleted())
            continue;
        QByteArray bytes = reader.RawBytes(field);
        while (!bytes.isEmpty() && (bytes.back() == ' ' || bytes.back() == '\0'))
            bytes.chop(1);
        signatures << bytes;
    }
    return signatures;
}

QList<int> LoadOrdersFromDBF(const QString &fileName, const TOrderLoadLog &log)
{
    if (log.Clear)
        log.Clear();
    TTransactionScope transaction;
    // The file is only read: a read-only one needs no change of its attributes.
    std::unique_ptr<TDbfDataSet> dbf;
    if (CanOpenDBFFile(fileName))
        dbf = OpenDBFFile(fileName, TDbfCodePage::Windows1251);
    if (!dbf)
        AbortWithMessage(u"Неверный формат файла!"_s);
    if (!dbf->FindField(u"order_t_id"_s))
        AbortWithMessage(u"Не найдено поле с кодом операции (order_t_id)!"_s);
    dbf->First();
    const int format = FindDBFTemplate(*dbf, log);
    if (format == -1)
        AbortWithMessage(u"Формат DBF файла не соответствует зарегистрированному!"_s);
    // Every order repeats the same few statements: each is prepared once for the file.
    QList<int> made;
    {
        TKeptStatementsScope keptStatements;
        made = TDbfOrderLoad(*dbf, format, log, dbfSignatures(fileName), keptStatements).Run();
    }
    transaction.Commit();
    return made;
}

} // namespace tarn
