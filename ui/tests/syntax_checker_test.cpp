#include <ui/checks/order_syntax_checker.h>

#include <ui/forms/page_switcher.h>

#include <QWidget>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

class TPagedWindow final : public QWidget, public IPageSwitcher
{
public:
    void ShowPage(int) override {}
};

TEST(SyntaxChecker, SortsErrorsFirstThenByPageThenInTheOrderAdded)
{
    TOrderSyntaxChecker checker;
    checker.BeginCheck(nullptr);
    checker.AddError(lvWarning, u"w2"_s, nullptr, 2);
    checker.AddError(lvError, u"e3"_s, nullptr, 3);
    checker.AddError(lvError, u"e-1"_s, nullptr, -1);
    checker.AddError(lvWarning, u"w2 later"_s, nullptr, 2);
    EXPECT_EQ(checker.ErrorLines(),
              (QStringList{u"[Ошибка] e-1"_s, u"[Ошибка] e3"_s, u"[Предупреждение] w2"_s,
                           u"[Предупреждение] w2 later"_s}));
    EXPECT_EQ(checker.Results().GetItem(0).Text, u"w2"_s) << "the results keep their order";
    EXPECT_EQ(checker.Results().GetItem(3).Index, 3);
}

TEST(SyntaxChecker, RunKeepsItsResultsAndHighestLevelUntilTheNextRun)
{
    TOrderSyntaxChecker checker;
    QWidget control;
    auto owner = std::make_unique<TPagedWindow>();
    checker.BeginCheck(owner.get());
    EXPECT_EQ(checker.Owner(), owner.get());
    EXPECT_EQ(checker.HighestLevel(), 0);
    EXPECT_EQ(checker.AddError(lvWarning, u"Поле не заполнено"_s, &control, 1), lvWarning);
    EXPECT_EQ(checker.AddErrorEx(lvError, u"Неверный счёт"_s, nullptr, -1, u"acc_id"_s, 7),
              lvError);
    EXPECT_EQ(checker.AddError(lvWarning, u"Ещё"_s, nullptr, -1), lvWarning);
    EXPECT_EQ(checker.HighestLevel(), lvError) << "a later warning does not lower it";
    const TRecError &keyed = checker.Results().GetItem(1);
    EXPECT_EQ(keyed.KeyField, u"acc_id"_s);
    EXPECT_EQ(keyed.KeyValue, QVariant(7));
    EXPECT_EQ(checker.Results().GetItem(2).KeyValue, QVariant()) << "no row: a null key";

    owner.reset();
    EXPECT_EQ(checker.Owner(), nullptr) << "a destroyed owner is not called";

    checker.EndCheck();
    EXPECT_EQ(checker.Results().Count(), 0);
    EXPECT_EQ(checker.HighestLevel(), lvError) << "only the next run resets it";
    checker.BeginCheck(nullptr);
    EXPECT_EQ(checker.HighestLevel(), 0);
}

} // namespace
} // namespace tarn
