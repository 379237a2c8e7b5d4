#pragma once

#include <QString>

#include <memory>

class QWidget;

namespace tarn {

class TDBOrder62;

// What the owner-list editor asks of the client dialogs and the DBF import. The editor appends
// and posts the shareholder before it calls, and removes it (or writes its packed data back)
// when the call answers false.
enum class TSelectClientMode { Add, Change };

// The select-from-directory dialog on the model's current shareholder, shown modally. True
// when the user confirmed.
bool SelectClientFromDirectory(QWidget *parent, TDBOrder62 &model, TSelectClientMode mode,
                               bool readOnly, const QString &caption);

// The select-from-registered-list dialog on the current shareholder (category DEL). True when
// the user confirmed.
bool SelectClientFromRegisteredList(QWidget *parent, TDBOrder62 &model, bool readOnly);

// The DBF import dialog over fileName, shown modally. True when the list was imported.
bool ImportOwnerListFromDbf(QWidget *parent, TDBOrder62 &model, const QString &fileName,
                            const QString &initiator, const QString &currencyCode,
                            bool foreignCurrency);

// The per-client checks of the editor's full check: both client dialogs made once in check
// mode (not shown) over the model. Each call checks the model's current shareholder into the
// syntax checker's run; false when it found an error.
class TOwnerListClientChecks
{
public:
    virtual ~TOwnerListClientChecks() = default;
    virtual bool CheckAddedClient() = 0;
    virtual bool CheckRegisteredClient() = 0;
};
std::unique_ptr<TOwnerListClientChecks> MakeOwnerListClientChecks(QWidget *parent,
                                                                  TDBOrder62 &model);

} // namespace tarn
