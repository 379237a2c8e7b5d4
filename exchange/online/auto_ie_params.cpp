/*
 * Reads and writes the mode's system parameters through one table of names, descriptions and
 * defaults. The enum value is the index into that table, and paramInfo does the lookup for both
 * directions. Values travel as text; the flag functions are a thin layer that maps "YES" and "NO"
 * to bool.
 */
#include "auto_ie_params.h"

#include <foundation/core/program_dir.h>
#include <foundation/dm/system_settings.h>

#include <array>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// One row of the table. The three descriptions are kept apart because their wording differs for
// some parameters, such as AUTOIESEMAPHOREFILE.
struct TAutoIEParamInfo
{
    const char16_t *Name;
    const char16_t *PageReadDescription;
    const char16_t *PageWriteDescription;
    const char16_t *ModeDescription;
    const char16_t *Default;
    bool InProgramDir; // Default is a path under the program folder
};

constexpr char16_t kAutoSendQvtCaption[] =
    u"Отправка пакетов с автоматическим формированием winf.xml получателю QVT000MOS000";

// In the order of TAutoIEParam.
constexpr std::array<TAutoIEParamInfo, 8> kAutoIEParams{{
    {u"AUTOIEROOT", u"Корневая папка для авто импорта/экспорта",
     u"Корневая папка для авто импорта/экспорта", u"Корневая папка для авто импорта/экспорта",
     u"AutoImportExport", true},
    {u"AUTOIEPERIOD", u"Период опроса для авто импорта/экспорта",
     u"Период опроса для авто импорта/экспорта", u"Период опроса для авто импорта/экспорта",
     u"60", false},
    {u"AUTOIELOCKSEMAPHORE", u"Блокировать файл-семафор при авто импорте/экспорте",
     u"Блокировать файл-семафор при авто импорте/экспорте",
     u"Блокировать файл-семафор при авто импорте/экспорте", u"YES", false},
    {u"AUTOIESEMAPHOREFILE", u"Файл - семафор авто импорта/экспорта",
     u"Файл - семафор для авто импорта/экспорта", u"Файл - семафор для авто импорта/экспорта",
     u"AutoImportExport/Semaphore.lck", true},
    {u"AUTOIEAUTOSENDQVT", kAutoSendQvtCaption, kAutoSendQvtCaption, kAutoSendQvtCaption, u"NO",
     false},
    {u"AUTOIMPORTSTOPONERROR", u"Прерывать автоимпорт при ошибках во входящих документах",
     u"Прерывать автоимпорт при ошибках во входящих документах",
     u"Прерывать автоимпорт при ошибках во входящих документах", u"YES", false},
    {u"AUTOEXPORTNOTIFYEXTSYS", u"Вызывать внешнюю функцию для автоэкспортированного документа",
     u"Вызывать внешнюю функцию для автоэкспортированного документа",
     u"Вызывать внешнюю функцию для автоэкспортированного документа", u"YES", false},
    {u"AUTOEXPORTPLUGINNAME", u"Внешняя библиотека для автоэкспорта",
     u"Вызывать внешняя библиотека для автоэкспорта", u"Внешняя библиотека для автоэкспорта",
     u"", false},
}};

// The cast relies on the enum starting at 0 without gaps, so a new parameter needs its row at the
// same position. A value past the table makes at() throw std::out_of_range instead of reading
// foreign memory.
const TAutoIEParamInfo &paramInfo(TAutoIEParam param)
{
    return kAutoIEParams.at(static_cast<size_t>(param));
}

} // namespace

QString ReadAutoIEParam(TAutoIEParam param, TAutoIEParamUse use, bool useDefault)
{
    const TAutoIEParamInfo &info = paramInfo(param);
    QString fallback = QString::fromUtf16(info.Default);
    // With a program folder of "/opt/app", the default "AutoImportExport" becomes
    // "/opt/app/AutoImportExport". Defaults such as "60" or "YES" pass unchanged.
    if (info.InProgramDir)
        fallback = ProgramDir() + u'/' + fallback;
    const char16_t *description = use == TAutoIEParamUse::PageRead    ? info.PageReadDescription
                                  : use == TAutoIEParamUse::PageWrite ? info.PageWriteDescription
                                                                      : info.ModeDescription;
    // The description and the fallback go along with the read because a missing row is created
    // from them.
    return GetControlVar(u"SYS"_s, QString::fromUtf16(info.Name),
                         QString::fromUtf16(description), fallback, useDefault);
}

void WriteAutoIEParam(TAutoIEParam param, const QString &value)
{
    const TAutoIEParamInfo &info = paramInfo(param);
    // Saves use the PageWrite wording whichever use the value was read for.
    SetControlVar(u"SYS"_s, QString::fromUtf16(info.Name), value,
                  QString::fromUtf16(info.PageWriteDescription));
}

bool ReadAutoIEFlag(TAutoIEParam param, TAutoIEParamUse use)
{
    // The comparison is exact, so "yes" or "YES " counts as off. useDefault stays true here, so an
    // empty AUTOIELOCKSEMAPHORE reads as on and an empty AUTOIEAUTOSENDQVT as off.
    return ReadAutoIEParam(param, use) == u"YES"_s;
}

void WriteAutoIEFlag(TAutoIEParam param, bool value)
{
    // These are the spellings ReadAutoIEFlag expects; another spelling of "YES" would read back as
    // off.
    WriteAutoIEParam(param, value ? u"YES"_s : u"NO"_s);
}

} // namespace tarn
