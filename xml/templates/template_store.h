#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace tarn {

// The templates (xml_templates) and statements (sqls) that documents are written and loaded
// by: data of the order types, read on the calling thread's data module with bound values.

// A template row: its text and its own statement (empty when it names none).
struct TStoredTemplate
{
    QString Text;
    QString SqlId;
};

// The newest template of name (highest xml_template_version) whose xml_version is not above
// version. Versions are compared here, character by character, so both database kinds pick
// the same template whatever their collations; a row without a version never qualifies.
std::optional<TStoredTemplate> FindStoredTemplate(const QString &name, const QString &version);
// Its text; none throws ELoadOrder "Не найден шаблон <name>, версия <version>".
QString GetTemplateText(const QString &name, const QString &version);

// The statement of sqls; none throws ELoadOrder "Не найден sql_id - <id>".
QString GetStoredSql(const QString &sqlId);
// A "%" item of a stored format text at text[at], which holds the "%": "%%" (kind "%"), or "%d"
// and "%s", optionally with a position "%<n>:" (kind "d" or "s" in any case, Index n, else -1).
// Length 0: no item of these kinds.
struct TFormatItem
{
    qsizetype Length = 0;
    QChar Kind;
    int Index = -1;
};
TFormatItem ReadFormatItem(QStringView text, qsizetype at);

// A stored statement made ready to bind the document id: every "%d" or "%s" (also "%<n>:d",
// "%<n>:s") becomes the parameter ":doc_id" and "%%" a "%". A placeholder inside a quoted text
// or any other "%" item throws Exception naming sqlId.
QString DocIdStatement(const QString &storedSql, const QString &sqlId);

} // namespace tarn
