#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace tarn {

class TQVTQuery;

// Shared by the document-store readers of this folder; not for callers outside it.

// Opens the statement in the calling thread's document query slot (GetDocQueryIndex) and
// answers the slot's query. The result stays there until the next reader opens.
TQVTQuery &OpenDocQuery(const QString &sql, const QVariantMap &args);
// Throws Exception "Недействительный DocID (<id>)" when the query holds no row.
void CheckDocQueryNotEmpty(const TQVTQuery &query, int docId);
// The first column of the first row of a statement about one document, read in the document
// query slot; throws as CheckDocQueryNotEmpty when there is no row. The statement binds the id
// as ":doc_id".
QVariant ReadDocValue(const QString &sql, int docId, const QVariantMap &args = {});

// Setting UserID of the settings store: the logged-in user. Throws Exception when there is no
// store and EConvertError when the setting is missing.
int DocsSettingsUserId();

} // namespace tarn
