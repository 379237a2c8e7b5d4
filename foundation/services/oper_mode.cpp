/*
 * Keeps the exchange mode as text in a system parameter and converts it to and from the enum.
 * Reading searches the value table and writing indexes it, so both directions share one list of
 * texts; display names come from a parallel table.
 */
#include "oper_mode.h"

#include <foundation/dm/system_settings.h>
#include <platform/core/exceptions.h>

#include <array>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The position in both tables is the enum's number, so TOperMode and the two arrays must change
// together.
static constexpr std::array<const char16_t *, 3> kOperModeValues{u"USER", u"AUTOIE", u"ONLINE"};
static constexpr std::array<const char16_t *, 3> kOperModeNames{u"Пользовательский",
                                                                u"Авто экспорт-импорт", u"Фоновый"};

static QString operModeParam()
{
    return u"OPERMODE"_s;
}

TOperMode GetOperMode()
{
    // The row is made and written without a description, as every reader and writer of the
    // mode has it.
    const QString value = GetControlVar(u"SYS"_s, operModeParam(), QString(),
                                        QString::fromUtf16(kOperModeValues[0]), true);
    QStringList allowed;
    for (size_t i = 0; i < kOperModeValues.size(); ++i) {
        const QString mode = QString::fromUtf16(kOperModeValues[i]);
        // The match is exact, case included: "user" equals none of the three and ends in the
        // exception.
        if (value == mode)
            return TOperMode(i);
        allowed << mode;
    }
    throw Exception(u"Не определен режим обмена. Параметр %1 может принимать значения: %2"_s.arg(
        operModeParam(), allowed.join(u", "_s)));
}

void SetOperMode(TOperMode mode)
{
    SetControlVar(u"SYS"_s, operModeParam(), QString::fromUtf16(kOperModeValues[size_t(mode)]));
}

QString OperModeName(TOperMode mode)
{
    return QString::fromUtf16(kOperModeNames[size_t(mode)]);
}

} // namespace tarn
