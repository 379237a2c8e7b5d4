#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>

namespace tarn {

// The second crypto library (the one before the certificate library) and the operations the
// crypto manager's other branch calls. It is optional and none is shipped: it is loaded from the
// program folder on the first call, and while it is missing every call answers -1, the code of
// a library that did not load, and stores it as the last result. Process wide; GUI thread.

// The library's file name in the program folder; fixed, not a setting.
QString VerbaLibraryFileName();
// True when loaded (already or now). Name defaults to the library in the program folder; a
// relative name is refused (false, logged): the loader would search folders others can write.
bool LoadVerbaLibrary(const QString &name = {});

// The result of the last call (-1: the library did not load).
int LastVerbaResult();
// The text of a result code; -1 "Не загрузилась библиотека WBOTHO.DLL", -2 "Криптобиблиотека
// не инициализирована", a code without a text "Неизвестная ошибка.".
QString VerbaErrorText(int code);
// VerbaErrorText(LastVerbaResult()).
QString GetVerbaErrorText();

// A key identifier as shown: 12 characters "NNNN - SSSSSS - PP", 10 "NNNN — SSSSSS", any other
// length unchanged.
QString VerbaKeyDisplay(const QString &keyId);
// The recipients' key numbers: the first four characters of each word of a ";" list. An empty
// list throws Exception "Вызов функции EncryptFile без указания абонентов"; a word whose number
// is no integer "Неправильный список абонентов при вызове EnCryptFile :\r<list>\r<error>".
QList<quint16> VerbaRecipientNumbers(const QString &recipients);

// One verdict of the library's signature check.
struct TVerbaCheckRecord
{
    QString KeyId;
    QString SignerName;
    int Number = 0;
    int Verdict = 0;
    quint32 DosDateTime = 0;
};

// Each answers the library's result code.
// Loads the keys when none is (the key programs run from the program folder, no shell), opens
// the signature and encryption parts and checks the keys against the key directory once (its
// answer 120, an empty directory, passes). A failure is shown with its code and returned.
int VerbaEnsureKeys(const QString &secretDir, const QString &openDir);
int VerbaInitialize(const QString &secretDir, const QString &openDir, const QString &initCommand,
                    const QString &doneCommand);
void VerbaRelease();
// The loaded signature key's identifier; empty when none.
QString VerbaCurrentSignKey();
bool VerbaKeysReady();
int VerbaGetAlias(const QString &openDir, const QString &keyId, QString *name);
// One line of a key list: "<id>=<owner>" and the answer of the owner's lookup.
struct TVerbaKeyLine
{
    QString Text;
    int Result = 0;
};
// The owners of the ";" separated keys in the key directory last used, one line per key.
// Answers the last lookup's result, -1 for an empty list.
int VerbaKeyList(const QString &keyIds, QList<TVerbaKeyLine> *lines);
int VerbaSignFile(const QString &fileName);
int VerbaCheckFileSign(const QString &fileName, QList<TVerbaCheckRecord> *records);
int VerbaSignMem(const QByteArray &data, QByteArray *signature);
int VerbaCheckMem(const QByteArray &data, const QByteArray &signature,
                  QList<TVerbaCheckRecord> *records);
int VerbaEncryptFile(const QString &inFile, const QString &outFile, const QString &recipients);
int VerbaDecryptFile(const QString &inFile, const QString &outFile);
// The key directory last used; empty before the keys were first prepared.
QString VerbaOpenKeyDir();
// The 240-byte record of a key of the directory.
int VerbaExtractKey(const QString &openDir, const QString &keyId, QByteArray *record);
// The identifiers of the directory's keys of kind ("S" signature, "E" encryption).
int VerbaSprList(const QString &openDir, const QString &kind, QStringList *keyIds);
// Adds a 240-byte key record of kind to the directory.
int VerbaAddOpenKey(const QString &openDir, const QByteArray &record, const QString &kind);
int VerbaDelOpenKey(const QString &openDir, const QString &keyId, const QString &kind);
// Signs the directory again after a change, with the own keys.
int VerbaSignSpr(const QString &openDir, const QString &kind);
// The 32-byte hash as upper-case hexadecimal pairs; a failure throws Exception "Ошибка при
// вычислении хэш-функции файла\rФайл %s, ошибка %d - %s".
QString VerbaHashFile(const QString &fileName);

} // namespace tarn
