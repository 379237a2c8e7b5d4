#pragma once

#include <ownerlists/codes/owner_codes.h>

class QWidget;

namespace tarn {

// Warns, through the program's syntax checker, about other owners of the same person type who
// share the owner's INN, IIN, OGRN (legal entities) or identity document (individuals). The
// owner's values are copied when it is made.
class TOwnerCollectionValidator
{
public:
    TOwnerCollectionValidator(TOwnerCollection &collection, int ownerId);
    // True when it added no warning.
    bool CheckDuplicates(TPersonType personType, QWidget *innControl, QWidget *documentGrid,
                         QWidget *ogrnControl, QWidget *iinControl) const;

private:
    const TOwnerCollection &m_collection;
    int m_ownerId;
    TOwnerItem m_owner;
};

} // namespace tarn
