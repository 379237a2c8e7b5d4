#pragma once

#include <QString>

namespace tarn {

// The installation's system parameters: rows of table control, a text value (varvalue) and an
// optional file body (vardata) per group (systemid, "SYS" for the installation) and name
// (varname). Names longer than their columns are cut to the declared widths, which are read
// from the catalog on first use and kept for the run.
//
// All work on the calling thread's data module (its connection and ControlTable), which must
// exist; every thread's data module is bound to its connection from the start, so any such
// thread may read and write them. Values are bound, never put into the SQL text. Database
// failures pass to the caller as EDatabaseError.

// The value of the parameter. A missing row is created with defaultValue and description, and
// the value is then empty. With useDefault an empty value gives defaultValue. Texts read back
// lose trailing blanks (as every value the query component reads).
QString GetControlVar(const QString &systemId, const QString &varName, const QString &description,
                      const QString &defaultValue = {}, bool useDefault = false);

// Stores the value. An existing row is left alone when its value is the same and the
// description is empty or the same; otherwise both are written (an empty description clears
// the stored one). A missing row is inserted, with the description when one is given.
void SetControlVar(const QString &systemId, const QString &varName, const QString &value,
                   const QString &description = {});

// Writes the file body of the parameter to fileName, replacing the file whole (a null body
// gives an empty file). A missing row is created first with the value "BLANK" and the
// description; an existing row is not changed. With mustExist a null body fails with "Не указан
// параметр <varName> отсутствует тело файла". Every failure is thrown as Exception "Не удалось
// извлечь blob из БД [SysId = <systemId>, VarName = <varName>]: <reason>".
void SaveControlBlobToFile(const QString &systemId, const QString &varName,
                           const QString &description, const QString &fileName, bool mustExist);

} // namespace tarn
