#include <exchange/mail/transport_type.h>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// The setting ExchangeMethod is matched without regard to case; anything else names no kind.
TEST(TransportType, NamesAreFoundIgnoringCase)
{
    EXPECT_EQ(TransportTypeByName(u"mapi"_s), TTransportType::MAPI);
    EXPECT_EQ(TransportTypeByName(u"POP3SMTP"_s), TTransportType::Pop3Smtp);
    EXPECT_EQ(TransportTypeByName(u"commfolders"_s), TTransportType::CommFolders);
    EXPECT_EQ(TransportTypeByName(u"Web"_s), TTransportType::Web);
    EXPECT_EQ(TransportTypeByName(u"ftp"_s), std::nullopt);
    EXPECT_EQ(TransportCaption(TTransportType::Web), u"через веб-канал"_s);
}

} // namespace tarn
