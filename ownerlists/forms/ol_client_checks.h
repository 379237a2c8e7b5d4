#pragma once

#include <QList>
#include <QString>

namespace tarn {

class TDBOrder62;

// What a check of the owner list's current shareholder found: the field whose control shows
// it and the index of the client dialog's page holding that control (-1: none).
struct TOwnerListClientFinding
{
    QString Text;
    QString Field;
    int Page = -1;
};

// The field-check templates of an owner-list client: required, recommended and must-be-empty
// say what the missing or superfluous field means for the owner. Reset puts the program's
// defaults back.
void SetOwnerListCheckMessages();
void ResetOwnerListCheckMessages();

// The owner-list templates for the lifetime of the object; nested guards keep them until the
// outermost ends. GUI thread.
class TOwnerListCheckMessages final
{
public:
    TOwnerListCheckMessages();
    ~TOwnerListCheckMessages();
    TOwnerListCheckMessages(const TOwnerListCheckMessages &) = delete;
    TOwnerListCheckMessages &operator=(const TOwnerListCheckMessages &) = delete;
};

// The first other entry of the category (ADD or DEL) with the current shareholder's code and
// account, as a finding's text; '' when there is none. Entries in another folder give "включен
// в папки"; in the same folder "неоднократно указан в папке", a replaced client " к удалению из
// списка". With acceptChangeBlocks two change blocks of one client pass.
QString FindRepeatedEntry(TDBOrder62 &model, const QString &category, bool acceptChangeBlocks);
// Whether the depository's registered list holds the current shareholder's code and account.
// False without a registered list.
bool InRegisteredList(TDBOrder62 &model);
// A new or replacing owner of an amendment that the registered list already holds; a replaced
// trust account ("02") owner put back in the same replacement passes.
bool InRegisteredListAlready(TDBOrder62 &model);
// The payer of the income must be the owner, and currency requisites must be in the list's
// currency.
QList<TOwnerListClientFinding> CheckPaymentsOfClient(TDBOrder62 &model);
// The rouble account the income goes to: a foreign bank's correspondent account needs payment
// form 6; an account the issuer's paying agent advises against is reported.
QList<TOwnerListClientFinding> CheckPayAccountOfClient(TDBOrder62 &model);

} // namespace tarn
