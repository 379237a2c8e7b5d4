#pragma once

#include <foundation/data/db_kind.h>

#include <QList>
#include <QString>

namespace tarn {

// A type word of the schema's notation and what it becomes on each kind of database. The
// forms take the word's numbers as %1, %2 ("{decimal(18, 2)}" -> "numeric(%1, %2)").
struct TSchemaTypeWord
{
    QString word;
    int numbers = 0;
    QString sqliteForm;
    QString postgresForm;
};

// The type mapping of the two kinds: one word for each type the file database and the server
// name differently. Types both name alike (integer, varchar(n), text, ...) are written plainly.
const QList<TSchemaTypeWord> &SchemaTypeWords();

// Renders a schema family, written once for both kinds, into the SQL of one kind.
//
// The notation is SQL in what both kinds share, plus:
//   {word} or {word(n, m)}   a type word of the mapping, replaced by the kind's form;
//   --@sqlite ... --@end     lines only the file database runs;
//   --@postgres ... --@end   lines only the server runs.
// Type words count only in the statements' own text: quoted texts (seed rows, stored SQL) and
// comments pass as written. Marker lines are dropped; the other kind's block is dropped whole,
// though its type words are checked all the same, so a family renders for both or for neither.
class TSchemaRenderer final
{
public:
    // Throws EArgumentError for a kind with no schema form.
    explicit TSchemaRenderer(TDBKind kind, QList<TSchemaTypeWord> words = SchemaTypeWords());

    TDBKind Kind() const { return m_kind; }

    // The script of source in this kind's form. fileName names the source in errors: an unknown
    // type word, a wrong count of its numbers or a broken block throws EFileError naming the
    // file and the line.
    QString Render(const QString &source, const QString &fileName) const;

private:
    QString renderWord(const QString &text, int line, const QString &fileName) const;

    TDBKind m_kind;
    QList<TSchemaTypeWord> m_words;
};

} // namespace tarn
