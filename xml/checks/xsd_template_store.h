#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace tarn {

// One row of a form's mapping to its XSD (xmlpath_rel_field): the path of an element and the
// field bound to it, or, with FieldName "block", the frame that holds it.
struct TXSDRuleRow
{
    QString XmlPath;
    QString FieldName;
    QString Caption;
    QString FrameName;
};

// The XSD of a form for recipient dc: the template of the descriptor's schema version and type
// (xsd_templates), unpacked from its zipped body in memory. None when the descriptor has no
// schema or there is no such template. Throws the database's errors and EZipError for a body
// that does not unpack. Over the calling thread's data module.
std::optional<QByteArray> LoadXSDTemplate(int orderDescId, const QString &dc,
                                          const QString &formCode);

// The descriptor's mapping rows in key order (path, then field), the order the rules are
// checked and reported in.
QList<TXSDRuleRow> LoadXSDRuleRows(int orderDescId);

} // namespace tarn
