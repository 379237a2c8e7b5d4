/*
 * Carries an owner list from one document to another through memory: the source model is read out
 * and destroyed before the target model is built, and the target is written in the last step.
 */
#include "order62_copy.h"

#include "order62_model.h"

#include <documents/services/progress_services.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

// Closes the progress window however the copy ends.
struct TProgressWindowScope
{
    TProgressWindowScope() = default;
    ~TProgressWindowScope() { HideProgressWindow(); }
    Q_DISABLE_COPY_MOVE(TProgressWindowScope)
};

} // namespace

void CopyOwnerList(int sourceDocId, int targetDocId)
{
    // Declared first, so destroyed last: the window closes after the target model is gone, on an
    // exception too.
    const TProgressWindowScope progress;
    ShowProgressWindow(0, u"Открытие данных по исходному списку"_s);
    QList<TRegisterListPack> lists;
    {
        TDBOrder62 source(sourceDocId);
        ShowProgressWindow(25, u"Загрузка данных в память"_s);
        lists = source.GetRegisterListsData();
    }
    ShowProgressWindow(50, u"Перенос данных в новый документ"_s);
    TDBOrder62 target(targetDocId);
    target.RenewShareholderCodes = true;
    target.SetRegisterListsData(lists);
    ShowProgressWindow(75, u"Сохранение данных нового документа"_s);
    target.ApplyUpdates();
}

} // namespace tarn
