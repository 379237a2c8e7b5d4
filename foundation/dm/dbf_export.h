#pragma once

#include <foundation/data/dataset.h>

#include <platform/dbf/dbf_types.h>

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace tarn {

class TDbfReader;

// A dBASE table as a read-only dataset: every record (deleted ones left out) is read when it
// opens. Field types: C text, N/F integer or exact decimal or float, L boolean, D date, M memo.
class TDbfDataSet final : public TDataSet
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TDbfDataSet)

public:
    explicit TDbfDataSet(QString fileName, QObject *parent = nullptr);
    ~TDbfDataSet() override;

    const QString &FileName() const { return m_fileName; }
    // Reads the texts in this code page whatever the table's header names (before Open).
    void SetForcedCodePage(TDbfCodePage codePage) { m_forcedCodePage = codePage; }

protected:
    QList<TFieldDef> InternalOpen() override;

private:
    QString m_fileName;
    std::optional<TDbfCodePage> m_forcedCodePage;
};

// The fields a table's columns open as in TDbfDataSet.
QList<TFieldDef> DbfFieldDefs(const TDbfReader &reader);

// The column lines ("name;type;width;decimals") that describe every field of the dataset in
// field order under the field's own name. Throws Exception "Не поддерживаемый тип данных:..."
// for a field of a type a dBASE table cannot hold.
QStringList CreateDBFStructure(const TDataSet &dataSet);
// The dBASE column of a field; nothing for an unsupported type.
std::optional<TDbfFieldDef> DbfColumnOf(const TField &field);
// A column name of at most 10 characters not in used: the name cut to 10, else its first 9
// and a digit 1..9. Throws Exception "Не удалось подобрать имя для поля %s" when all are taken.
QString MakeDBFFieldName(const QString &fieldName, const QStringList &used);
// Writes the dataset's structure (and with copyRecords its rows, from the first) into a new
// dBASE table fileName, replacing an existing one. Time fields are written as "hh:mm:ss" text,
// date-time fields as "dd.MM.yyyy hh:mm:ss" text.
void ExportDataSetToDBF(TDataSet &dataSet, const QString &fileName, bool copyRecords,
                        bool shortenNames, bool skipUnsupported);
// True when the file opens as a dBASE table.
bool CanOpenDBFFile(const QString &fileName);
// The table opened as a dataset, or null when the file does not exist or cannot be opened.
// With a code page its texts are read in that one whatever the header names.
std::unique_ptr<TDbfDataSet> OpenDBFFile(const QString &fileName,
                                         std::optional<TDbfCodePage> codePage = std::nullopt);

} // namespace tarn
