/*
 * Turns a folder prepared for sending into document items, either from a covering letter or from a
 * single XML file without one. ReadCoveringLetter checks the letter step by step, throws at the
 * first fault, and makes one item per recipient. ReadDepositoryFolder recognises the document type
 * from the file itself and addresses it to a fixed recipient. Both append to the caller's list
 * only after their checks have passed, so a refused folder adds nothing to it.
 */
#include "auto_ie_docs.h"

#include <exchange/dictionary/auto_ie_exception.h>
#include <exchange/participants/tranzit_contragent_lookups.h>
#include <foundation/dm/data_module.h>
#include <foundation/system/file_utils.h>
#include <xml/templates/order_loader.h>
#include <xml/xml_doc_helper.h>
#include <xml/xml_file_utils.h>
#include <xml/xml_node.h>

#include <QDir>
#include <QFileInfo>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

QString TDocItem::Folder() const
{
    // Takes the first file as representative, which holds because the readers below collect an
    // item's files from one folder.
    return Files.isEmpty() ? QString() : QFileInfo(Files.first()).absolutePath();
}

namespace {

// The refusals of one covering letter.
class TLetterRefusal
{
public:
    explicit TLetterRefusal(const QString &fileName)
        : m_prefix(u"Ошибка во входящем xml-описании документа\rФайл «"_s + fileName + u"»\r"_s)
    {}
    // Being noreturn, it lets callers use a node right after the check that refuses its absence.
    [[noreturn]] void Throw(const QString &reason) const
    {
        throw AutoIEException(m_prefix + reason);
    }

private:
    QString m_prefix;
};

bool isYes(const QString &value)
{
    // The match is exact: "yes" or an absent attribute counts as no.
    return value == u"YES"_s;
}

// The recipient's code as the letter names it, through the personal account when it names no
// code; empty with sendToAll.
QString letterRecipient(const TXMLDocHelper &doc, TXMLNode root, const TLetterRefusal &refusal,
                        bool &sendToAll)
{
    // Three ways are tried in order: sending to all, the recipient's code, then the personal
    // account. The code wins when both it and an account are given.
    const TXMLNode recipient = doc.SelectNode(root, u"RECIPIENT"_s);
    sendToAll = recipient && isYes(TXMLDocHelper::GetAttribute(recipient, u"SEND_TO_CONTRAGENTS"_s));
    if (sendToAll)
        return {};
    if (const TXMLNode code = doc.SelectNode(root, u"RECIPIENT/CONTRAGENT/CONTRAGENT_CODE"_s)) {
        // An empty code element is refused here rather than passed over in favour of the account.
        if (code.Text().isEmpty())
            refusal.Throw(u"Не заполнен код получателя документа - тэг "
                          "COVERING_LETTER/RECIPIENT/CONTRAGENT/CONTRAGENT_CODE"_s);
        return code.Text();
    }
    const TXMLNode account = doc.SelectNode(root, u"RECIPIENT/ACCOUNT/ACCOUNT_CODE"_s);
    if (!account)
        refusal.Throw(u"Отсутствует код получателя документа - тэг "
                      "COVERING_LETTER/RECIPIENT/CONTRAGENT/CONTRAGENT_CODE или лицевой счет - тег "
                      "RECIPIENT/ACCOUNT/ACCOUNT_CODE"_s);
    if (account.Text().isEmpty())
        refusal.Throw(u"Не заполнен лицевой счет получателя документа - тэг "
                      "COVERING_LETTER/RECIPIENT/ACCOUNT/ACCOUNT_CODE"_s);
    const TXMLNode reestr = doc.SelectNode(root, u"RECIPIENT/ACCOUNT/REESTR_CODE"_s);
    QString errorText;
    QString personCode;
    // The register code is optional and goes in as an empty string when absent. A failed lookup
    // supplies the text of the refusal.
    if (!FindParticipantByAccount(account.Text(), reestr ? reestr.Text() : QString(), errorText,
                                  personCode))
        refusal.Throw(errorText);
    return personCode;
}

// The next sibling element named DOC; other elements beside the DOC blocks are no files.
TXMLNode nextDocSibling(TXMLNode node)
{
    // Steps past the given node first, so the caller's current DOC block is not returned again.
    for (node = node.NextSiblingElement(); node; node = node.NextSiblingElement())
        if (node.NodeName() == u"DOC"_s)
            return node;
    return {};
}

// The participants a group sending goes to, in the database's order.
QStringList groupRecipients()
{
    QStringList codes;
    TQuerySlot slot;
    TQVTQuery &rows = slot.Open(
        u"select person_code from tranzit_contragents where exclude_group_send = 'N' "
        "order by person_code"_s);
    for (rows.First(); !rows.Eof(); rows.Next())
        codes << rows.GetStr(u"person_code"_s);
    return codes;
}

} // namespace

void ReadCoveringLetter(const QString &winfFile, TDocList &items)
{
    const TLetterRefusal refusal(winfFile);
    TXMLDocHelper doc;
    doc.SetValidateOnParse(false);
    doc.LoadFromFile(winfFile, false);
    const TXMLNode root = doc.GetDocumentElement();
    // A file that cannot be parsed shows up here as a missing root element; the parser's reason is
    // added only when it reports an error code.
    if (!root) {
        QString text = u"Ошибка разбора xml-описания документа\rФайл «"_s + winfFile + u"»"_s;
        if (doc.GetParseError().ErrorCode != 0)
            text += u":\r"_s + doc.GetParseError().Reason;
        refusal.Throw(text);
    }
    if (root.NodeName() != u"COVERING_LETTER"_s)
        refusal.Throw(u"Корневым элементом должен быть <COVERING_LETTER>"_s);

    bool sendToAll = false;
    const QString recipient = letterRecipient(doc, root, refusal, sendToAll);

    TXMLNode docNode = doc.SelectNode(root, u"DOC"_s);
    if (!docNode)
        refusal.Throw(u"Не заполнен блок описания документа - тэг COVERING_LETTER/DOC"_s);
    TDocItem item;
    // Type and encryption come from the first DOC block alone and apply to the whole item; later
    // blocks contribute just their file names.
    item.DocType = doc.GetNodeValue(docNode, u"DOC_TYPE"_s, false);
    item.Encrypted = isYes(TXMLDocHelper::GetAttribute(docNode, u"ENCRYPTED"_s));
    // Any type other than TRZT, an empty one included, limits the letter to one file.
    const bool typed = item.DocType.compare(u"TRZT"_s, Qt::CaseInsensitive) != 0;
    const QDir folder = QFileInfo(winfFile).absoluteDir();
    for (TXMLNode node = docNode; node; node = nextDocSibling(node)) {
        const TXMLNode original = doc.SelectNode(node, u"ORIGINAL_FILE_NAME"_s);
        if (!original)
            refusal.Throw(
                u"Не указан файл документа - тэг COVERING_LETTER/DOC/ORIGINAL_FILE_NAME"_s);
        const QString name = original.Text();
        const QString path = folder.absoluteFilePath(name);
        // Only a plain name of a file in this folder: "../x" or "/etc/x" is no file of the
        // document, whatever exists there.
        if (name.isEmpty() || PlainFileName(name) != name || !QFileInfo(path).isFile())
            refusal.Throw(u"Отсутствует указаный файл документа «"_s + path + u"»"_s);
        item.Files << path;
        // With two DOC blocks in a typed letter this refuses during the first pass, once the first
        // file has been found and before the second is looked at.
        if (typed && nextDocSibling(node))
            refusal.Throw(u"В типизированном транзитном документе не может содержаться более "
                          "одного файла."_s);
    }
    item.DepositaryCode =
        doc.GetNodeValue(root, u"DEPOSITARY/CONTRAGENT/CONTRAGENT_CODE"_s, false);

    if (!sendToAll) {
        item.RecipientCode = recipient;
        items.push_back(std::move(item));
        return;
    }
    // Three participants give three items that differ only in RecipientCode and share the same
    // file paths. The copies are gathered in a separate list, so the caller's list is untouched
    // while they are built.
    const QStringList codes = groupRecipients();
    TDocList made;
    for (const QString &code : codes) {
        TDocItem copy = item;
        copy.RecipientCode = code;
        made.push_back(std::move(copy));
    }
    // Without participants the one item goes to nobody, and stays in EDIT.
    if (made.empty())
        made.push_back(std::move(item));
    for (TDocItem &each : made)
        items.push_back(std::move(each));
}

void ReadDepositoryFolder(const QString &folder, TDocList &items)
{
    const QFileInfoList files =
        QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    // Hidden and system files are counted too, so one lying beside the XML file causes a refusal.
    // Exactly one file must remain, which makes first() below valid.
    if (files.size() != 1)
        throw AutoIEException(
            u"При включенном режиме «Отправка пакетов с автоматическим формированием winf.xml "
            "получателю QVT000MOS000» нельзя помещать несколько xml-файлов в одну и ту же подпапку "
            "папки Outbox"_s);
    const QString file = files.first().absoluteFilePath();
    QString root;
    QString version;
    try {
        // Anything thrown while the root is read is reported as "not an XML file", with the path
        // in the text.
        GetXMLRootAndVersion(file, root, version);
    } catch (const std::exception &) {
        throw AutoIEException(
            u"Не удалось определить тип документа (%1 - не XML-файл)"_s.arg(file));
    }
    TDocInfo info;
    // The empty root is tested first, so the type lookup runs only with a name; it fills info,
    // whose OrderTypeId becomes the item's type.
    if (root.isEmpty() || !FindXMLDocType(1, root, info, version))
        throw AutoIEException(u"Не удалось определить тип документа"_s);
    TDocItem item;
    item.RecipientCode = QString::fromUtf16(kDepositoryRecipient);
    // There is no letter to read an ENCRYPTED attribute from, so encryption is fixed here, as the
    // recipient is.
    item.Encrypted = true;
    item.DocType = info.OrderTypeId;
    item.Files << file;
    items.push_back(std::move(item));
}

} // namespace tarn
