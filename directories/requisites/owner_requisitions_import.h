#pragma once

#include "select_type_person.h"

#include <QString>

#include <functional>

namespace tarn {

class TDataSet;
class TDBOwnerList;

// How a run of the import asks the user: the person type of a row without one, and whether an
// existing owner is replaced (the yes / no / to-all / cancel answers: mrYes, mrNo, mrYesToAll,
// mrNoToAll, mrCancel). Unset members ask with the program's dialogs.
struct TOwnerRequisitesQuestions
{
    std::function<TPersonTypeChoice(const QString &message)> PersonType;
    std::function<int(const QString &question)> Replace;
};

// Writes the rows of a requisites file into the owner directory, one owner at a time: each
// owner, with its phone, identity document, depo account and bank requisites, and the removal
// of the owner it replaces, is written in one transaction of the directory's data object. A
// replacement that cannot be written leaves the old owner whole and is named in the action log;
// a row whose code, depo account code or name its field would cut is not written and is named
// there too; any other failure ends the run with the owners written so far kept. The "to all"
// answers hold for the run. The rows' Type is set in the source where the user gave it. GUI
// thread (it asks); the directory's connection.
class TOwnerRequisitesImport final
{
public:
    TOwnerRequisitesImport(TDataSet &source, TDBOwnerList &directory,
                           TOwnerRequisitesQuestions questions = {});

    // Walks the source from its first row. Throws what the directory's writes throw for an
    // owner not replacing another.
    void Run();

    int Added() const { return m_added; }
    int Replaced() const { return m_replaced; }
    // Rows not written because a key or required value would have been cut.
    int Refused() const { return m_refused; }
    // The user cancelled a question, which ended the run.
    bool Cancelled() const { return m_cancelled; }

private:
    enum class TRowAction { Skip, Add, Replace, Stop };

    bool ensurePersonType();
    bool rowFits(const QString &title);
    TRowAction actionFor(const QString &title);
    void writeOwner(const QString &title, bool replace);

    TDataSet &m_source;        // not owned
    TDBOwnerList &m_directory; // not owned
    TOwnerRequisitesQuestions m_questions;
    int m_toAll = 0; // mrYesToAll or mrNoToAll once given
    int m_added = 0;
    int m_replaced = 0;
    int m_refused = 0;
    bool m_cancelled = false;
};

// Imports a requisites file chosen in the open dialog into the owner directory: the action log
// shows the run, and a closing box lists it. The file is a dBASE table with the columns OwnerID,
// Name and Type beside the requisites'; any other file (an owner list, a client-dataset file)
// is refused with a message that names the accepted form. True when an owner was added or
// replaced. GUI thread, on the thread's connection.
bool ImportOwnerRequisitionsFromDbf();
// The same for a file already chosen.
bool ImportOwnerRequisitionsFromFile(const QString &fileName,
                                     const TOwnerRequisitesQuestions &questions = {});

} // namespace tarn
