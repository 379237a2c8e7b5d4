#pragma once

#include <QString>

#include <functional>
#include <vector>

namespace tarn {

class TXMLDocHelper;
class TXMLNode;

// One result of a check of a received document: severity 0 a passed check, 1 a warning,
// 2 an error; kind 0 the depository's checks, 1 this workstation's.
struct TRegistrarDocError
{
    QString Text;
    int Severity = 0;
    int Kind = 0;

    // "[Предупреждение] " or "[Ошибка] " before the text; the bare text for severity 0.
    QString DisplayText() const;
};

// The results of the checks of one transit document, in the order added: what the receipt's
// CHECKING block says, what tranzit_doc_checkings keeps and what error files describe. A value
// of its user; the calling thread's data module for the database steps, values bound.
class TRegistrarDocErrors final
{
public:
    int AddError(const QString &text, int severity, int kind);
    void AddErrors(const TRegistrarDocErrors &other);
    const TRegistrarDocError &GetError(int index) const { return m_items.at(size_t(index)); }
    int Count() const { return int(m_items.size()); }
    void ClearErrors() { m_items.clear(); }

    // The highest severity; 0 for none.
    int MaxSeverity() const;
    int MaxSeverityOfKind(int kind) const;
    // Calls visit with the display text of every result with a severity, in order.
    void ForEachError(const std::function<void(const QString &)> &visit) const;

    // A tranzit_doc_checkings row ('RCP', 'ERR' or 'WRN') per result with a severity.
    void SaveToDB(int tranzitDocId) const;
    // Appends the stored results of the version (any checking type) as kind 1; an unknown
    // severity code throws, keeping what was added before it.
    void LoadFromDB(int tranzitDocId);
    // A "description" element (attribute type "warning" or "error") per result with a
    // severity, appended to the document element.
    void WriteDescriptions(TXMLDocHelper &doc) const;
    // A CHECKING element under parent: RESULT "ERROR" with the error texts joined in CAPTION,
    // else "SUCCESS"; warnings stay out of it.
    TXMLNode WriteCheckingBlock(TXMLDocHelper &doc, TXMLNode parent) const;

private:
    std::vector<TRegistrarDocError> m_items;
};

} // namespace tarn
