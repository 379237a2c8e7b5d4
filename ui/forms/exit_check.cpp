/*
 * Finds a widget's exit check by dynamic_cast, which accepts null.
 */
#include "exit_check.h"

#include <QWidget>

namespace tarn {

bool RunExitCheck(QWidget *widget)
{
    auto *check = dynamic_cast<IExitCheck *>(widget);
    return !check || check->CheckExit();
}

} // namespace tarn
