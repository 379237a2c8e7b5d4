#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace tarn {

// One document the automatic import loads from an outbox folder.
struct TDocItem
{
    int DocId = 0; // 0 until loaded
    QStringList Files; // full names, all in the item's folder
    // The last status reached while preparing: empty, "CHECK", "SIGN" or "SEND".
    QString State;
    bool Encrypted = false;
    QString DocType;
    QString RecipientCode;
    QString DepositaryCode;

    // The folder of the first file.
    QString Folder() const;
};

using TDocList = std::vector<TDocItem>;

// The receiver the depository's own documents go to when the back-office leaves the covering
// letter to the workstation.
inline constexpr char16_t kDepositoryRecipient[] = u"QVT000MOS000";

// Reads the covering letter winf.xml of an outbox folder into items: one, or with
// SEND_TO_CONTRAGENTS="YES" one per transit participant that is not excluded from group
// sending. Every refusal throws AutoIEException "Ошибка во входящем xml-описании документа\r
// Файл «<file>»\r<reason>" and adds nothing. A file named in ORIGINAL_FILE_NAME must be a plain
// name of a file in the letter's folder: any other name is refused as a missing file, so no file
// outside the folder is ever read or signed. Calling thread's data module.
void ReadCoveringLetter(const QString &winfFile, TDocList &items);

// The folder without covering letter whose one XML file goes to the depository: the item for
// it, found by the file's root and version. Throws AutoIEException when the folder holds more
// than one file or the file's kind is not known.
void ReadDepositoryFolder(const QString &folder, TDocList &items);

} // namespace tarn
