// Opening documents under the document lock, the editor's queue and the viewers of file bodies.

#include "doc_manager_fixture.h"

#include <documents/filestore/file_store.h>
#include <documents/manager/doc_widgets.h>
#include <foundation/core/program_dir.h>
#include <foundation/core/program_temp_dir.h>
#include <foundation/dm/locks.h>
#include <foundation/settings/param_store.h>
#include <platform/core/exceptions.h>
#include <tests/support/scripted_messages.h>
#include <tests/support/widget_shot.h>

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// A Word 97 body as far as the viewers look: the OLE2 signature.
static const QByteArray kOpenTestWordBody = QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + "body";

// Records the save dialogs the manager asks for and cancels them.
class TOpenTestSaveDialogs final : public IDocWidgets
{
public:
    QStringList asked;
    void ClearPreview(QWidget &) override {}
    void EmbedHtmlPreview(QWidget &, const QString &, const QString &) override {}
    void EmbedBodyOffer(QWidget &, const QString &file, std::function<void()>) override
    {
        asked << u"offer "_s + file;
    }
    std::optional<QString> AskSignTextFile(const QString &, const QString &) override
    {
        return std::nullopt;
    }
    void EmbedReportPreview(QWidget &, const QString &, const QString &, const QString &) override
    {
    }
    std::optional<QString> AskSaveFile(const QString &, const QString &suggested,
                                       const QStringList &, const QString &, int *) override
    {
        asked << u"save "_s + suggested;
        return std::nullopt;
    }
    std::optional<QString> AskFolder(const QString &, const QString &) override
    {
        return std::nullopt;
    }
    std::optional<std::pair<QString, int>> AskTransformation(const QString &) override
    {
        return std::nullopt;
    }
};

class DocManagerOpen : public test::DocManagerTest
{
protected:
    // An order of its own type with its orders row, so its order type can be read.
    int AddOrder(TDocStatus status, const QString &orderTypeId = u"13"_s)
    {
        // The document comes first, because the orders row is keyed by its id.
        const int docId = AddDoc(TDocType::dtOrder, status);
        Exec(u"insert into orders (doc_id, order_desc_id) values (:d, :od)"_s,
             {{u"d"_s, docId}, {u"od"_s, Descriptor(orderTypeId)}});
        return docId;
    }
    QString ReadMark(int docId) const
    {
        return Value(u"select doc_read from documents where doc_id = :d"_s, {{u"d"_s, docId}})
            .toString();
    }
    // The document ids of the lock rows held now.
    QStringList LockedDocs() const
    {
        // One value carries both facts: with document 12 locked it is "12/1", split into {"12",
        // "1"}; with no lock it is "/0", split into {"", "0"}. Were two rows held, only the
        // greatest param would show, but the count of 2 would give it away.
        return Value(u"select coalesce(max(param), '') || '/' || count(*) from locks "
                     "where lock_type = 'DOC_EDIT'"_s)
            .toString()
            .split(u'/');
    }
};

// The lock lives only as long as the editor's call, so it has to be looked at from inside OnEdit;
// after OpenDocument returns there is nothing left to see.
TEST_P(DocManagerOpen, TakesTheDocumentLockWhileOpenOnlyInEdit)
{
    struct Case
    {
        TDocStatus status;
        int locksWhileOpen;
    };
    for (const Case c : {Case{TDocStatus::dsEdit, 1}, Case{TDocStatus::dsCheck, 0},
                         Case{TDocStatus::dsSend, 0}}) {
        SCOPED_TRACE(DocStatusToStr(c.status).toStdString());
        const int docId = AddOrder(c.status);
        QStringList whileOpen;
        // Stands for the time the user spends in the editor. It refers to whileOpen of this turn,
        // so it is set anew for each case.
        m_editor->OnEdit = [&](int, bool) {
            whileOpen = LockedDocs();
            return true;
        };
        EXPECT_TRUE(m_manager.OpenDocument(docId));
        // Without a lock LockedDocs gives an empty id and "0", hence the empty string here.
        const QString expected = c.locksWhileOpen ? QString::number(docId) : QString();
        EXPECT_EQ(whileOpen, QStringList({expected, QString::number(c.locksWhileOpen)}));
        EXPECT_EQ(LockRows(), 0);
        // The document is marked read in each of the three statuses, whether or not a lock was
        // taken.
        EXPECT_EQ(ReadMark(docId), u"Y"_s);
    }
    EXPECT_EQ(m_messages->Shown(), QStringList());
}

TEST_P(DocManagerOpen, LockHeldElsewhereIsShownAndTheDocumentStaysUnread)
{
    const int docId = AddOrder(TDocStatus::dsEdit);
    // Taken in the name of user 3, whom SetUp added as "Петров"; the message below is expected to
    // show that name and the computer.
    const TLock held(TLockType::DOC_EDIT, QString::number(docId), TLockIdentity{3, u"PC-2"_s});

    // True although nothing was opened: the foreign lock is reported by a message, not by the
    // result or GetLastError.
    EXPECT_TRUE(m_manager.OpenDocument(docId));

    // The editor was never reached, so the lock is tried before EditDocument and before the read
    // mark is set.
    EXPECT_TRUE(m_editor->Edited.isEmpty());
    EXPECT_EQ(ReadMark(docId), u"N"_s);
    ASSERT_EQ(m_messages->Shown().size(), 1);
    EXPECT_TRUE(m_messages->Shown().first().contains(u"\"Петров\" на компьютере \"PC-2\""_s))
        << m_messages->Shown().first().toStdString();
    EXPECT_EQ(LockRows(), 1) << "only the other workstation's row";
    EXPECT_EQ(m_manager.GetLastError(), QString());
}

// Asks for the second document while the first is still in the editor. The manager must put it off
// until the first lock is gone, not open it inside the first edit.
TEST_P(DocManagerOpen, CreatedDocumentShownFromTheEditorOpensOnceTheFirstLockIsReleased)
{
    const int first = AddOrder(TDocStatus::dsEdit);
    const int created = AddOrder(TDocStatus::dsEdit);
    QList<std::pair<int, int>> shown;
    // Stands in for the main window and keeps the node, to show that the 5 given to
    // ShowCreatedDocument arrives unchanged.
    m_manager.Parts().Presenter.ShowDocumentInMainView = [&](int docId, int node) {
        shown << std::pair(docId, node);
    };
    QStringList locksOfCreated;
    m_editor->OnEdit = [&](int docId, bool) {
        // Just the first edit asks for the new document. Asking on each call would queue it again
        // from its own edit.
        if (docId == first)
            m_manager.ShowCreatedDocument(created, 5);
        else
            locksOfCreated = LockedDocs();
        return true;
    };

    m_manager.OpenDocument(first);

    EXPECT_EQ(m_editor->Edited, (QList<std::pair<int, bool>>{{first, false}, {created, false}}));
    // The id is that of the new document and the count is 1, so the lock of the first was released
    // before this one was taken.
    EXPECT_EQ(locksOfCreated, QStringList({QString::number(created), u"1"_s}));
    EXPECT_EQ(shown, (QList<std::pair<int, int>>{{created, 5}}));
    // Two documents were edited, but the editor is closed just once.
    EXPECT_EQ(m_editor->Closed, 1);
    // The new document stays current here, unlike a copy queued by the editor, after which the
    // source is current again.
    EXPECT_EQ(CurrentDocID(), created);
    EXPECT_EQ(LockRows(), 0);
}

// The editor's copy of the document it edits is the second key of the one-key document lock:
// it is edited once the lock of the first is released.
TEST_P(DocManagerOpen, CopyQueuedByTheEditorIsEditedAfterTheLockIsReleased)
{
    const int first = AddOrder(TDocStatus::dsEdit);
    const int copy = AddOrder(TDocStatus::dsEdit);
    QStringList locksOfCopy;
    m_editor->OnEdit = [&](int docId, bool) {
        // Goes through the queue that OpenDocument looks at after the edit. The true travels with
        // the id and comes back as isNew, which is why {copy, true} is expected below.
        if (docId == first)
            AfterItOpenDoc().SetDocument(copy, true);
        else
            locksOfCopy = LockedDocs();
        return true;
    };

    m_manager.OpenDocument(first);

    EXPECT_EQ(m_editor->Edited, (QList<std::pair<int, bool>>{{first, false}, {copy, true}}));
    // A count of 1 with the copy's id shows that the source's lock was not held at the same time.
    EXPECT_EQ(locksOfCopy, QStringList({QString::number(copy), u"1"_s}));
    EXPECT_EQ(ReadMark(copy), u"Y"_s);
    EXPECT_EQ(CurrentDocID(), first) << "the copy's source is current again";
    EXPECT_EQ(LockRows(), 0);
}

// Every file under the session's folder.
// A viewer's fetch as the program makes it, without its box: into a folder of the viewer's
// under the session's folder that goes with the call; the file is handed to open.
static bool openTestFetchFile(const TDocFileFetch &fetch,
                              const std::function<void(const QString &)> &open)
{
    // Removed with its contents on return, so open must be finished with the file by then and may
    // keep no more than its name.
    const QTemporaryDir viewer(ProgramTempDir() + u"/view-XXXXXX"_s);
    // No stop check is passed, so a fetch has to work with an empty function here.
    const QString file = fetch(viewer.path(), {});
    // An empty name means nothing was fetched; open is not called and the caller learns that
    // nothing was shown.
    if (file.isEmpty())
        return false;
    open(file);
    return true;
}

static QStringList openTestSessionFiles()
{
    QStringList files;
    // Hidden files and subfolders are included, so a file left anywhere below the session's folder
    // is found. The order is that of the directory, so compare the list only with an empty one.
    QDirIterator it(ProgramTempDir(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

// A letter's body goes to the program's viewer unwritten: the viewer has it written into its
// own folder (on its worker), as the user's file alone, without execute bits, with its stored
// bytes and its signature beside it, and nothing of it lies in the session's folder before or
// after. The quick view names the body and takes it out only when its button asks for it;
// print goes to the viewer as print.
TEST_P(DocManagerOpen, FileBodiesAreWrittenWhereTheViewerSaysAsTheUsersFileAlone)
{
    const QString source = m_dir.writeFile(u"in/письмо.doc"_s, kOpenTestWordBody);
    m_dir.writeFile(u"in/письмо.SGN"_s, "signature");
    // Execute and read-by-others bits are set on the source on purpose; without them the
    // permission check in the hook could not show that the written copy drops them.
    QFile::setPermissions(source, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                      QFile::ReadOther);
    const int docId = AddDoc(TDocType::dtInfoLet, TDocStatus::dsRCVD);
    const qint64 fileId = AddToFiles(source, u"DOC"_s, true, true);
    Exec(u"insert into doc_file (doc_id, file_id, relation_type) values (:d, :f, 'DOC_BINARY')"_s,
         {{u"d"_s, docId}, {u"f"_s, fileId}});
    QStringList handed;
    QStringList inSession;
    m_manager.Parts().Presenter.ShowFile = [&](const TDocFileFetch &fetch, bool print) {
        // Read before fetch is called, so a file written ahead of the viewer's request would be
        // caught here.
        inSession << openTestSessionFiles();
        // Lies in the system's temporary folder, outside the session's, so that what the fetch
        // writes does not count as a session file.
        const QTemporaryDir viewer;
        const QString fileName = fetch(viewer.path(), {});
        EXPECT_EQ(QFileInfo(fileName).path(), viewer.path());
        // The mask keeps the owner, user, group and other digits of Qt's flags. Reading and
        // writing for the owner, who is also the current user, gives 0x6600; an execute, group or
        // other bit would change the number.
        EXPECT_EQ(QFile::permissions(fileName) & 0x7777,
                  QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
        QFile body(fileName);
        EXPECT_TRUE(body.open(QIODevice::ReadOnly));
        EXPECT_EQ(body.readAll(), kOpenTestWordBody);
        // The signature has the body's name with another extension, so the viewer can find it from
        // the body's path alone.
        EXPECT_TRUE(QFile::exists(ChangeFileExt(fileName, SignFileExt()))) << "no signature";
        handed << QFileInfo(fileName).fileName() + (print ? u" print"_s : u" open"_s);
        return true;
    };

    m_manager.OpenDocument(docId);
    EXPECT_EQ(handed, QStringList({u"письмо.doc open"_s}));
    EXPECT_EQ(inSession, QStringList()) << "written before the viewer asked";
    EXPECT_EQ(openTestSessionFiles(), QStringList());

    // The quick view names the body; nothing is written until its button is pressed.
    QScrollArea box;
    box.resize(360, 160);
    SetCurrentDocID(docId);
    m_manager.ShowCurrentDocPreview(box);
    // Still one entry, from OpenDocument: the preview has not called the viewer.
    EXPECT_EQ(handed.size(), 1);
    auto *open = box.findChild<QPushButton *>(u"btnOpen"_s);
    // ASSERT, because the click below would go through a null pointer.
    ASSERT_NE(open, nullptr);
    box.show();
    const test::TShotFolder shots;
    EXPECT_TRUE(test::TShotFolder::HasContent(shots.Save(box, u"doc_body_offer"_s)));
    // The click runs its handler before it returns, and the hook fetches on this thread, so the
    // result can be checked at once.
    open->click();
    EXPECT_EQ(handed, QStringList({u"письмо.doc open"_s, u"письмо.doc open"_s}));

    // Reaches the same ShowFile hook as opening does, with print set to true.
    m_manager.PrintDocument(docId, false, false);
    EXPECT_EQ(handed.constLast(), u"письмо.doc print"_s);

    // A new preview empties the box first; no document leaves it empty.
    SetCurrentDocID(0);
    m_manager.ShowCurrentDocPreview(box);
    // The offer shown earlier must be gone, so this also checks that the old content was taken
    // out.
    EXPECT_EQ(box.widget(), nullptr);
}

// Letters viewed and closed leave nothing of them in the session's folder: an HTML letter and
// an RTF letter, each with its signature, which the extractor writes as "i0001.SGN" beside
// "i0001.HTM". Both are written into the viewer's folder, which goes with the viewer.
TEST_P(DocManagerOpen, ViewedLettersLeaveNoFileOfThemInTheSessionFolder)
{
    const struct
    {
        QString name;
        QByteArray body;
    } letters[] = {{u"i0001.HTM"_s, "<html><body><p>Письмо 1</p></body></html>"},
                   {u"i0002.RTF"_s, "{\\rtf1\\ansi Letter 2\\par}"}};
    QStringList shown;
    // Runs inside the viewer's hook while its folder still exists; afterwards neither file could
    // be found. Only the name is kept.
    const auto viewed = [&shown](const QString &file) {
        EXPECT_TRUE(QFile::exists(file));
        EXPECT_TRUE(QFile::exists(ChangeFileExt(file, SignFileExt()))) << "no signature beside";
        shown << QFileInfo(file).fileName();
    };
    // The HTML letter comes through this hook and the RTF letter through ShowFile. Both hooks
    // place the viewer's folder below the session's, so a file that outlived its viewer would turn
    // up in the scan at the end.
    m_manager.Parts().Presenter.ShowHTMLPreview = [&viewed](const TDocFileFetch &fetch, bool,
                                                            const QString &) {
        return openTestFetchFile(fetch, viewed);
    };
    m_manager.Parts().Presenter.ShowFile = [&viewed](const TDocFileFetch &fetch, bool) {
        const QTemporaryDir viewer(ProgramTempDir() + u"/view-XXXXXX"_s);
        // The folder is removed when the hook returns, so the file has to be looked at before
        // that.
        viewed(fetch(viewer.path(), {}));
        return true;
    };
    for (const auto &letter : letters) {
        const QString source = m_dir.writeFile(u"in/"_s + letter.name, letter.body);
        // The signature takes the letter's base name: "i0001.HTM" gives "i0001.SGN" in the same
        // folder.
        m_dir.writeFile(u"in/"_s + QFileInfo(letter.name).completeBaseName() + u".SGN"_s,
                        "signature");
        const int docId = AddDoc(TDocType::dtInfoLet, TDocStatus::dsRCVD);
        const qint64 fileId = AddToFiles(source, u"DOC"_s, true, true);
        Exec(u"insert into doc_file (doc_id, file_id, relation_type) "
             "values (:d, :f, 'DOC_BINARY')"_s,
             {{u"d"_s, docId}, {u"f"_s, fileId}});
        m_manager.OpenDocument(docId);
    }
    // Shows that both letters really reached a viewer; without this the empty scan below would
    // prove nothing.
    EXPECT_EQ(shown, QStringList({u"i0001.HTM"_s, u"i0002.RTF"_s}));
    QStringList left;
    QDirIterator files(ProgramTempDir(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString name = QFileInfo(files.next()).fileName();
        // Only files named after the letters count, since the session's folder may hold others.
        if (name.startsWith(u"i0001"_s) || name.startsWith(u"i0002"_s))
            left << name;
    }
    EXPECT_TRUE(left.isEmpty()) << left.join(u", "_s).toStdString();
}

// The manager links no widgets: without the document widgets the quick view refuses with a
// message, shows nothing and does not mark the document processed.
TEST_P(DocManagerOpen, QuickViewWithoutTheDocumentWidgetsRefusesAndKeepsTheStatus)
{
    // With this setting on, showing a received document marks it processed, so an unchanged status
    // below means something.
    SettingsStore()->SetBool(u"AutoMarkReportsAsProcessed"_s, true);
    const QString source = m_dir.writeFile(u"in/письмо.doc"_s, "body");
    const int docId = AddDoc(TDocType::dtInfoLet, TDocStatus::dsRCVD);
    const qint64 fileId = AddToFiles(source, u"DOC"_s, false, false);
    Exec(u"insert into doc_file (doc_id, file_id, relation_type) values (:d, :f, 'DOC_BINARY')"_s,
         {{u"d"_s, docId}, {u"f"_s, fileId}});
    const QString statusBefore = StatusOf(docId);
    // Undoes the registration made in SetUp. TearDown sets the same null, so nothing has to be put
    // back.
    SetDocWidgets(nullptr);
    QScrollArea box;
    SetCurrentDocID(docId);
    try {
        m_manager.ShowCurrentDocPreview(box);
        // Records the failure without throwing, so the catch below does not hide it and the later
        // checks still run.
        ADD_FAILURE() << "the quick view did not refuse";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), u"Окна документов не подключены"_s);
    }
    EXPECT_EQ(box.widget(), nullptr);
    EXPECT_EQ(StatusOf(docId), statusBefore);
}

// Every viewer of the presenter refuses while the program has not given it: the
// refusal names what is missing and the document keeps its status, change log, read mark and
// the current document. Installed, the same hook shows the document and, with
// AutoMarkReportsAsProcessed, a received document is then processed.
TEST_P(DocManagerOpen, UnsetPresenterViewersRefuseAndChangeNoDocument)
{
    // Needed for both halves of each case: a refusal must not process the document, and a
    // successful showing must.
    SettingsStore()->SetBool(u"AutoMarkReportsAsProcessed"_s, true);
    const QString letter = m_dir.writeFile(u"in/письмо.doc"_s, kOpenTestWordBody);
    const QString page = m_dir.writeFile(u"in/письмо.htm"_s, "<html/>");
    const QString picture = m_dir.writeFile(u"in/уведомление.png"_s, "png");
    using TOpen = void (*)(TDocManager &, int);
    // Captures nothing, so it converts to the plain function pointer TOpen. For the same reason
    // the install functions get the list as a parameter.
    const TOpen openDocument = [](TDocManager &manager, int docId) { manager.OpenDocument(docId); };
    struct Case
    {
        const char *hook;
        TDocType type;
        TDocStatus status;
        QString body; // the document's DOC_BINARY; empty for none
        TOpen open;
        void (*install)(TDocPresenter &presenter, QStringList &shown);
        QString refusal;
        QString statusWhenShown;
    };
    // Type and body choose the viewer: a letter with a .doc body goes to ShowFile, one with an
    // .htm body to ShowHTMLPreview, a dtUved picture to ShowGraphicDocument. The dtRestRep report
    // and the created order have no body and are passed on by document id.
    const Case cases[] = {
        {"ShowFile", TDocType::dtInfoLet, TDocStatus::dsRCVD, letter, openDocument,
         [](TDocPresenter &presenter, QStringList &shown) {
             presenter.ShowFile = [&shown](const TDocFileFetch &fetch, bool) {
                 const QTemporaryDir viewer;
                 // The file is gone when the hook returns, so its name alone is kept.
                 shown << QFileInfo(fetch(viewer.path(), {})).fileName();
                 return true;
             };
         },
         u"Просмотр документа невозможен: в программе не подключено окно просмотра файлов."_s,
         u"PRCSD"_s},
        {"ShowHTMLPreview", TDocType::dtInfoLet, TDocStatus::dsRCVD, page, openDocument,
         [](TDocPresenter &presenter, QStringList &shown) {
             presenter.ShowHTMLPreview = [&shown](const TDocFileFetch &fetch, bool,
                                                  const QString &) {
                 return openTestFetchFile(
                     fetch, [&shown](const QString &file) { shown << QFileInfo(file).fileName(); });
             };
         },
         u"Просмотр документа невозможен: в программе не подключено окно просмотра документов "
         u"HTML."_s,
         u"PRCSD"_s},
        {"ShowGraphicDocument", TDocType::dtUved, TDocStatus::dsRCVD, picture, openDocument,
         [](TDocPresenter &presenter, QStringList &shown) {
             presenter.ShowGraphicDocument = [&shown](const TDocFileFetch &fetch) {
                 return openTestFetchFile(
                     fetch, [&shown](const QString &file) { shown << QFileInfo(file).fileName(); });
             };
         },
         u"Просмотр уведомления невозможен: в программе не подключено окно просмотра "
         u"изображений."_s,
         u"PRCSD"_s},
        {"ShowReestrReport",
         TDocType::dtRestRep,
         TDocStatus::dsRCVD,
         {},
         openDocument,
         [](TDocPresenter &presenter, QStringList &shown) {
             presenter.ShowReestrReport = [&shown](int docId) {
                 shown << QString::number(docId);
                 return true;
             };
         },
         u"Просмотр отчета невозможен: в программе не подключено окно отчета по реестру."_s,
         u"PRCSD"_s},
        {"ShowDocumentInMainView",
         TDocType::dtOrder,
         TDocStatus::dsEdit,
         {},
         [](TDocManager &manager, int docId) { manager.ShowCreatedDocument(docId, 5); },
         [](TDocPresenter &presenter, QStringList &shown) {
             // Returns nothing, unlike the other hooks, so the call itself counts as shown. The
             // order is in EDIT, not received, and so keeps its status.
             presenter.ShowDocumentInMainView = [&shown](int docId, int node) {
                 shown << u"%1 in %2"_s.arg(docId).arg(node);
             };
         },
         u"Документ создан, но показать его невозможно: в программе не подключено главное "
         u"окно."_s,
         u"EDIT"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.hook);
        // Drops the hook installed by the previous case and also the OpenFetched set by the
        // fixture, so each case starts with no viewer at all.
        m_manager.Parts().Presenter = {};
        // The previous case may have left its document current; starting from 0 lets the check
        // below show that a refusal sets none.
        SetCurrentDocID(0);
        // An order needs its orders row as well, which AddDoc alone does not write.
        const int docId =
            c.type == TDocType::dtOrder ? AddOrder(c.status) : AddDoc(c.type, c.status);
        if (!c.body.isEmpty())
            Exec(u"insert into doc_file (doc_id, file_id, relation_type) "
                 "values (:d, :f, 'DOC_BINARY')"_s,
                 {{u"d"_s, docId}, {u"f"_s, AddToFiles(c.body, u"DOC"_s, false, false)}});
        // Status and log size are taken before the attempt, so the checks compare with this
        // document's own start and not with fixed values.
        const QString status = StatusOf(docId);
        const int logRows = Rows(u"s_change_log"_s, u"doc_id = :id"_s, docId);

        try {
            c.open(m_manager, docId);
            // Reached only if the call returns normally, that is, if the missing viewer went
            // unnoticed.
            ADD_FAILURE() << "an unset hook answered as if the document was shown";
        } catch (const EInfoException &e) {
            // Only EInfoException counts as a refusal. An exception of an unrelated type is not
            // caught here and fails the test.
            EXPECT_EQ(e.Message(), c.refusal);
        }
        EXPECT_EQ(StatusOf(docId), status);
        EXPECT_EQ(Rows(u"s_change_log"_s, u"doc_id = :id"_s, docId), logRows);
        EXPECT_EQ(ReadMark(docId), u"N"_s);
        EXPECT_EQ(CurrentDocID(), 0);
        // Matters most for the order in EDIT, the status in which opening takes a document lock.
        EXPECT_EQ(LockRows(), 0);

        QStringList shown;
        c.install(m_manager.Parts().Presenter, shown);
        // The same document again, now with its viewer: the refusal must have left it in a state
        // from which it can still be opened.
        c.open(m_manager, docId);
        EXPECT_EQ(shown.size(), 1);
        // The received documents move to PRCSD only now, after they were really shown.
        EXPECT_EQ(StatusOf(docId), c.statusWhenShown);
    }
    // A refusal travels as an exception; the manager itself shows no message box in either half.
    EXPECT_EQ(m_messages->Shown(), QStringList());
}

TEST_P(DocManagerOpen, HistoryNamesBothCodesNewestFirstAndTheCreator)
{
    const int docId = AddOrder(TDocStatus::dsCheck);
    // With no log rows the history is just empty, but asking for the creator is an error and
    // throws.
    EXPECT_EQ(m_manager.GetDocHistory(docId), QStringList());
    EXPECT_THROW(m_manager.GetDocCreatorName(docId), Exception);
    // The rows are not in order of time: AGREED at 12:00 on the first day comes after the entry of
    // the second day, so the expected order can come only from sorting.
    Exec(u"insert into s_change_log (doc_id, event_id, event_time, user_id, p1, p2) values "
         "(:d1, 'CREATEDOC', '2024-03-01 09:00:00', 7, null, null), "
         "(:d2, 'CHANGESTATUS', '2024-03-01 10:05:00', 7, 'EDIT', 'CHECK'), "
         "(:d3, 'CHNGKEEPSTAT', '2024-03-02 11:30:00', 3, 'WORK', 'ARCHIVE'), "
         "(:d4, 'AGREED', '2024-03-01 12:00:00', 3, null, null)"_s,
         {{u"d1"_s, docId}, {u"d2"_s, docId}, {u"d3"_s, docId}, {u"d4"_s, docId}});

    // Four rows give three lines: CREATEDOC is left out of the history and serves the creator's
    // name and time instead. Codes are turned into words, for example EDIT to CHECK into «Ввод»
    // and «Проверка».
    EXPECT_EQ(m_manager.GetDocHistory(docId),
              QStringList({u"02.03.24 11:30    Петров изм. сост. хранения с «В работе» на «Архив»"_s,
                           u"01.03.24 12:00    Петров акцептовал(а) оферту"_s,
                           u"01.03.24 10:05    Иванов изм. состояние с «Ввод» на «Проверка»"_s}));
    EXPECT_EQ(m_manager.GetDocCreatorName(docId), u"Иванов"_s);
    // The time of the CREATEDOC row, 09:00, and not that of a later change.
    EXPECT_EQ(m_manager.GetDocCreationTime(docId), QDateTime(QDate(2024, 3, 1), QTime(9, 0)));
}

// Runs each test above on both kinds of database, so the text and time values read back must agree
// between them.
INSTANTIATE_TEST_SUITE_P(Db, DocManagerOpen,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
