#pragma once

#include <QString>

namespace tarn {

// The exchange modes, numbered as system parameter OPERMODE's values are listed.
enum class TOperMode { USER, AUTOIE, ONLINE };

// The exchange mode from system parameter OPERMODE of group "SYS" ("USER", "AUTOIE",
// "ONLINE"; created as "USER" when missing, an empty value counts as "USER"). Any other value
// throws Exception "Не определен режим обмена. ...". Calling thread's data module.
TOperMode GetOperMode();
// Stores the mode in OPERMODE.
void SetOperMode(TOperMode mode);
// "Пользовательский", "Авто экспорт-импорт", "Фоновый".
QString OperModeName(TOperMode mode);

} // namespace tarn
