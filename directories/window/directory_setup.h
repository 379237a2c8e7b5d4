#pragma once

#include "directory_plugin.h"

#include <foundation/services/directory_types.h>

#include <QList>
#include <QPair>
#include <QString>

namespace tarn {

// How the directory window shows one directory kind: one row of a table, read by
// TfrmDirectory::Setup. A plug-in kind takes its caption, rows and grid from the plug-in.
struct TDirectorySetup
{
    TDirectoryType Kind = dtNone;
    QString Caption;
    // The rows: a table or view (Source) or a statement (Sql); the sort fields (";").
    QString Source;
    QString Sql;
    QString IndexFields;
    // Where changed rows are written when Source is a view of persons, or a table without a
    // primary key; empty: Source itself.
    QString WriteTable;
    // The key of a row in the written table (";"-separated), when the source's catalog does not
    // say it.
    QString WriteKey;
    // Rows shown only when these fields hold these values (a fixed condition).
    QList<QPair<QString, QString>> FixedFilter;
    TDirectoryGrid Grid;
    // A column whose width becomes a share (percent, rounded) of the grid's client width once
    // the columns have theirs: the order names of the execution periods.
    struct TClientShare
    {
        QString FieldName;
        int Percent = 0;
    };
    TClientShare ClientShare;
    // Values a new row gets by field.
    QList<QPair<QString, QString>> NewRowDefaults;
    // The window edits through a plug-in (registered by kind).
    bool Plugin = false;
    bool TwoHeaderRows = false;
    bool ShowDependedDir = false;
    bool HideAdd = false;
    bool HideEdit = false;
    bool HideDelete = false;
    // No changes at all: no double click, no edit buttons, no context toolbar.
    bool ViewOnly = false;
    bool ShowAddRequisites = false;
    bool ShowCopy = false;
    bool ShowSendRequestCerts = false;
    bool ShowImport = false;
    bool OwnerList = false;
    // A reminder to save, under this name (the settings key of its interval); empty: none.
    QString SaveReminder;
    // Columns whose text is a name looked up by the code in another column of the row.
    struct TLookupColumn
    {
        QString FieldName; // the column's own name (no such field in the rows)
        QString CodeField; // the row's field holding the code
        QString Sql;       // the code and name pairs: two columns, read once per window
    };
    QList<TLookupColumn> LookupColumns;
};

// The kind's row; null for the kinds the window does not show (dtNone, dtOwnSections,
// dtContragentAccounts, dtXSDTemplates).
const TDirectorySetup *FindDirectorySetup(TDirectoryType kind);

// The caption of the first directory window that shows table (its source, or a statement that
// reads all of it), the name in any case; empty when no window shows it.
QString DirectoryCaptionOfTable(const QString &table);

} // namespace tarn
