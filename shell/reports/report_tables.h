#pragma once

#include <documents/manager/report_package.h>

#include <QList>
#include <QString>
#include <QStringList>

namespace tarn {

// The working table "rep.dbf" of a received report's view, built from the package's tables in
// the view's own folder. Every function reads and writes dBASE tables with Windows-1251 texts
// and throws EDbfError (a damaged or missing table) or EFileError.

inline constexpr char16_t kReportWorkTable[] = u"rep.dbf";

// A quantity written by the depository as text: spaces gone, "." made the program's decimal
// "," ("1 234.5" becomes "1234,5").
QString NormalizeNumber(const QString &text);

// Kind 0: "rep.dbf" as a copy of "sttds.dbf", a character SEQ_AMO normalized.
void BuildHoldingsTable(const QString &folder);
// Kind 1: "rep.dbf" with the fields of "oprp.dbf" plus BASE_ON (the order the operation is
// based on, with the depository's receipt when there is one) and SNAME (the counterparty's
// short name, " Д.У." after a trust manager's); a character BALANCE_TU normalized.
void BuildOperationsTable(const QString &folder);
// One stored package of kind 2: its unpacked "clirtr.dbf" and its document number.
struct TTransferPackage
{
    QString ClirtrFile;
    QString RepNo;
};
// Kind 2: "rep.dbf" with the fields of clirtrTemplate plus REP_NO, holding the rows of every
// package in turn, SEQ_AMO normalized and REP_NO the package's document number.
void BuildTransfersTable(const QString &folder, const QString &clirtrTemplate,
                         const QList<TTransferPackage> &packages);

// A copy of "rep.dbf" as fileName, replacing it; withoutRepNo drops the fields whose name begins
// with "rep_no" (any case).
void ExportReportTable(const QString &folder, const QString &fileName, bool withoutRepNo);

} // namespace tarn
