// The second library's binding in this installation, which ships no such library: every call
// answers "not loaded" with its text; the texts, the key display and the recipient numbers.

#include <crypto/crypto_dialogs.h>
#include <crypto/crypto_manager.h>
#include <crypto/pse_password_prompt.h>
#include <crypto/vcert_library.h>
#include <crypto/verba_library.h>
#include <crypto/widgets/crypto_widgets.h>
#include <crypto/widgets/verbakeys/open_key_card.h>
#include <crypto/widgets/verbakeys/open_key_list.h>
#include <foundation/settings/param_store.h>
#include <platform/core/exceptions.h>
#include <ui/tests/modal_dialog.h>

#include <tests/support/scripted_messages.h>
#include <tests/support/temp_program_dir.h>
#include <tests/support/widget_shot.h>
#include <tests/support/build_paths.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QPlainTextEdit>

#include <QCryptographicHash>
#include <QScopeGuard>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TEST(VerbaLibrary, WithoutTheLibraryEveryCallAnswersNotLoaded)
{
    // The library's state is shared by the process, so whatever an earlier test loaded is dropped
    // first.
    VerbaRelease();
    EXPECT_FALSE(LoadVerbaLibrary(u"tests/fake/libtarn_fake_verba.so"_s)) << "a relative path";
    const QString notLoaded = u"Не загрузилась библиотека WBOTHO.DLL"_s;
    // Outputs for the calls below; the lambdas that need them capture them by reference.
    QList<TVerbaCheckRecord> records;
    QByteArray signature;
    QString alias;
    // None of these paths has to exist, as each call is expected to be refused for want of the
    // library.
    const std::function<int()> calls[] = {
        [] { return VerbaInitialize(u"/keys"_s, u"/open"_s, u"init"_s, u"done"_s); },
        [] { return VerbaSignFile(u"/tmp/a.xml"_s); },
        [&] { return VerbaCheckFileSign(u"/tmp/a.xml"_s, &records); },
        [&] { return VerbaSignMem("text", &signature); },
        [&] { return VerbaCheckMem("text", "sign", &records); },
        [] { return VerbaEncryptFile(u"/tmp/a"_s, u"/tmp/a.cry"_s, u"1234ABCDEF"_s); },
        [] { return VerbaDecryptFile(u"/tmp/a.cry"_s, u"/tmp/a"_s); },
        [&] { return VerbaGetAlias(u"/open"_s, u"1234ABCDEF"_s, &alias); },
    };
    for (const auto &call : calls) {
        EXPECT_EQ(call(), -1);
        EXPECT_EQ(GetVerbaErrorText(), notLoaded);
    }
    // This call returns a string and has no code to give back, so an empty key stands for "none".
    EXPECT_TRUE(VerbaCurrentSignKey().isEmpty());
    try {
        // The hash is returned as a string, so a failure is raised, with the path, the code -1 and
        // the text put into the message.
        VerbaHashFile(u"/tmp/a"_s);
        ADD_FAILURE() << "no failure";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), u"Ошибка при вычислении хэш-функции файла\rФайл /tmp/a, ошибка -1 - "_s +
                                   notLoaded);
    }
}

TEST(VerbaLibrary, TextsKeyDisplayAndRecipientNumbers)
{
    // A known code, a code without a text of its own, and a negative code that concerns the
    // binding's state.
    EXPECT_EQ(VerbaErrorText(33), u"Ошибка удаления файла."_s);
    EXPECT_EQ(VerbaErrorText(40), u"Неизвестная ошибка."_s);
    EXPECT_EQ(VerbaErrorText(-2), u"Криптобиблиотека не инициализирована"_s);
    // The length decides the form: 12 characters are split 4-6-2 with hyphens, 10 are split 4-6
    // with a long dash, and another length, here 7, comes back unchanged.
    EXPECT_EQ(VerbaKeyDisplay(u"1234ABCDEF12"_s), u"1234 - ABCDEF - 12"_s);
    EXPECT_EQ(VerbaKeyDisplay(u"1234ABCDEF"_s), u"1234 — ABCDEF"_s);
    EXPECT_EQ(VerbaKeyDisplay(u"1234ABC"_s), u"1234ABC"_s);
    // The number is the first four characters of each item, so a full identifier and a bare number
    // are both accepted. Four digits reach 9999 at most, which fits quint16.
    EXPECT_EQ(VerbaRecipientNumbers(u"1234ABCDEF;5678"_s), (QList<quint16>{1234, 5678}));
    try {
        // An empty list is an error, not an encryption for nobody.
        VerbaRecipientNumbers({});
        ADD_FAILURE() << "an empty list passed";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), u"Вызов функции EncryptFile без указания абонентов"_s);
    }
    try {
        // One bad item refuses the whole list, and the message quotes the list as it was given.
        VerbaRecipientNumbers(u"12X4;5678"_s);
        ADD_FAILURE() << "a bad number passed";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message().startsWith(
            u"Неправильный список абонентов при вызове EnCryptFile :\r12X4;5678\r"_s));
    }
}

// A medium with loaded keys, a secret key folder and a key directory for the test library.
class VerbaKeys : public ::testing::Test
{
protected:
    // The two kinds differ in length: a signature key has 12 characters, and the encryption key is
    // the same without the last two.
    static constexpr char16_t kSignKey[] = u"1234ABCDEF12";
    static constexpr char16_t kCryptKey[] = u"1234ABCDEF";

    void SetUp() override
    {
        // Released first, so that the library loaded below starts fresh with this test's medium.
        VerbaRelease();
        qputenv("TARN_TEST_VERBA_MEDIUM", QFile::encodeName(m_dir.filePath(u"medium"_s)));
        m_dir.writeFile(u"secret/key"_s, "secret");
        // Makes the medium's folder exist while it holds no keys; LoadKeys or a key program fills
        // it.
        m_dir.writeFile(u"medium/.keep"_s, {});
        ASSERT_TRUE(LoadVerbaLibrary(test::BuiltFile(test::TBuiltFile::FakeVerbaLibrary)));
        // Gives the manager its dialogs; without them its questions are refused.
        RegisterCryptoWidgets();
    }
    void TearDown() override
    {
        VerbaRelease();
        qunsetenv("TARN_TEST_VERBA_MEDIUM");
    }
    // Puts the signature key into S and the encryption key into E. Call it before Initialize,
    // which otherwise turns to the key program.
    void LoadKeys() const
    {
        m_dir.writeFile(u"medium/S"_s, QString::fromUtf16(kSignKey).toLatin1());
        m_dir.writeFile(u"medium/E"_s, QString::fromUtf16(kCryptKey).toLatin1());
    }
    // The key directory: an alias index (DOS code page) and a key file of keySize bytes per key.
    void WriteDirectory(const QByteArray &index, int keySize) const
    {
        // The index may name any keys, but key files are written for the two own keys alone. A
        // further key in the index therefore has no file unless the test writes one.
        m_dir.writeFile(u"open/keys.idx"_s, index);
        for (const char16_t *key : {kSignKey, kCryptKey})
            m_dir.writeFile(u"open/%1.key"_s.arg(QString::fromUtf16(key)), QByteArray(keySize, 'k'));
    }
    // The last two arguments are command lines, a program name and its argument. The first is
    // tried when the medium has no keys.
    int Initialize() const
    {
        return VerbaInitialize(m_dir.filePath(u"secret"_s), m_dir.filePath(u"open"_s),
                               u"AsrKeyW I"_s, u"AsrKeyW R"_s);
    }

    test::TempProgramDir m_dir;
    test::ScopedScriptedMessages m_messages;
};

// "Иванов" in the DOS code page.
static const QByteArray kIvanovDos = "\x88\xA2\xA0\xAD\xAE\xA2";

TEST_F(VerbaKeys, KeysCheckedSignedCheckedAndHashed)
{
    LoadKeys();
    WriteDirectory("1234ABCDEF12=" + kIvanovDos + "\n1234ABCDEF=" + kIvanovDos + "\n", 240);
    // On failure the messages shown so far are printed, since they carry the reason.
    ASSERT_EQ(Initialize(), 0) << m_messages->Shown().join(u'|').toStdString();
    EXPECT_TRUE(VerbaKeysReady());
    EXPECT_EQ(VerbaCurrentSignKey(), QString::fromUtf16(kSignKey));
    QString alias;
    EXPECT_EQ(VerbaGetAlias(m_dir.filePath(u"open"_s), u"1234ABCDEF"_s, &alias), 0);
    EXPECT_EQ(alias, u"Иванов"_s);
    // The series matches but the number does not, so the key counts as absent: 117.
    EXPECT_EQ(VerbaGetAlias(m_dir.filePath(u"open"_s), u"9999ABCDEF"_s, &alias), 117);
    EXPECT_EQ(GetVerbaErrorText(), u"Указанный открытый ключ отсутствует в справочнике."_s);
    QList<TVerbaKeyLine> lines;
    // One absent key makes the result 117, yet both lines are filled: the absent key keeps its
    // line with an empty name, and each line has its own result.
    EXPECT_EQ(VerbaKeyList(u"1234ABCDEF;9999ABCDEF"_s, &lines), 117);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].Text, u"1234ABCDEF=Иванов"_s);
    EXPECT_EQ(lines[0].Result, 0);
    EXPECT_EQ(lines[1].Text, u"9999ABCDEF="_s);
    // An empty list of keys is refused and does not mean "all keys".
    EXPECT_EQ(VerbaKeyList({}, &lines), -1);

    const QString file = m_dir.writeFile(u"doc.xml"_s, "<doc/>");
    // The signature goes into a file beside the document, doc.sgn for doc.xml.
    ASSERT_EQ(VerbaSignFile(file), 0);
    QList<TVerbaCheckRecord> records;
    ASSERT_EQ(VerbaCheckFileSign(file, &records), 0);
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].KeyId, QString::fromUtf16(kSignKey));
    EXPECT_EQ(records[0].SignerName, u"Иванов"_s);
    EXPECT_EQ(records[0].Verdict, 0);
    // Another program's upper-case extension is found too.
    ASSERT_TRUE(QFile::rename(m_dir.filePath(u"doc.sgn"_s), m_dir.filePath(u"doc.SGN"_s)));
    // Changed after signing, so the signature no longer fits.
    m_dir.writeFile(u"doc.xml"_s, "<doc>changed</doc>");
    // The returned code says whether the check could be made, the verdict whether the signature
    // holds. Here the first is 0 and the second is not, so a caller has to look at both.
    ASSERT_EQ(VerbaCheckFileSign(file, &records), 0);
    EXPECT_NE(records.value(0).Verdict, 0);
    // A document with no signature file beside it gives a code of its own, 30.
    EXPECT_EQ(VerbaCheckFileSign(m_dir.writeFile(u"plain.xml"_s, "x"), &records), 30);

    // The hash is given as upper-case hex digits and covers the file's present content.
    EXPECT_EQ(VerbaHashFile(file),
              QString::fromLatin1(QCryptographicHash::hash("<doc>changed</doc>",
                                                           QCryptographicHash::Sha256)
                                      .toHex()
                                      .toUpper()));
    // Made for the own number and 5678, it opens with the own encryption key; one made for
    // others only does not.
    ASSERT_EQ(VerbaEncryptFile(file, file + u".cry"_s, u"1234ABCDEF;5678"_s), 0);
    ASSERT_EQ(VerbaDecryptFile(file + u".cry"_s, file + u".out"_s), 0);
    QFile out(file + u".out"_s);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), "<doc>changed</doc>");
    out.close();
    // Replaces the encrypted file made above, this time without the own number among the
    // recipients.
    ASSERT_EQ(VerbaEncryptFile(file, file + u".cry"_s, u"5678"_s), 0);
    EXPECT_EQ(VerbaDecryptFile(file + u".cry"_s, file + u".out"_s), 6);
    EXPECT_EQ(GetVerbaErrorText(), u"Не найден ключ."_s);
    // A file that was never encrypted gives 29, not the missing key's 6.
    EXPECT_EQ(VerbaDecryptFile(file, file + u".out"_s), 29);
    // The failures above were reported by code and text alone; no message box was shown.
    EXPECT_TRUE(m_messages->Shown().isEmpty());
}

// Initialisation checks the own keys against the key directory. Each failing state has to return
// its code, leave the keys not ready and show one message.
TEST_F(VerbaKeys, KeyDirectoryStates)
{
    struct Case
    {
        const char *name;
        QByteArray index;
        // Size given to both own key files. A full record has 240 bytes, so 239 is the nearest
        // size that must fail.
        int keySize;
        int expected;
    };
    // With an empty index there is nothing to compare and initialisation passes. Once the index
    // has entries, the own keys must be among them: "5555ABCDEF" alone gives 117.
    const Case cases[] = {
        {"an empty directory passes", "", 240, 0},
        {"a short key file", "1234ABCDEF12=a\n1234ABCDEF=a\n", 239, 121},
        {"a key not in the index", "5555ABCDEF=a\n", 240, 117},
    };
    LoadKeys();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Released and loaded anew in each round, or the first round's success would carry over
        // into the next.
        VerbaRelease();
        ASSERT_TRUE(LoadVerbaLibrary(test::BuiltFile(test::TBuiltFile::FakeVerbaLibrary)));
        WriteDirectory(c.index, c.keySize);
        // Messages pile up over the rounds, so only the growth since this point is compared.
        const qsizetype shown = m_messages->Shown().size();
        EXPECT_EQ(Initialize(), c.expected);
        EXPECT_EQ(VerbaKeysReady(), c.expected == 0);
        EXPECT_EQ(m_messages->Shown().size(), shown + (c.expected == 0 ? 0 : 1));
        if (c.expected != 0) {
            // The old count is also the index of the one new message.
            EXPECT_EQ(m_messages->Shown().value(shown),
                      u"Ошибка инициализации криптобиблиотеки!\r <%1> \rКод ошибки: %2"_s.arg(
                          VerbaErrorText(c.expected), QString::number(c.expected)));
        }
    }
}

TEST_F(VerbaKeys, KeyProgramsLoadTheKeysFromTheProgramFolder)
{
    // LoadKeys is left out on purpose: with an empty medium, initialisation has to look for the
    // key program.
    WriteDirectory("", 240);
    // The folder has no such program yet, so the call fails and tells the user.
    ASSERT_NE(Initialize(), 0);
    EXPECT_EQ(m_messages->Shown().value(0),
              u"Не найдены программы инициализации криптобиблиотеки (AsrKey или AsrKeyW).\r"
              "Проверьте наличие инсталлированной библиотеки Верба."_s);

    // The program gets its argument and fills the medium.
    const QString program = m_dir.writeFile(
        u"AsrKeyW"_s, "#!/bin/sh\n[ \"$1\" = I ] || exit 1\ncd \"$TARN_TEST_VERBA_MEDIUM\"\n"
                      "echo 1234ABCDEF12 > S\necho 1234ABCDEF > E\n");
    // Without the execute right the script could not be started.
    QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner);
    // Succeeds in the same session as the failed attempt, so a failure does not block a later try.
    // The script exits with 1 unless it is given "I", which proves that the command line was split
    // into program and argument.
    EXPECT_EQ(Initialize(), 0);
    // The script's echo ends the key with a line break, which must not become part of the key.
    EXPECT_EQ(VerbaCurrentSignKey(), QString::fromUtf16(kSignKey));
}

// Without the certificate library the manager works through the second one.
TEST_F(VerbaKeys, TheManagersOtherBranchSignsChecksAndReportsMissingEntries)
{
    // Freed before the manager is built, and the temporary program folder holds no certificate
    // library, so the manager ends up in its other mode.
    FreeValidataLibrary();
    TCryptoManager manager;
    ASSERT_FALSE(manager.ValidataMode());
    LoadKeys();
    WriteDirectory("1234ABCDEF12=" + kIvanovDos + "\n1234ABCDEF=" + kIvanovDos + "\n", 240);
    ASSERT_EQ(Initialize(), 0);

    // The own keys are picked from the directory's signature keys.
    test::WhenModalShown([](QDialog *dialog) {
        EXPECT_EQ(dialog->windowTitle(), u"Укажите ВСЕ собственные ключи ЭЦП"_s);
        // Selects the whole list, which holds one signature key here.
        dialog->findChild<QTreeWidget *>(u"tlSignKeys"_s)->selectAll();
        dialog->findChild<QPushButton *>(u"btnOk"_s)->click();
    });
    QString ownKeys;
    // Blocks in the modal dialog until the handler set above clicks OK, so the handler has to be
    // set first.
    EXPECT_TRUE(manager.SelectOwnKeys({}, ownKeys, true, true));
    // The encryption key is in the directory too but is not offered as an own signature key.
    EXPECT_EQ(ownKeys, u"1234ABCDEF12"_s);

    const QString file = m_dir.writeFile(u"doc.xml"_s, "<doc/>");
    manager.SignFile(file, false);
    TSignCheckArray checks;
    manager.VerifyFile(file, checks, false);
    ASSERT_EQ(checks.size(), 1);
    // The name comes from the directory's index, converted from its DOS code page.
    EXPECT_EQ(checks[0].SignerName, u"Иванов"_s);
    EXPECT_EQ(checks[0].Status, 0);
    // 32 hash bytes make 64 hex digits.
    EXPECT_EQ(manager.HashFile(file).size(), 64);
    try {
        // The file is signed but was never encrypted, so the library refuses it.
        manager.DecryptFileTo(file, file + u".out"_s);
        ADD_FAILURE() << "decrypted a plain file";
    } catch (const Exception &e) {
        // Only the end is compared, as the manager puts its own words before the library's text.
        EXPECT_TRUE(e.Message().endsWith(u"Попытка расшифрования незашифрованного файла."_s))
            << e.Message().toStdString();
    }
}

// The manager links no widgets: without the crypto widgets its questions refuse with a message
// instead of answering.
TEST_F(VerbaKeys, WithoutItsWindowsTheManagerRefusesToAsk)
{
    FreeValidataLibrary();
    TCryptoManager manager;
    ASSERT_FALSE(manager.ValidataMode());
    // The setter hands back the previous dialogs. They are kept for the restore below, because the
    // setting is shared by the process.
    std::unique_ptr<ICryptoDialogs> dialogs = SetCryptoDialogs(nullptr);
    TPsePasswordPrompt prompt = SetPsePasswordPrompt(nullptr);
    // Runs however the test ends, so that later tests find the dialogs and the prompt in place
    // again.
    const auto restore = qScopeGuard([&] {
        SetCryptoDialogs(std::move(dialogs));
        SetPsePasswordPrompt(std::move(prompt));
    });
    const QString windows = u"Окна криптографической подсистемы не подключены"_s;
    QString keys;
    struct Case
    {
        const char *what;
        // The question is kept as a function, so that it is asked inside the loop's try and not
        // while the table is built.
        std::function<void()> ask;
        QString refusal;
    };
    const Case cases[] = {
        {"own keys", [&] { manager.SelectOwnKeys({}, keys, true, true); }, windows},
        {"depository keys", [&] { manager.SelectDepositoryKeys(keys); }, windows},
        {"store password", [] { AskPsePassword(u"local.pse"_s); },
         u"Окно ввода пароля не подключено"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        try {
            // Coming back without an exception would mean an answer nobody gave, so that is the
            // failure.
            c.ask();
            ADD_FAILURE() << "answered without a window";
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), c.refusal);
        }
    }
    // The refused questions left the caller's string untouched.
    EXPECT_TRUE(keys.isEmpty());
}

TEST_F(VerbaKeys, KeyCardShowsTheRecordByLines)
{
    LoadKeys();
    WriteDirectory("1234ABCDEF12=" + kIvanovDos + "\n1234ABCDEF=" + kIvanovDos + "\n", 240);
    // Byte i holds the value i, so each hex row of the card shows its own offset. The 240 bytes
    // make 15 rows of 16; row n starts at (n - 1) * 16, so row 09 starts at 128, which is 80 in
    // hex.
    QByteArray record(240, '\0');
    for (int i = 0; i < record.size(); ++i)
        record[i] = static_cast<char>(i);
    // The date fills bytes 134 to 143, the end of row 09. That is why only the start of this row,
    // 80 81, is compared below.
    record.replace(134, 10, "01.02.2024");
    // Replaces the key file written by WriteDirectory, so it has to come after that call.
    m_dir.writeFile(u"open/1234ABCDEF12.key"_s, record);
    ASSERT_EQ(Initialize(), 0);

    // A key the directory does not have opens no card; the user gets a message with the library's
    // text.
    ShowOpenKeyCard(u"9999ABCDEF12"_s);
    EXPECT_EQ(m_messages->Shown().value(0),
              u"Не удалось получить информацию о ключе\rУказанный открытый ключ отсутствует в "
              "справочнике."_s);

    QByteArray extracted;
    ASSERT_EQ(VerbaExtractKey(VerbaOpenKeyDir(), u"1234ABCDEF12"_s, &extracted), 0);
    TfrmOpenKeyCard card(u"1234ABCDEF12"_s, extracted, u"Иванов"_s);
    EXPECT_EQ(card.windowTitle(), u"Регистрационная карточка открытого ключа ЭЦП"_s);
    // Looks for a one-line edit first and then for a memo. A name that is neither would lead to a
    // null pointer, so pass only names the card has.
    const auto text = [&card](const char *name) {
        if (const auto *edit = card.findChild<QLineEdit *>(QString::fromLatin1(name)))
            return edit->text();
        return card.findChild<QPlainTextEdit *>(QString::fromLatin1(name))->toPlainText();
    };
    EXPECT_EQ(text("edtKeyNum"), u"1234"_s);
    EXPECT_EQ(text("edtSeria"), u"ABCDEF"_s);
    EXPECT_EQ(text("edtSignNo"), u"12"_s);
    EXPECT_EQ(text("edtContragent"), u"Иванов"_s);
    EXPECT_EQ(text("edtCreateDate"), u"01.02.2024"_s);
    const QStringList attributes = text("memAttributes").split(u'\n');
    // Rows are numbered from one and split into two halves of eight bytes.
    EXPECT_EQ(attributes.value(0), u"01: 00 01 02 03 04 05 06 07 - 08 09 0A 0B 0C 0D 0E 0F"_s);
    EXPECT_TRUE(attributes.value(8).startsWith(u"09: 80 81"_s));
    // The key memo goes on where the attributes stop: rows 01 to 09 cover bytes 0 to 143, and row
    // 10 starts at 144, which is 90 in hex.
    EXPECT_TRUE(text("memOpenKey").startsWith(u"10: 90 91"_s));
    EXPECT_TRUE(text("memOpenKey").contains(u"13: C0 C1"_s));
    // The hash memo's second line is row 15, bytes 224 to 239, the last of the record.
    EXPECT_EQ(text("memHash").split(u'\n').value(1),
              u"15: E0 E1 E2 E3 E4 E5 E6 E7 - E8 E9 EA EB EC ED EE EF"_s);

    // The identifier alone decides the kind of card: the same record with a 10-character key gives
    // the encryption title and no signature number.
    TfrmOpenKeyCard cryptCard(u"1234ABCDEF"_s, extracted, u"Иванов"_s);
    EXPECT_EQ(cryptCard.windowTitle(), u"Регистрационная карточка открытого ключа шифрования"_s);
    // isHidden is asked because this card is never shown; isVisible would be false for each of its
    // fields.
    EXPECT_TRUE(cryptCard.findChild<QLineEdit *>(u"edtSignNo"_s)->isHidden());

    test::TShotFolder shots;
    card.show();
    QCoreApplication::processEvents(); // the memos lay their text out
    EXPECT_TRUE(test::TShotFolder::HasContent(shots.Save(card, u"open_key_card"_s)));
}

TEST_F(VerbaKeys, KeyListAddsDeletesAndSignsTheDirectoryAgain)
{
    LoadKeys();
    WriteDirectory("1234ABCDEF12=" + kIvanovDos + "\n1234ABCDEF=" + kIvanovDos + "\n", 240);
    ASSERT_EQ(Initialize(), 0);
    // Counts the lines of the signing log. The number is compared with an earlier one, since
    // initialisation may have added lines of its own.
    const auto signings = [this] { return m_dir.readFile(u"open/signs.log"_s).count('\n'); };

    TfrmOpenKeyList form;
    form.show();
    auto *signKeys = form.findChild<QTreeWidget *>(u"tlSignKeys"_s);
    ASSERT_EQ(signKeys->topLevelItemCount(), 1);
    EXPECT_EQ(signKeys->topLevelItem(0)->text(0), u"1234 - ABCDEF - 12"_s);
    EXPECT_EQ(signKeys->topLevelItem(0)->text(1), u"Иванов"_s);
    EXPECT_EQ(form.findChild<QTreeWidget *>(u"tlCryptoKeys"_s)->topLevelItemCount(), 1);

    const qsizetype before = signings();
    // One byte short of a record: the file is refused by name, the list stays as it was and the
    // directory is not signed.
    const QString shortFile = m_dir.writeFile(u"short.lfx"_s, QByteArray(239, 'x'));
    form.AddKeyFiles({shortFile});
    EXPECT_EQ(m_messages->Shown().value(0),
              u"Размер файла должен быть 240 байт\r(\"%1\")"_s.arg(shortFile));
    EXPECT_EQ(signKeys->topLevelItemCount(), 1);
    EXPECT_EQ(signings(), before);

    QByteArray record(240, 'k');
    // The record begins with its key's identifier and a closing zero byte. The length of 13 keeps
    // that zero in, and the identifier is taken from here, as the file name has only "5678".
    record.replace(0, 13, QByteArray("5678ABCDEF12\0", 13));
    form.AddKeyFiles({m_dir.writeFile(u"5678.lfx"_s, record)});
    EXPECT_EQ(signKeys->topLevelItemCount(), 2);
    EXPECT_EQ(signings(), before + 1);
    // Still the one message from the short file: a successful addition is silent.
    EXPECT_EQ(m_messages->Shown().size(), 1);

    test::TShotFolder shots;
    EXPECT_TRUE(test::TShotFolder::HasContent(shots.Save(form, u"open_key_list"_s)));

    // The question has one wording for a single key and another for several, which are listed with
    // commas.
    EXPECT_EQ(TfrmOpenKeyList::DeleteQuestion({u"1234ABCDEF12"_s}),
              u"Ключ \"1234ABCDEF12\" будет удален из справочника.\rПродолжать?"_s);
    EXPECT_EQ(TfrmOpenKeyList::DeleteQuestion({u"1234ABCDEF12"_s, u"5678ABCDEF12"_s}),
              u"Ключи \"1234ABCDEF12, 5678ABCDEF12\" будут удалены из справочника.\rПродолжать?"_s);
    // Saving writes the record; a key the directory cannot give writes nothing and warns.
    EXPECT_EQ(TfrmOpenKeyList::SaveFileName(u"5678ABCDEF12"_s), u"567812.lfx"_s);
    // The series is dropped from the name. A signature key keeps its last two characters, so
    // 5678ABCDEF12 gives 567812.lfx; an encryption key gives its number and .pub.
    EXPECT_EQ(TfrmOpenKeyList::SaveFileName(u"5678ABCDEF"_s), u"5678.pub"_s);
    // A file the user chose to replace (the save dialog asked) is replaced.
    m_dir.writeFile(u"567812.lfx"_s, "an older file");
    // The file on disk has to equal the record that was added, byte for byte.
    EXPECT_TRUE(form.SaveKey(u"5678ABCDEF12"_s, m_dir.filePath(u"567812.lfx"_s)));
    EXPECT_EQ(m_dir.readFile(u"567812.lfx"_s), record);
    EXPECT_FALSE(form.SaveKey(u"9999ABCDEF12"_s, m_dir.filePath(u"999912.lfx"_s)));
    // The key is fetched before the file is opened for writing, or an empty file would be left
    // behind.
    EXPECT_FALSE(QFile::exists(m_dir.filePath(u"999912.lfx"_s)));
    EXPECT_TRUE(m_messages->Shown().last().startsWith(u"Не удалось получить информацию о ключе"_s));

    signKeys->selectAll();
    // The answer must be queued before the click, because the question is asked inside it.
    m_messages->QueueAnswer(IDYES);
    form.btnDeleteClick();
    // The own signature key went with them: the directory cannot be signed again, and the user
    // is told so.
    ASSERT_GE(m_messages->Shown().size(), 2);
    // The last message is the failure, so the question is the one before it.
    EXPECT_EQ(m_messages->Shown().at(m_messages->Shown().size() - 2),
              TfrmOpenKeyList::DeleteQuestion({u"1234ABCDEF12"_s, u"5678ABCDEF12"_s}));
    EXPECT_EQ(m_messages->Shown().last(),
              u"Не удалось подписать справочник открытых ключей\rКод ошибки 117 - "_s +
                  VerbaErrorText(117));
    // The deletion stands although the signing after it failed.
    EXPECT_EQ(signKeys->topLevelItemCount(), 0);
    // One line came from the added key and one more from deleting two, so the log grows once for
    // each operation and not for each key.
    EXPECT_EQ(signings(), before + 2);
    // In this index "12=" ends the signature keys' identifiers only, so the check does not touch
    // the encryption key's line.
    EXPECT_FALSE(m_dir.readFile(u"open/keys.idx"_s).contains("12="));
}

// The pickers preselect by key number from LastCryptoKeys and answer identifiers joined by ";".
TEST_F(VerbaKeys, KeyPickersPreselectByNumberAndJoinTheChoice)
{
    // Creates the settings store and frees it when the test ends, also after a failed ASSERT.
    // Copying is disabled so that the store is freed only once.
    struct TSettings
    {
        TSettings() { CreateSettingsStore(); }
        ~TSettings() { FreeSettingsStore(); }
        Q_DISABLE_COPY_MOVE(TSettings)
    } settingsScope;
    TTARNParamStore &settings = *SettingsStore();
    LoadKeys();
    // Number 1234 has two series among the signature keys, which shows that preselection goes by
    // number. The added keys have no key files, and initialisation still passes.
    WriteDirectory("1234ABCDEF12=A\n1234QQQQQQ12=B\n5678ABCDEF12=C\n9999ABCDEF12=D\n"
                   "1234ABCDEF=A\n5678ABCDEF=C\n9999ABCDEF=D\n",
                   240);
    ASSERT_EQ(Initialize(), 0);
    // Returns the first column of the selected rows, sorted, because the order of a selection is
    // not fixed.
    const auto selected = [](QDialog *dialog, const QString &list) {
        QStringList ids;
        for (const QTreeWidgetItem *row : dialog->findChild<QTreeWidget *>(list)->selectedItems())
            ids << row->text(0);
        ids.sort();
        return ids;
    };

    settings.SetStr(u"LastCryptoKeys"_s, u"9999ABCDEF"_s);
    test::WhenModalShown([&](QDialog *dialog) {
        EXPECT_EQ(dialog->windowTitle(), u"Выберите ключи получателей"_s);
        // The first tab holds the signature keys and the second the encryption keys; a picker
        // shows only the kind it asks for.
        EXPECT_FALSE(dialog->findChild<QTabWidget *>(u"pcVerbaKeys"_s)->isTabVisible(0));
        EXPECT_FALSE(dialog->findChild<QPushButton *>(u"btnAdd"_s)->isVisible());
        EXPECT_EQ(selected(dialog, u"tlCryptoKeys"_s), QStringList({u"9999 — ABCDEF"_s}));
        auto *list = dialog->findChild<QTreeWidget *>(u"tlCryptoKeys"_s);
        // Added to the preselected 9999 without clearing it, so the answer holds both keys.
        list->findItems(u"1234 — ABCDEF"_s, Qt::MatchExactly).front()->setSelected(true);
        test::TShotFolder shots;
        EXPECT_TRUE(test::TShotFolder::HasContent(shots.Save(*dialog, u"open_key_list_pick"_s)));
        dialog->findChild<QPushButton *>(u"btnOk"_s)->click();
    });
    // Filled beforehand to show that the choice replaces what the caller had.
    QString keys = u"old"_s;
    ASSERT_TRUE(SelectRecipientKeys(keys));
    EXPECT_EQ(keys, u"1234ABCDEF;9999ABCDEF"_s);
    // OK also stores the choice, which the next recipients' picker will start from.
    EXPECT_EQ(settings.GetStr(u"LastCryptoKeys"_s), keys);

    // The caller's keys are preselected whatever their series; Cancel answers nothing and the
    // setting keeps the recipients' choice.
    test::WhenModalShown([&](QDialog *dialog) {
        EXPECT_EQ(dialog->windowTitle(), u"Подписи"_s);
        EXPECT_FALSE(dialog->findChild<QTabWidget *>(u"pcVerbaKeys"_s)->isTabVisible(1));
        // From "1234ABCDEF12;5678ZZZZZZ12" number 1234 selects both of its series, and 5678 is
        // found although no key has the series ZZZZZZ. Number 9999 stays unselected although the
        // setting names it.
        EXPECT_EQ(selected(dialog, u"tlSignKeys"_s),
                  QStringList({u"1234 - ABCDEF - 12"_s, u"1234 - QQQQQQ - 12"_s,
                               u"5678 - ABCDEF - 12"_s}));
        dialog->findChild<QPushButton *>(u"btnCancel"_s)->click();
    });
    // Works both ways: it brings in the keys to preselect and is emptied by Cancel.
    keys = u"1234ABCDEF12;5678ZZZZZZ12"_s;
    EXPECT_FALSE(SelectSignatureKeys(u"Подписи"_s, keys));
    EXPECT_TRUE(keys.isEmpty());
    EXPECT_EQ(settings.GetStr(u"LastCryptoKeys"_s), u"1234ABCDEF;9999ABCDEF"_s);

    // OK with nothing selected is a choice of no keys.
    test::WhenModalShown([&](QDialog *dialog) {
        EXPECT_EQ(dialog->windowTitle(), u"Укажите ключи подписи ЖВТ"_s);
        // The keys were emptied by the Cancel above. The setting still names 1234 and 9999, but it
        // does not serve this picker.
        EXPECT_TRUE(selected(dialog, u"tlSignKeys"_s).isEmpty());
        dialog->findChild<QPushButton *>(u"btnOk"_s)->click();
    });
    // True with an empty string, where Cancel gave false with an empty string: only the returned
    // value tells the two apart.
    EXPECT_TRUE(SelectDepositorySignatureKeys(keys));
    EXPECT_TRUE(keys.isEmpty());
    // Signature pickers leave the setting alone even after OK.
    EXPECT_EQ(settings.GetStr(u"LastCryptoKeys"_s), u"1234ABCDEF;9999ABCDEF"_s);
}

} // namespace tarn
