#include "tarn_log.h"

namespace tarn {

void WriteLog(const QString &) {}

} // namespace tarn
