#pragma once

#include <QString>

class QWidget;

namespace tarn {

// The report views' save dialog: filter (e.g. "Файлы Excel(*.xlsx)") and "Все файлы (*.*)",
// the default extension, an overwrite prompt, an existing folder; proposedName (the view's
// title, made a plain file name) offered with the extension. Empty when cancelled.
QString AskReportSaveName(QWidget *parent, const QString &filter, const QString &extension,
                          const QString &proposedName);

} // namespace tarn
