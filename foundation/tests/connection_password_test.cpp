/*
 * Tests two ways of keeping passwords. The first is a reversible scramble whose key comes from the
 * settings, used where the plain text is needed again. The second is a salted one-way hash that
 * can only be verified against a candidate password. The scramble tests that change settings
 * create and free the global store themselves.
 */
#include <foundation/connection/password.h>

#include <foundation/settings/param_store.h>

#include <tests/support/temp_program_dir.h>
#include <tests/support/test_databases.h>

#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

TEST(PasswordScramble, RoundTripsAnyTextAtTwiceTheLength)
{
    const QString cases[] = {
        u""_s,
        u"a"_s,
        u"secret"_s,
        u"Пароль-2024"_s,
        u"seven77"_s,
        u"with blanks and ;=\"' signs"_s,
        u"ёЁ№ and a long password of many characters"_s,
    };
    for (const QString &plain : cases) {
        SCOPED_TRACE(plain.toStdString());
        const QString scrambled = EncodePassword(plain);
        EXPECT_EQ(scrambled.size(), plain.size() * 2);
        EXPECT_EQ(DecodePassword(scrambled), plain);
        // Every string contains the empty one, so the check would fail for the empty case.
        if (!plain.isEmpty()) {
            EXPECT_FALSE(scrambled.contains(plain));
        }
    }
}

// The key repeats after its sixth character: the same plain character at positions 1 and 7
// scrambles alike, and differently at position 2 (the key's characters all differ).
TEST(PasswordScramble, SeventhCharacterTakesTheFirstKeyCharacterAgain)
{
    const QString scrambled = EncodePassword(u"xxxxxxx"_s);
    // Each plain character yields two scrambled ones, so the seventh character starts at index 6 *
    // 2 = 12.
    EXPECT_EQ(scrambled.mid(12, 2), scrambled.mid(0, 2));
    EXPECT_NE(scrambled.mid(2, 2), scrambled.mid(0, 2));
}

TEST(PasswordScramble, FollowsTheSettingsKeyAndSurvivesTheSettingsFile)
{
    const test::TempProgramDir dir;
    CreateSettingsStore();
    const QString byDefault = EncodePassword(u"mail password"_s);
    // With no key in the settings the default one applies, which is what byDefault was made with.
    EXPECT_EQ(PasswordKey(), DefaultPasswordKey());

    SettingsStore()->SetStr(u"PasswordKey"_s, u"zQ1234"_s);
    const QString byOtherKey = EncodePassword(u"mail password"_s);
    EXPECT_NE(byOtherKey, byDefault);
    EXPECT_EQ(DecodePassword(byOtherKey), u"mail password"_s);

    // Scrambled bytes above 0x7F go through the Windows-1251 settings file and back intact.
    SettingsStore()->SetStr(u"MAILER_POP3PASSWORD"_s, EncodePassword(u"Ящик №5"_s));
    // Freeing and recreating the store forces a reload from the file. The changed PasswordKey has
    // to come back as well, or the text would be decoded with a different key.
    FreeSettingsStore();
    CreateSettingsStore();
    EXPECT_EQ(DecodePassword(SettingsStore()->GetStr(u"MAILER_POP3PASSWORD"_s)), u"Ящик №5"_s);
    FreeSettingsStore();
}

TEST(PasswordScramble, IgnoresAnUnpairedLastCharacter)
{
    // Two characters scramble to four. Adding one leaves two pairs and a leftover, giving "ab";
    // cutting to three leaves one pair and a leftover, giving "a".
    const QString scrambled = EncodePassword(u"ab"_s);
    EXPECT_EQ(DecodePassword(scrambled + u'Q'), u"ab"_s);
    EXPECT_EQ(DecodePassword(scrambled.left(3)), u"a"_s);
}

TEST(UserPasswordHash, AcceptsOnlyThePasswordItWasMadeFrom)
{
    const QString hash = HashUserPassword(u"Correct horse"_s);
    // The stored text names its scheme and iteration count ahead of the other '$'-separated
    // fields.
    EXPECT_TRUE(hash.startsWith(u"pbkdf2-sha256$600000$"_s)) << hash.toStdString();
    EXPECT_FALSE(hash.contains(u"Correct horse"_s));
    EXPECT_TRUE(VerifyUserPassword(u"Correct horse"_s, hash));
    // Near misses: nothing at all, a different case, a trailing blank and a missing last letter.
    for (const QString &wrong :
         {u""_s, u"correct horse"_s, u"Correct horse "_s, u"Correct hors"_s}) {
        SCOPED_TRACE(wrong.toStdString());
        EXPECT_FALSE(VerifyUserPassword(wrong, hash));
    }
    // A fresh salt every time: equal passwords do not give equal hashes.
    EXPECT_NE(HashUserPassword(u"Correct horse"_s), hash);
}

TEST(UserPasswordHash, AnEmptyStoredValueIsNoPasswordAndAMalformedOneMatchesNothing)
{
    // An empty stored value accepts the empty password and no other.
    EXPECT_TRUE(VerifyUserPassword(u""_s, u""_s));
    EXPECT_FALSE(VerifyUserPassword(u"anything"_s, u""_s));

    const QString good = HashUserPassword(u""_s);
    const QStringList parts = good.split(u'$');
    // Each entry spoils one aspect of a good hash: the scheme name, an iteration count of zero or
    // far too large, an undecodable third field, a short last field, or a missing one. Since the
    // good hash belongs to the empty password tried below, a rejection can only come from the
    // damage.
    const QString malformed[] = {
        u"secret"_s, // a plain password left in the column
        u"pbkdf2-sha1$600000$"_s + parts[2] + u'$' + parts[3],
        u"pbkdf2-sha256$0$"_s + parts[2] + u'$' + parts[3],
        u"pbkdf2-sha256$2000000000$"_s + parts[2] + u'$' + parts[3],
        u"pbkdf2-sha256$600000$!!$"_s + parts[3],
        u"pbkdf2-sha256$600000$"_s + parts[2] + u"$AAAA"_s,
        u"pbkdf2-sha256$600000$"_s + parts[2],
    };
    for (const QString &stored : malformed) {
        SCOPED_TRACE(stored.toStdString());
        EXPECT_FALSE(VerifyUserPassword(u""_s, stored));
    }
    // The undamaged value still verifies, so the rejections above are not due to the password.
    EXPECT_TRUE(VerifyUserPassword(u""_s, good));
}

// The administrator of a new file database logs in with the empty password, and only with it.
TEST(UserPasswordHash, TheNewDatabasesAdministratorHasTheEmptyPassword)
{
    const test::TempSqliteDatabase database;
    QSqlQuery query(database.db());
    ASSERT_TRUE(query.exec(u"select user_code, user_status, user_password from s_users"_s));
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toString(), u"admin"_s);
    EXPECT_EQ(query.value(1).toString(), u"A"_s);
    EXPECT_TRUE(VerifyUserPassword(u""_s, query.value(2).toString()));
    EXPECT_FALSE(VerifyUserPassword(u"admin"_s, query.value(2).toString()));
    // The new database holds exactly one user, so the row checked above is the only login.
    EXPECT_FALSE(query.next());
}

} // namespace tarn
