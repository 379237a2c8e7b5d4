#pragma once

#include <QList>
#include <QString>

namespace tarn {

// Orders written into a DBF file of their registered layout (dbf_templates): the layout's
// fields, sizes and code page, filled by each descriptor's stored "DBF" statement. Orders of
// several descriptors go into one file when they share the layout. The file appears whole or
// not at all: the rows are written under a temporary name beside it and renamed into place at
// the end, so a failed export leaves an earlier file as it was. Reads the database only; the
// calling thread's data module.
class TOrderReaderWriter final
{
public:
    // Writes the orders, in the order given, into fileName (replaced); false for no ids.
    // Throws Exception "Поручения имеют разный формат!\rСохранение в один DBF-файл невозможно."
    // before anything is written when the orders do not share one layout, and "Для поручения
    // не определен способ выгрузки в dbf-файл" for an order without a "DBF" statement.
    bool ExportToDBF(const QString &fileName, const QList<int> &docIds);

    // The one layout of the orders; throws as ExportToDBF.
    static int FindTemplate(const QList<int> &docIds);
};

} // namespace tarn
