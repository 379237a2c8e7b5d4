// The closing box of the user's "Получить документы": what it counts, whole on the screen, and
// after the caller has listed what the run took in.

#include "../receive_test_kit.h"

#include <exchange/incoming/dir_order_receiver.h>
#include <exchange/incoming/receive_context.h>
#include <foundation/services/message_service.h>
#include <foundation/services/oper_mode.h>
#include <foundation/widgets/dialogs/ext_dialog.h>
#include <shell/receive_with_progress.h>
#include <tests/support/widget_shot.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace tarn::test {
namespace {

using namespace Qt::Literals::StringLiterals;

using ReceiveClosingBox = ReceiveTestBase;

// A run with a document, a receipt, two refusals and a package that cannot be read, its bad
// packages parked in a folder deep down: the box names each count apart, says where the
// unread package went, and shows every line of it on the screen, its protocol below. The
// caller heard of the run before the box showed.
TEST_P(ReceiveClosingBox, CountsEveryKindApartAndShowsEveryLine)
{
    // A folder whose path cannot wrap, below the test's own.
    SetFolder(u"BadDocumentsDir"_s, u"Import/Ошибочные_файлы"_s);
    const QString badFolder = SettingsStore()->GetStr(u"BadDocumentsDir"_s) + u'/';
    // What each of the importer's packages brings, by its file's name.
    m_importer->OnImport = [this](TFileList &files) {
        const QString name = QFileInfo(files[0]).fileName();
        if (name.startsWith(u"good-receipt"_s))
            m_importer->Context->SetPackageOutcome(TPackageOutcome::Receipt);
        else if (name.startsWith(u"good-refusal"_s))
            m_importer->Context->SetPackageOutcome(TPackageOutcome::Refused);
    };
    for (const QString &name : {u"good-doc"_s, u"good-receipt"_s, u"good-refusal-1"_s,
                                u"good-refusal-2"_s})
        Deliver(m_kit->Package(name + u".cry"_s, name + u".xml"_s, "<doc/>"));
    {
        QFile unreadable(File(u"in/unreadable.cry"_s));
        ASSERT_TRUE(unreadable.open(QIODevice::WriteOnly));
        unreadable.write(QByteArray(512, 'x'));
    }
    TReceiverCollection receivers;
    TOrderReceiver &receiver = receivers.Add(std::make_unique<TDirOrderReceiver>());
    Prepare(receiver);
    receiver.ShowResults = true;
    SetOperMode(TOperMode::USER);

    const TShotFolder shots;
    QStringList order;
    QString boxText;
    QString boxDetails;
    const auto previous = std::exchange(
        MessageWidgetHooks().ShowExtDialog,
        [&](const QString &text, const QString &details, unsigned flags, bool cancelEnabled,
            bool showDetails) {
            order << u"box"_s;
            boxText = text;
            boxDetails = details;
            // The box as the program shows it, its details unfolded as the user reads them.
            for (const bool unfolded : {showDetails, true}) {
                TfrmExtDialog box;
                box.SetMessage(text);
                box.SetFlags(flags);
                box.SetCancelEnabled(cancelEnabled);
                box.UseMemoDetails(details);
                box.SetDetailsVisible(unfolded);
                box.show();
                QCoreApplication::processEvents();
                const QSize screen = box.screen()->availableSize();
                EXPECT_LE(box.width(), screen.width());
                EXPECT_LE(box.height(), screen.height());
                auto *label = box.findChild<QLabel *>(u"lbText"_s);
                auto *message = box.findChild<QScrollArea *>(u"scMessage"_s);
                // Every line whole: the box as high as its lines, and as wide as the folder's
                // path unless that is wider than the test's screen.
                EXPECT_FALSE(message->verticalScrollBar()->isVisible());
                EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                    << "a line of the message is cut";
                EXPECT_TRUE(message->horizontalScrollBar()->isVisible() ||
                            label->width() >= label->fontMetrics().horizontalAdvance(
                                                  u"«"_s + badFolder + u"»"_s));
                EXPECT_TRUE(TShotFolder::HasContent(shots.SaveWithTitleBar(
                    box, unfolded ? u"receive_closing_box_unfolded"_s
                                  : u"receive_closing_box"_s)));
            }
            return IDOK;
        });
    const auto restore =
        qScopeGuard([&previous] { MessageWidgetHooks().ShowExtDialog = previous; });

    ReceiveWithProgress([&order] { order << u"received"_s; }, receivers);

    EXPECT_EQ(order, (QStringList{u"received"_s, u"box"_s}));
    EXPECT_EQ(boxText, u"При приеме были ошибки, они указаны в протоколе\r"
                       "Обработка входящих документов завершена\r"
                       "Загружено пакетов: 1\r"
                       "Получено квитанций: 1\r"
                       "Загружено отказов: 2, причины указаны в протоколе\r"
                       "Не загружено пакетов: 1, они помещены в папку «%1»\r"
                       "Когда причина устранена, их можно загрузить оттуда кнопкой "
                       "«Загрузить»"_s.arg(badFolder));
    EXPECT_TRUE(boxDetails.contains(u"\tФайл помещен в папку «%1»"_s.arg(badFolder)))
        << boxDetails.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Db, ReceiveClosingBox,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

} // namespace
} // namespace tarn::test
