#pragma once

#include <QDate>
#include <QString>

#include <functional>

namespace tarn {

// Names of the files the workstation produces (order XML files, advice files, plain files,
// packages, transit send names and working folders), built from the template of their file
// type in table file_types. Holds no state of its own besides the two sources below; the
// program's one instance is TypedFileNameProvider(). Any thread: the template is read on the
// calling thread's data module, the counter drawn from the counter list, which serialises
// draws itself.
class TTypedFileNameProvider final
{
public:
    // The next value of the named counter as text (prefix, number, suffix).
    using TNextCounterValue = std::function<QString(const QString &counterName)>;
    using TToday = std::function<QDate()>;

    // Unset sources mean the program's counter list (on the calling thread's connection) and
    // the system date.
    explicit TTypedFileNameProvider(TNextCounterValue nextValue = {}, TToday today = {});

    // The output name, without folder, from the template of fileType; empty when the type has
    // no row or no template. The type's counter (named by the type) is drawn once, and only
    // when the template has ":n:" or ":n4:". extension carries its dot (".XML") or is empty.
    // Throws the counter list's and the database's errors.
    QString GetFileName(const QString &fileType, const QString &letter, const QString &extension,
                        const QString &orderType) const;

    // Setting TempDir ending in "/" (nothing added to an empty value or one that ends in "/").
    // Without a settings store: empty.
    static QString GetTempDir();

private:
    TNextCounterValue m_nextValue;
    TToday m_today;
};

// The template with its placeholders replaced, in this order and every occurrence: ":n:",
// ":n4:" (from counterValue), ":dd:", ":c:", ":ot:", ":m:", ".*". Pure.
QString FillFileNameTemplate(const QString &fileTemplate, const QString &counterValue,
                             const QDate &today, const QString &letter, const QString &orderType,
                             const QString &extension);
// Whether the template draws a counter value.
bool FileNameTemplateNeedsCounter(const QString &fileTemplate);

// A name the user chose, completed with a default extension.
class TFileNameProvider final
{
public:
    // Empty for an empty fileName; fileName unchanged when its last part has an extension;
    // otherwise fileName + "." + defaultExt (a leading "." of defaultExt is kept, not doubled).
    static QString GetFileName(const QString &fileName, const QString &defaultExt);
};

// The program's instances, made on first use.
TTypedFileNameProvider &TypedFileNameProvider();
TFileNameProvider &FileNameProvider();

} // namespace tarn
