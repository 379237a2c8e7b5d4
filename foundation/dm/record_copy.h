#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace tarn {

class TDataSet;
class TField;
enum class TFieldType;

// Copying and comparing the current rows of two datasets field by field: the destination comes
// first, and the copy functions answer true when at least one field differed. A field is
// written only when it differs, and the destination is put into edit state just before its
// first write, so a copy of equal rows, and any compare-only call, leaves the destination as it
// was (not even in edit state). Nothing is posted. On the thread that owns the datasets.

// Puts a non-empty dataset that is browsing into edit state. False, doing nothing, for a
// read-only dataset.
bool EnsureEditState(TDataSet &dataSet);

// Whether the two fields differ; unless compareOnly, the destination then takes the source's
// value (a null one too; a binary body whole). Values are compared converted to the
// destination's type; binary bodies byte for byte.
bool CopyField(TField &dest, const TField &source, bool compareOnly = false);

// All fields, by name (a destination field the source lacks is skipped) or by position (as
// many as the smaller dataset has).
bool CopyRecord(TDataSet &dest, const TDataSet &source, bool byPosition = false);
// Skipping the fields named in except, in any case.
bool CopyRecordExcept(TDataSet &dest, const TDataSet &source, const QStringList &except,
                      bool byPosition = false, bool compareOnly = false);
// The same with except already lower-cased.
bool CopyRecordCore(TDataSet &dest, const TDataSet &source, const QStringList &lowerExcept,
                    bool byPosition, bool compareOnly);

// CopyRecordExcept by name, then every "name=value" line of map whose name (in any case) is not
// in except: the destination field named by the value takes the source field named by the name,
// or with reverse the destination field named by the name takes the source field named by the
// value (SetFieldValueIfChanged). A field a map line names that is missing throws
// EDatabaseError.
bool CopyRecordMapped(TDataSet &dest, const TDataSet &source, const QStringList &map,
                      bool checkOnly, const QStringList &except = {}, bool reverse = false);
// CopyRecordMapped's field pairs between two datasets, looked up by name once: copying or
// comparing many rows between the same two datasets then looks up no field per row. The
// datasets must keep their fields while it is used (not closed, reopened or redefined). A
// field a map line names that is missing throws EDatabaseError when it is made.
class TMappedRecordCopy final
{
public:
    TMappedRecordCopy(TDataSet &dest, const TDataSet &source, const QStringList &map,
                      const QStringList &except = {}, bool reverse = false);

    // CopyRecordMapped on the datasets' current rows.
    bool Copy(bool checkOnly) const;

    // Whether it still pairs the fields of these two datasets as a new one would: they are the
    // ones it was made for and have the same fields (the same objects under the same names) in
    // the same places. Then it may serve them again, though they were opened anew meanwhile.
    // While neither dataset's fields changed (FieldsGeneration) it answers without a look at
    // them.
    bool Fits(const TDataSet &dest, const TDataSet &source) const;

private:
    struct TPair
    {
        TField *To;
        const TField *From;
    };
    struct TFieldMark
    {
        const TField *Field;
        QString Name;
    };
    // A dataset's fields as the pairs were made from them, and the generation of its fields
    // they were last seen to match.
    struct TFieldsSeen
    {
        explicit TFieldsSeen(const TDataSet &dataSet);
        bool Match(const TDataSet &dataSet) const;

        std::vector<TFieldMark> Marks;
        mutable quint64 Generation;
    };

    std::vector<TPair> m_byName; // fields of the same name
    std::vector<TPair> m_mapped; // the map's lines, in their order
    const TDataSet *m_dest;
    const TDataSet *m_source;
    TFieldsSeen m_destFields;
    TFieldsSeen m_sourceFields;
};

// CopyRecordMapped that only compares: true when the rows differ.
bool CompareMappedRecord(TDataSet &dest, const TDataSet &source, const QStringList &map,
                         const QStringList &except = {}, bool reverse = false);
// True when both have as many rows and each row of first equals the row of second at the same
// place under CompareMappedRecord (first as the destination). Both are walked from their first
// row and left where the walk stopped; neither is changed.
bool CompareDataSets(TDataSet &first, TDataSet &second, const QStringList &map,
                     bool reverse = false, const QStringList &except = {});
// The same with the pairs made already (first as the destination, second as the source).
bool CompareDataSets(TDataSet &first, TDataSet &second, const TMappedRecordCopy &rows);
// Compares the texts, without surrounding blanks, of every field of second that first also has
// (by name), except the fields named in except (in any case). At the first difference answers
// false and gives that field's name in upper case in differingField (emptied otherwise).
bool CompareRecords(const TDataSet &first, const TDataSet &second, const QStringList &except,
                    QString *differingField = nullptr);

// Every field of table that dbf also has (by name) takes its value: null for a null or empty
// one (a number field of blank text included); a date or time field of table as a date-time;
// any other field as text. The table must already be in edit or insert state.
void CopyRecordFromDBF(TDataSet &table, const TDataSet &dbf);
// The value CopyRecordFromDBF sets into a field of type toType from the DBF's field.
QVariant ValueFromDBF(const TField &from, TFieldType toType);

// True when every field not named in except (exact names) is null.
bool AreFieldsNullExcept(const TDataSet &dataSet, const QStringList &except);

// Whether the field's value differs from value (a null and an empty text count as the same);
// unless checkOnly, the field then takes it, the dataset put into edit state first. A missing
// field throws EDatabaseError.
bool SetFieldValueIfChanged(TDataSet &dataSet, const QString &fieldName, const QVariant &value,
                            bool checkOnly = false);

} // namespace tarn
