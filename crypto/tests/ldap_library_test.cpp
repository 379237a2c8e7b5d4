/*
 * Checks the LDAP helpers from the outside in: cutting a directory address into scheme, host and
 * base, loading the client library, and turning result codes into ELDAP. The last test joins these
 * steps on a real connection, where the bind's code goes through CheckLdapResult.
 */
#include <crypto/ldap_library.h>

#include <gtest/gtest.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TEST(LdapLibrary, SplitsDirectoryAddresses)
{
    struct Case
    {
        QString url, scheme, host, base;
    };
    const Case cases[] = {
        {u"ldap://ldap.example.ru/o=Depository,c=RU"_s, u"ldap"_s, u"ldap.example.ru"_s,
         u"o=Depository,c=RU"_s},
        {u"ldap://ldap.example.ru"_s, u"ldap"_s, u"ldap.example.ru"_s, {}},
        {u"host/base/more"_s, {}, u"host"_s, u"base/more"_s},
        {u"ldap://host/"_s, u"ldap"_s, u"host"_s, {}},
        {{}, {}, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        // Filled beforehand to show that a part missing from the address is cleared, not left as
        // it was.
        QString scheme = u"old"_s, host = u"old"_s, base = u"old"_s;
        SplitLdapURL(c.url, &scheme, &host, &base);
        EXPECT_EQ(scheme, c.scheme);
        EXPECT_EQ(host, c.host);
        EXPECT_EQ(base, c.base);
    }
    // A caller may pass null for the parts it does not want.
    QString host;
    SplitLdapURL(u"ldap://h/b"_s, nullptr, &host, nullptr);
    EXPECT_EQ(host, u"h"_s);
}

TEST(LdapLibrary, LoadsOpenLdapByAbsolutePathAndChecksResults)
{
    EXPECT_TRUE(LdapLibraryPath().startsWith(u'/'));
    ASSERT_NO_THROW(LoadLDAPDLL());
    EXPECT_NO_THROW(CheckLdapResult(0));
    try {
        // Code 49 must arrive as the library's own text.
        CheckLdapResult(49);
        ADD_FAILURE() << "nothing raised";
    } catch (const ELDAP &e) {
        EXPECT_EQ(e.Message(), u"Invalid credentials"_s);
        EXPECT_EQ(e.ClassName(), u"ELDAP"_s);
    }
}

// Nothing listens on port 1: the open succeeds (it connects lazily), the bind fails with the
// library's own text.
TEST(LdapLibrary, ReportsAnUnreachableServerThroughTheBind)
{
    ldap *connection = ldap_init("127.0.0.1", 1);
    ASSERT_NE(connection, nullptr);
    const int version = 3;
    EXPECT_EQ(ldap_set_option(connection, 0x0011, &version), 0);
    const int rc = ldap_simple_bind_s(connection, nullptr, nullptr);
    EXPECT_NE(rc, 0);
    EXPECT_THROW(CheckLdapResult(rc), ELDAP);
    // Unbinding releases the connection, which is needed after a failed bind too.
    ldap_unbind_s(connection);
}

} // namespace tarn
