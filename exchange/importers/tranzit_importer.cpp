/*
 * Receives packages led by a "WINF.XML" letter and routes each by the letter's STATE. CanImport
 * finds the letter and keeps its position; Import resets the ids and flags of the run, opens a
 * savepoint and has ImportPackage load the letter, check its root attributes and hand over to the
 * incoming, confirmation or delivery-error branch. Those branches share the letter, the file list
 * and the ids through members, and the first two are valid only while Import runs. An exception
 * leaves the savepoint unreleased.
 */
#include "tranzit_importer.h"

#include "importer_file_checks.h"

#include <exchange/incoming/file_list.h>
#include <exchange/incoming/receive_context.h>

#include <crypto/crypto_manager.h>
#include <documents/manager/doc_transition_run.h>
#include <documents/manager/doc_transitions.h>
#include <documents/store/doc_rows.h>
#include <foundation/dm/system_settings.h>
#include <foundation/dm/transaction.h>
#include <foundation/settings/param_store.h>
#include <xml/xml_doc_helper.h>
#include <xml/xml_errors.h>

#include <QFileInfo>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

QString EFatalTranzitException::ClassName() const
{
    return u"EFatalTranzitException"_s;
}

static QString trzLetterName()
{
    return u"WINF.XML"_s;
}

QString DepositorySupportPhone()
{
    return SettingsStore()->GetStr(u"QVTSupportPhone"_s).trimmed();
}

// Defined here, where TXMLDocHelper is complete: the header only forward-declares it, and the
// unique_ptr member needs the full type to destroy it.
TTranzitImporter::TTranzitImporter() = default;
TTranzitImporter::~TTranzitImporter() = default;

int TTranzitImporter::FindCoveringLetter(const TFileList &files, Qt::CaseSensitivity rootCase)
{
    for (int i = 0; i < files.Count(); ++i) {
        if (QFileInfo(files[i]).fileName().compare(trzLetterName(), Qt::CaseInsensitive) != 0)
            continue;
        TXMLDocHelper letter;
        // A file that does not load gives an empty root name, so it ends in -1 like a letter with
        // another root.
        const QString root =
            LoadXmlQuietly(letter, files[i]) ? letter.GetDocumentElement().NodeName() : QString();
        return root.compare(u"COVERING_LETTER"_s, rootCase) == 0 ? i : -1;
    }
    return -1;
}

bool TTranzitImporter::CanImport(const TFileList &files)
{
    m_letterIndex = FindCoveringLetter(files);
    return m_letterIndex >= 0;
}

QString TTranzitImporter::GetCaption()
{
    return u"Транзитный документ"_s;
}

TCryptoManager &TTranzitImporter::crypto() const
{
    // Asked for at the point of use, so a missing module stops a package only when a step needs
    // it.
    if (!Context || !Context->Crypto())
        throw Exception(u"Приём транзитных документов: не задан криптографический модуль"_s);
    return *Context->Crypto();
}

void TTranzitImporter::Import(TFileList &files)
{
    TDocImporter::Import(files);
    // The position kept by CanImport is used again while it fits this list; otherwise the letter
    // is looked up anew.
    if (m_letterIndex < 0 || m_letterIndex >= files.Count())
        m_letterIndex = FindCoveringLetter(files);
    if (m_letterIndex < 0)
        throw Exception(u"В пакете нет сопроводительного письма %1"_s.arg(trzLetterName()));
    m_files = &files;
    // The slash at the end matters: OfferOnRecord appends its file names directly to this path.
    m_unzipDir = QFileInfo(files[m_letterIndex]).absolutePath() + u'/';
    m_fatal = false;
    m_docId = -1;
    m_tranzitDocId = -1;
    m_prevTranzitDocId = -1;
    m_agreedByDepository = false;
    m_letter = std::make_unique<TXMLDocHelper>();
    // Declared before the savepoint, so it runs after the savepoint's own destructor. m_files
    // points at the caller's list and must not outlive this call.
    const auto release = qScopeGuard([this] {
        m_letter.reset();
        m_files = nullptr;
    });
    // A letter error undoes the whole package before it is reported: a package half taken
    // would leave its conversation without a current version. Not taken, the package is parked
    // by the run as it came, never as the files it decrypted to.
    TSavepointScope start;
    try {
        ImportPackage();
    } catch (const EXMLMustGetValue &e) {
        // A mandatory node missing from the letter becomes a refusal of the package; other
        // exceptions pass through unchanged.
        throw EPackageRefused(e.Message(), u"XML"_s);
    }
    start.Release();
}

// Never returns, which lets callers such as PackageFileIndex end on it without a return value.
void TTranzitImporter::ReportError(const QString &text, const QString &actionName)
{
    throw EPackageRefused(text, actionName);
}

TXMLNode TTranzitImporter::MustSelectNode(const QString &path)
{
    TXMLNode node = m_letter->SelectNode(m_letter->GetDocumentElement(), path, false, 1);
    if (node.IsNull())
        ReportError(u"Не найден узел "_s + path);
    return node;
}

QString TTranzitImporter::MarkValue(const QString &name) const
{
    return m_letter->GetNodeValue(m_letter->GetDocumentElement(), u"SERVICE_MARKS/"_s + name,
                                  false);
}

void TTranzitImporter::ImportPackage()
{
    // Cleared at the start, not on leaving, so Errors() can still be read after Import.
    m_errors.ClearErrors();
    // Read without validation: a letter carries "<!DOCTYPE COVERING_LETTER>" and declares
    // nothing, which validation would refuse.
    m_letter->SetValidateOnParse(false);
    if (!m_letter->LoadFromFile((*m_files)[m_letterIndex], false) || !m_letter->IsLoaded())
        ReportError(u"Не удалось прочитать XML "_s + m_letter->GetParseError().Reason);
    const TXMLNode root = m_letter->GetDocumentElement();
    if (root.IsNull())
        ReportError(u"Нарушен формат XML - нет корневого элемента COVERING_LETTER"_s);
    if (root.NodeName() != u"COVERING_LETTER"_s)
        ReportError(u"Нарушен формат XML - нет корня COVERING_LETTER"_s);
    if (TXMLDocHelper::GetAttribute(root, u"TRANSIT"_s) != u"YES"_s)
        ReportError(u"Не указан признак транзитного пакета (Атрибут TRANSIT)"_s);
    const QString state = TXMLDocHelper::GetAttribute(root, u"STATE"_s);
    // The dispatch below ends in a plain else, so this check is what keeps an unknown state from
    // being processed as a confirmation. A new state needs a place in both.
    if (state != u"QVT_TO_RECIP"_s && state != u"QVT_TO_ORIG"_s && state != u"QVT_TO_RECIP_ERR"_s &&
        state != u"RECIP_TO_QVT"_s)
        ReportError(u"Неверно указано состояние транзитного пакета (Атрибут STATE)"_s);
    // Set before the dispatch and trimmed because later steps compare it exactly: "4RESTR08 " must
    // match "4RESTR08".
    m_letterType = MarkValue(u"LETTER_TYPE"_s).trimmed();
    if (state == u"QVT_TO_RECIP"_s)
        ProcessIncomingDocument();
    else if (state == u"QVT_TO_RECIP_ERR"_s)
        ProcessDeliveryError();
    else
        ProcessConfirmation();
}

// The document is marked unread only when RunDocTransition answers true; otherwise its read mark
// stays as it was.
void TTranzitImporter::SetStatus(TDocTransition move)
{
    // The rules keep a document whose agreement is under way, and one already answered from
    // the depository's late receipt.
    if (RunDocTransition(m_docId, move))
        SetDocRead(m_docId, false);
}
} // namespace tarn
