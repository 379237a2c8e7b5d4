#include "qt_translations.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>
#include <QTreeView>

#include <memory>
#include <vector>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

bool InstallQtTranslations()
{
    auto *app = QCoreApplication::instance();
    if (!app)
        return false;
    // Owned by the application; one catalogue for the whole run.
    auto *translator = new QTranslator(app);
    if (!translator->load(u"qtbase_ru"_s, QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    return true;
}

namespace {

// An environment variable set or removed for the guard's life, then put back as it was.
class TScopedEnvironment final
{
public:
    TScopedEnvironment(const char *name, const QByteArray &value, bool set)
        : m_name(name)
        , m_was(qEnvironmentVariableIsSet(name))
        , m_old(qgetenv(name))
    {
        if (set)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    ~TScopedEnvironment()
    {
        if (m_was)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    Q_DISABLE_COPY_MOVE(TScopedEnvironment)

private:
    const char *m_name;
    bool m_was;
    QByteArray m_old;
};

// Watches the application for file dialogs being shown and ties their folder reading to the
// fitting of their columns, once per dialog.
class TFileDialogColumnFit final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            if (auto *dialog = qobject_cast<QFileDialog *>(watched))
                tie(*dialog);
        return false;
    }

private:
    static void tie(QFileDialog &dialog)
    {
        auto *view = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
        if (!view)
            return;
        // The name keeps the room the dialog gives it; the others follow their texts, also
        // those Qt learns later (a type's name once the file's kind is known).
        QHeaderView *header = view->header();
        for (int column = 1; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
};

} // namespace

void FitQtFileDialogColumns()
{
    auto *app = QCoreApplication::instance();
    // One watcher per application object (a test's main makes one, the program one).
    static QPointer<TFileDialogColumnFit> installed;
    if (!app || (installed && installed->parent() == app))
        return;
    installed = new TFileDialogColumnFit(app);
    app->installEventFilter(installed);
}

void UseRussianDatesInQtWindows()
{
    // LC_ALL would outweigh the others: while Qt reads, the categories it names take its value
    // one by one, and the dates and the language of texts alone are Russian. Numbers stay as
    // the machine writes them: the program writes its own.
    const QByteArray all = qgetenv("LC_ALL");
    std::vector<std::unique_ptr<TScopedEnvironment>> reading;
    if (!all.isEmpty()) {
        for (const char *category : {"LC_NUMERIC", "LC_MONETARY", "LC_MEASUREMENT", "LC_COLLATE"})
            reading.push_back(std::make_unique<TScopedEnvironment>(category, all, true));
        reading.push_back(std::make_unique<TScopedEnvironment>("LC_ALL", QByteArray(), false));
    }
    // The language of texts also names the file kinds in Qt's file dialogs ("Документ PDF").
    reading.push_back(std::make_unique<TScopedEnvironment>("LANGUAGE", "ru", true));
    for (const char *category : {"LC_TIME", "LC_MESSAGES"})
        reading.push_back(std::make_unique<TScopedEnvironment>(category, "ru_RU.UTF-8", true));
    // The first use of the system locale reads the environment, and Qt keeps what it read.
    (void)QLocale::system();
}

} // namespace tarn
