/*
 * Configures code edits for the order pages: the query, the columns of the selection dialog and
 * its caption. The functions keep no state of their own, so the whole result lies in the edit
 * passed in. The first two build the columns by hand, while the account and section lookups take
 * ready column sets from SetTransferColumns.
 */
#include "order_page_lookups.h"

#include "transfer_lookups.h"

#include <ui/code_edit/code_edit.h>

#include <QLineEdit>
#include <QPlainTextEdit>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The kind of nameDisplay is found at run time: a line edit and a plain text edit go to different
// setters. With null or another widget type neither is set, and the lookup works without a name
// display.
void SetupCodeLookup(TCustomCodeEdit &edit, const QString &sql, const QString &codeField,
                     const QString &nameField, const QString &dialogCaption, QWidget *nameDisplay)
{
    TCodeEditColumns &columns = edit.Columns();
    // Clearing first lets an edit be set up again without doubling its columns.
    columns.Clear();
    columns.Add({codeField, u"Код"_s, -20});
    columns.Add({nameField, u"Наименование"_s, -80});
    edit.SetCaptionDialog(dialogCaption);
    if (auto *nameEdit = qobject_cast<QLineEdit *>(nameDisplay))
        edit.SetNameEdit(nameEdit);
    else if (auto *nameMemo = qobject_cast<QPlainTextEdit *>(nameDisplay))
        edit.SetNameMemo(nameMemo);
    edit.SetSQLText(sql);
}

void SetupBaseLookup(TCustomCodeEdit &edit)
{
    TCodeEditColumns &columns = edit.Columns();
    columns.Clear();
    columns.Add({u"BASE"_s, u"Основание"_s, -100});
    // A basis is its own name: the edit reads a name column, which the dialog does not show.
    TCodeEditColumn &name = columns.Add({u"BASE"_s, QString(), 0});
    // The column must exist for the name to be read, so it is hidden rather than left out.
    name.SetVisible(false);
    edit.SetCaptionDialog(u"Основания"_s);
    edit.SetSQLText(u"select BASE from bases"_s);
}

void SetupTypedCode(TCustomCodeEdit &edit)
{
    edit.SetSQLText(QString());
    edit.SetTableReadOnly(true);
}

// The person is bound as it is at the time of the call. When the person changes, this must be
// called again, or the edit goes on offering the former person's accounts.
void SetupAccountsOf(TCustomCodeEdit &edit, const QString &person, const QString &caption)
{
    SetTransferColumns(edit, TTransferColumns::AccountAlone);
    edit.SetSQLText(u"select * from accounts where person_code = :person_code"_s,
                    {{u"person_code"_s, person}});
    edit.SetCaptionDialog(caption);
}

// Both conditions are needed: an account code alone could match sections of another person who has
// the same code.
void SetupSectionsOf(TCustomCodeEdit &edit, const QString &person, const QString &account,
                     const QString &caption)
{
    SetTransferColumns(edit, TTransferColumns::SectionAlone);
    edit.SetSQLText(u"select * from sections where person_code = :person_code and "
                    "account_code = :account_code"_s,
                    {{u"person_code"_s, person}, {u"account_code"_s, account}});
    edit.SetCaptionDialog(caption);
}

} // namespace tarn
