/*
 * Builds each dialog with sample texts, saves a picture of it and checks that the picture is not
 * blank. The cases hold factories, and the loop builds, renders and destroys one dialog at a time.
 * What a dialog looks like is not compared with anything, so a changed layout passes as long as
 * something is drawn.
 */
#include <foundation/widgets/dialogs/db_login_form.h>
#include <foundation/widgets/dialogs/ext_dialog.h>
#include <foundation/widgets/dialogs/log_viewer_form.h>
#include <foundation/widgets/dialogs/yes_no_to_all_dialog.h>
#include <foundation/services/message_service.h>

#include <tests/support/widget_shot.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// Each dialog of the foundation rendered as a clerk sees it: a picture in the test's folder
// (kept with TARN_KEEP_SHOTS) that shows more than a blank area.
TEST(FoundationDialogs, RenderWithTheirTexts)
{
    // The factory returns the base type, so dialogs of different classes share one table. The name
    // labels the failure trace and also names the picture, so it should differ from case to case.
    struct Case
    {
        const char *name;
        std::function<std::unique_ptr<QDialog>()> make;
    };
    const Case cases[] = {
        {"login",
         [] {
             return std::make_unique<TDBLoginForm>(u"/srv/tarn/DataQvt.db"_s,
                                                   TLoginAnswer{u"ivanov"_s, QString(), true});
         }},
        {"ext_dialog",
         [] {
             auto dialog = std::make_unique<TfrmExtDialog>();
             dialog->SetMessage(u"Документ 15 содержит ошибки. Продолжить отправку?"_s);
             dialog->SetFlags(MB_YESNO | MB_ICONWARNING);
             // List details, unfolded by the call below, so that the picture shows the lower part
             // of the dialog too.
             dialog->UseListDetails({u"Не заполнено поле \"Номер счета\""_s,
                                     u"Дата исполнения раньше даты поручения"_s});
             dialog->SetDetailsVisible(true);
             return dialog;
         }},
        {"ext_dialog_result",
         [] {
             auto dialog = std::make_unique<TfrmExtDialog>();
             dialog->SetMessage(u"Обработка входящих документов завершена\rЗагружено пакетов: 3"
                                u"\rНе загружено пакетов: 1, они помещены в папку "
                                u"«/srv/tarn/Import/Ошибочные файлы/»"_s);
             dialog->SetFlags(MB_OK | MB_ICONWARNING);
             // Comes after SetFlags, which itself decides from the button type whether cancelling
             // is enabled.
             dialog->SetCancelEnabled(false);
             dialog->UseMemoDetails(u"Пакет документов good.cry\r\nРасшифровка — успешно"_s);
             return dialog;
         }},
        {"log_viewer",
         [] {
             auto dialog = std::make_unique<TLogViewerForm>();
             // One plain line, one marked as an error and one marked as a warning, so the picture
             // holds each of these three kinds.
             dialog->Add(u"Загрузка пакета 0001.CRY"_s);
             dialog->Add(u"[Ошибка] Подпись не прошла проверку"_s);
             dialog->Add(u"[Предупреждение] Документ уже загружен"_s);
             dialog->SetCloseEnabled(true);
             return dialog;
         }},
        {"yes_no_to_all",
         [] {
             auto dialog = std::make_unique<TfrmMessageDialogYesNoToAll>();
             dialog->SetMessage(u"Файл \"Счета.dbf\" уже существует. Заменить?"_s);
             return dialog;
         }},
    };
    const test::TShotFolder shots;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<QDialog> dialog = c.make();
        // An EXPECT, so a blank picture of one dialog does not keep the others from being
        // rendered.
        EXPECT_TRUE(test::TShotFolder::HasContent(shots.Save(*dialog, QString::fromUtf8(c.name))));
    }
}

} // namespace tarn
