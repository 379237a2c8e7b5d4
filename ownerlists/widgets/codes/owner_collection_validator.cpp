/*
 * Compares one owner with the others in a collection and adds a warning to the shared syntax
 * checker for each identifying value they have in common. The constructor takes the owner's
 * values, and CheckDuplicates walks the collection against them.
 */
#include "owner_collection_validator.h"

#include <ui/checks/order_syntax_checker.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TOwnerCollectionValidator::TOwnerCollectionValidator(TOwnerCollection &collection, int ownerId)
    : m_collection(collection)
    , m_ownerId(ownerId)
    , m_owner(collection.FindOrAdd(ownerId))
{
}

bool TOwnerCollectionValidator::CheckDuplicates(TPersonType personType, QWidget *innControl,
                                                QWidget *documentGrid, QWidget *ogrnControl,
                                                QWidget *iinControl) const
{
    TOrderSyntaxChecker &checker = SyntaxChecker();
    // The checker may already hold results of other checks, so the outcome is judged by whether
    // this count grows, not by whether the list is empty.
    const int before = checker.Results().Count();
    const auto warn = [&](const TOwnerItem &other, const QString &what, QWidget *control) {
        checker.AddError(lvWarning,
                         u"У клиента \"%1\", [%2] совпадает %3 с  клиентом \"%4\", [%5], это "
                         "допускается при заведении новой анкеты клиента для каждого счета"_s
                             .arg(m_owner.Name, m_owner.Code, what, other.Name, other.Code),
                         control, -1);
    };
    for (int i = 0; i < m_collection.Count(); ++i) {
        const TOwnerItem &other = m_collection.Item(i);
        // The owner's own record is left out by id; otherwise it would match itself on its filled
        // values.
        if (other.PersonType != personType || other.OwnerID == m_ownerId)
            continue;
        // Empty values are no match, or two owners without an INN would be reported. The tests are
        // independent: sharing both INN and IIN gives two warnings.
        if (!m_owner.INN.isEmpty() && m_owner.INN == other.INN)
            warn(other, u"ИНН"_s, innControl);
        if (!m_owner.IIN.isEmpty() && m_owner.IIN == other.IIN)
            warn(other, u"ИИН"_s, iinControl);
        // The series is compared but may be empty on both sides, so documents without one still
        // match by type and number.
        if (personType == TPersonType::Individual && !other.DocType.isEmpty() &&
            !other.DocNumber.isEmpty() && other.DocType == m_owner.DocType &&
            other.DocSeries == m_owner.DocSeries && other.DocNumber == m_owner.DocNumber)
            warn(other, u"номер и серия документа"_s, documentGrid);
        if (personType == TPersonType::Legal && !m_owner.OGRN.isEmpty() &&
            m_owner.OGRN == other.OGRN)
            warn(other, u"ОГРН"_s, ogrnControl);
    }
    return checker.Results().Count() == before;
}

} // namespace tarn
