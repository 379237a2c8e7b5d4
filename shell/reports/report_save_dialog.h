#pragma once

#include <QString>

class QWidget;

namespace tarn {

// The report views' save dialog: filter (e.g. "Файлы Excel(*.xlsx)") and "Все файлы (*.*)",
// the default extension, an overwrite prompt, an existing folder. Empty when cancelled.
QString AskReportSaveName(QWidget *parent, const QString &filter, const QString &extension);

} // namespace tarn
