#pragma once

namespace tarn {

// Refusals the document manager's operations share; they reach the user through GetLastError.
inline constexpr char16_t kDocOperationNotApplicable[] = u"Операция неприменима";
inline constexpr char16_t kDocNoPermission[] = u"У Вас нет прав для совершения этой операции";

} // namespace tarn
