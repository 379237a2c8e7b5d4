#pragma once

namespace tarn {

// Refusals the document manager's operations share; they reach the user through GetLastError.
inline constexpr char16_t kDocOperationNotApplicable[] = u"Операция неприменима";
inline constexpr char16_t kDocNoPermission[] = u"У Вас нет прав для совершения этой операции";
// A status move whose document lock was refused (the lock has told the user why).
inline constexpr char16_t kDocLockRefused[] = u"Документ заблокирован";

// Shown before a report preview exports what it shows.
inline constexpr char16_t kReportExportWarning[] =
    u"Данный экспорт информации неточно передает структуру электронного документа. Для "
    u"автоматизированной обработки отчетов ЖВТ необходимо воспользоваться рекомендациями, "
    u"изложенными в Руководстве пользователя DOZ ADI ЖВТ (ПО \"Тивер\") в разделе \"Экспорт "
    u"отчета с помощью непосредственного доступа в базу данных\".";

} // namespace tarn
