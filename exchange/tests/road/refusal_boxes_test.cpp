// A user's mistake on the two roads is the warning it is: the exception handler's internal-error
// box with its version block is kept for faults of the program.

#include "order_road_fixture.h"
#include "road_orders.h"

#include <exchange/widgets/outgoing/send_docs_dialog.h>

#include <shell/exception_handler.h>
#include <shell/receive_with_progress.h>

#include <foundation/services/message_service.h>
#include <platform/core/exceptions.h>

#include <gtest/gtest.h>

#include <functional>

namespace tarn::test {
namespace {

using namespace Qt::Literals::StringLiterals;

using RefusalBoxes = OrderRoadTest;

// A wrong personal-store password asked when sending (the send dialog's button) or receiving
// ("Получить документы") shows the store's refusal as a warning, without the version block,
// and nothing moves.
TEST_P(RefusalBoxes, AWrongStorePasswordIsAWarningOnBothRoads)
{
    AddSignedOrders10(m_env->Manager(), File(u"src"_s), 1, 1);
    const QString refusal = u"Персональный справочник недоступен или неверен пароль"_s;
    const struct
    {
        const char *name;
        std::function<void()> act;
    } roads[] = {
        {"send", [] { TSendDocsForm().btnSendClick(); }},
        {"receive", [this] { ReceiveWithProgress({}, m_receivers); }},
    };
    for (const auto &road : roads) {
        SCOPED_TRACE(road.name);
        m_env->Manager().Uninitialize();
        m_env->SetPassword(QByteArray("not the password"));
        const qsizetype before = m_messages->Shown().size();
        // What the program's event handler does with what escapes a button's handler.
        try {
            road.act();
        } catch (const EAbort &) {
        } catch (const Exception &e) {
            EXPECT_TRUE(e.IsRefusal()) << e.ClassName().toStdString();
            aeEventHandlerException(e);
        }
        const QStringList shown = m_messages->Shown().mid(before);
        ASSERT_EQ(shown.size(), 1) << shown.join(u'\n').toStdString();
        EXPECT_EQ(shown.first(), refusal);
        EXPECT_EQ(m_messages->ShownFlags().at(before) & 0xF0, MB_ICONWARNING);
        EXPECT_EQ(Count(u"documents where doc_status = 'SEND'"_s), 1);
        EXPECT_GE(m_env->Prompts(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Db, RefusalBoxes,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

} // namespace
} // namespace tarn::test
