/*
 * Gives each test a document manager whose surroundings are replaced by recording or scripted
 * ones, and reads rows straight from the database for assertions. SetUp adds users 7 and 3, hands
 * a fake order editor to the order services and lets fetched files open on the calling thread.
 * TearDown puts back the state shared by the whole process, which would otherwise carry over to
 * the next test, and calls the base last.
 */
#include "doc_manager_fixture.h"

#include <documents/manager/doc_widgets.h>
#include <documents/manager/new_doc_dialogs.h>
#include <documents/services/preview_services.h>
#include <documents/services/progress_services.h>
#include <documents/widgets/document_widgets.h>
#include <foundation/dm/counters.h>

#include <QTemporaryDir>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

void DocManagerTest::SetUp()
{
    DocStoreTest::SetUp();
    // Without a ready store no hook is installed, so m_editor stays null.
    if (!m_ready)
        return;
    Exec(u"insert into s_users (user_id, user_code, user_name, user_status) values "
         "(7, 'IVANOV', 'Иванов', 'A'), (3, 'PETROV', 'Петров', 'A')"_s);
    auto editor = std::make_unique<FakeOrderEditor>();
    // Taken before the move empties the unique_ptr. The pointer dangles once TearDown resets the
    // hook.
    m_editor = editor.get();
    OrderServices().EditOrderRuler = std::move(editor);
    RegisterDocumentWidgets();
    // The viewer's box is the shell's: here the fetch runs on this thread into a folder that
    // goes with what open shows.
    m_manager.Parts().Presenter.OpenFetched =
        [](const TDocFileFetch &fetch, const std::function<void(const QString &)> &open) {
            QTemporaryDir folder;
            const QString fetched = fetch(folder.path(), [] { return false; });
            if (fetched.isEmpty())
                return false;
            open(fetched);
            return true;
        };
}

void DocManagerTest::TearDown()
{
    FreeCounterList();
    OrderServices().EditOrderRuler.reset();
    int id = 0;
    bool isNew = false;
    // Drains documents a test left queued, so that the next test does not open them.
    while (AfterItOpenDoc().TakeDocument(id, isNew)) {
    }
    NewDocDialogs().Clear();
    PreviewPaneServices() = TPreviewPaneServices{};
    ProgressServices() = TProgressServices{};
    SetCurrentDocID(0);
    SetDocWidgets(nullptr);
    DocStoreTest::TearDown();
}

int DocManagerTest::LockRows() const
{
    return Value(u"select count(*) from locks where lock_type = 'DOC_EDIT'"_s).toInt();
}

QString DocManagerTest::KeepStatusOf(int docId) const
{
    return Value(u"select keep_status from documents where doc_id = :d"_s, {{u"d"_s, docId}})
        .toString();
}

QString DocManagerTest::StatusOf(int docId) const
{
    return Value(u"select doc_status from documents where doc_id = :d"_s, {{u"d"_s, docId}})
        .toString();
}

int DocManagerTest::Rows(const QString &table, const QString &where, int id) const
{
    // Table and condition are spliced in as text, so pass literals; the condition must use :id,
    // the one value bound.
    return Value(u"select count(*) from "_s + table + u" where "_s + where, {{u"id"_s, id}})
        .toInt();
}

QDateTime DocManagerTest::DateTimeOf(const QString &sql, int id) const
{
    const QVariant value = Value(sql, {{u"id"_s, id}});
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime();
    // For a column that comes back as text: "2024-03-01T09:00:00.123" becomes "2024-03-01
    // 09:00:00", its first 19 characters with the T replaced.
    return QDateTime::fromString(value.toString().replace(u'T', u' ').left(19),
                                 u"yyyy-MM-dd HH:mm:ss"_s);
}

} // namespace tarn::test
