#include "settings_fixture.h"

#include <shell/settings_gate.h>

#include <QTabWidget>

namespace tarn::test {
namespace {

using namespace Qt::Literals::StringLiterals;

using SettingsFormTest = SettingsTest;

// A page outside the set stays visible with its controls disabled; the pages without a
// number stay usable; the active page is current.
TEST_P(SettingsFormTest, OnlyThePagesOfTheSetAreUsable)
{
    auto form = OpenForm({spExchange}, spExchange);
    EXPECT_EQ(form->windowTitle(), u"Параметры ПО \"Тивер\""_s);
    EXPECT_EQ(form->Tabs().currentWidget(), &form->Page(TGlobalPropsForm::pgExchange));
    QStringList captions;
    for (int i = 0; i < form->Tabs().count(); ++i)
        captions << form->Tabs().tabText(i);
    EXPECT_EQ(captions, (QStringList{u"Общие"_s, u"База данных"_s, u"Папки"_s, u"Ввод - вывод"_s,
                                     u"Режимы обмена"_s, u"Криптозащита"_s, u"Вид"_s,
                                     u"Документы"_s, u"Авто экспорт/импорт"_s}));
    Shot(*form, TGlobalPropsForm::pgExchange, u"settings_exchange_only"_s);
}

} // namespace

INSTANTIATE_TEST_SUITE_P(BothKinds, SettingsFormTest,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

} // namespace tarn::test
