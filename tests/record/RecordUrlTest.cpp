#include <gtest/gtest.h>

#include "RecordError.h"
#include "RecordUrl.h"

namespace {

using record::RecordUrl;

struct GoodUrl {
    const char* url;
    RecordUrl::Engine engine;
    const char* path;
    const char* user;
    const char* host;
    int port;
    const char* database;
};

class GoodRecordUrl : public testing::TestWithParam<GoodUrl> {};

TEST_P(GoodRecordUrl, IsReadIntoItsParts) {
    const GoodUrl& row = GetParam();
    const RecordUrl url = record::parseRecordUrl(row.url);
    EXPECT_EQ(url.engine, row.engine);
    EXPECT_EQ(url.path, row.path);
    EXPECT_EQ(url.user, row.user);
    EXPECT_EQ(url.host, row.host);
    EXPECT_EQ(url.port, row.port);
    EXPECT_EQ(url.database, row.database);
}

constexpr auto kSqlite = RecordUrl::Engine::kSqlite;
constexpr auto kPostgres = RecordUrl::Engine::kPostgres;

INSTANTIATE_TEST_SUITE_P(
    Addresses, GoodRecordUrl,
    testing::Values(
        GoodUrl{"sqlite:///var/lib/line.db", kSqlite, "/var/lib/line.db", "", "", 5432, ""},
        GoodUrl{"sqlite:///tmp/a b/line 2.db", kSqlite, "/tmp/a b/line 2.db", "", "", 5432, ""},
        GoodUrl{"postgresql://station@db.line:6543/units", kPostgres, "", "station", "db.line",
                6543, "units"},
        GoodUrl{"postgresql://10.0.0.5/units", kPostgres, "", "", "10.0.0.5", 5432, "units"},
        GoodUrl{"postgres://op@localhost/line", kPostgres, "", "op", "localhost", 5432, "line"}),
    [](const auto& info) { return "Url" + std::to_string(info.index); });

struct BadUrl {
    const char* url;
    const char* says;
};

class BadRecordUrl : public testing::TestWithParam<BadUrl> {};

TEST_P(BadRecordUrl, IsRefusedSayingWhatIsWrong) {
    try {
        record::parseRecordUrl(GetParam().url);
        FAIL() << "accepted " << GetParam().url;
    } catch (const record::RecordError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find(GetParam().says), std::string::npos) << message;
        EXPECT_NE(message.find("sqlite:///path/line.db"), std::string::npos) << message;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, BadRecordUrl,
    testing::Values(
        BadUrl{"", "unknown kind"}, BadUrl{"mysql://h/db", "unknown kind"},
        BadUrl{"line.db", "unknown kind"}, BadUrl{"sqlite://", "absolute path"},
        BadUrl{"sqlite://line.db", "absolute path"}, BadUrl{"sqlite:///var/lib/", "folder"},
        BadUrl{"sqlite:///line.db?mode=ro", "'?'"},
        BadUrl{"postgresql://host", "database name is missing"},
        BadUrl{"postgresql://host/", "database name"}, BadUrl{"postgresql:///db", "host"},
        BadUrl{"postgresql://u@host:0/db", "port"}, BadUrl{"postgresql://u@host:65536/db", "port"},
        BadUrl{"postgresql://u@host:54x/db", "port"},
        BadUrl{"postgresql://u:secret@host/db", "PGPASSWORD"},
        BadUrl{"postgresql://@host/db", "user name"}, BadUrl{"postgresql://u@ho st/db", "host"},
        BadUrl{"postgresql://u@host/db/x", "database name"}),
    [](const auto& info) { return "Url" + std::to_string(info.index); });

struct SecretUrl {
    const char* url;
    const char* shown;
};

class SecretInRecordUrl : public testing::TestWithParam<SecretUrl> {};

TEST_P(SecretInRecordUrl, IsNeverRepeated) {
    EXPECT_EQ(record::shownRecordUrl(GetParam().url), GetParam().shown);
    try {
        record::parseRecordUrl(GetParam().url);
        FAIL() << "accepted " << GetParam().url;
    } catch (const record::RecordError& error) {
        const std::string message = error.what();
        EXPECT_EQ(message.find("s3cr"), std::string::npos) << message;
        EXPECT_NE(message.find(GetParam().shown), std::string::npos) << message;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, SecretInRecordUrl,
    testing::Values(SecretUrl{"postgresql://u:s3cr@host/db", "postgresql://u:***@host/db"},
                    SecretUrl{"postgres://u:s3cr@host:5433/db", "postgres://u:***@host:5433/db"},
                    SecretUrl{"postgresql://u:s3cr/t@host/db", "postgresql://u:***@host/db"},
                    SecretUrl{"postgresql://u:s3cr@t@host/db", "postgresql://u:***@host/db"},
                    SecretUrl{"postgresql://u:@s3cr@host/db", "postgresql://u:***@host/db"},
                    SecretUrl{"postgresql://host/db?password=s3cr",
                              "postgresql://host/db?password=***"},
                    SecretUrl{"postgresql://host/db?sslmode=require&password=s3cr&user=u",
                              "postgresql://host/db?sslmode=require&password=***&user=u"}),
    [](const auto& info) { return "Url" + std::to_string(info.index); });

TEST(RecordUrlShown, KeepsAnAddressWithoutPassword) {
    for (const char* url : {"postgresql://u@host:5432/db", "postgresql://host:5432/db",
                            "sqlite:///srv/a:b@c.db", "postgresql://host/db?mypassword=x"})
        EXPECT_EQ(record::shownRecordUrl(url), url);
}

TEST(RecordUrlConnection, QuotesEveryValueSoNoneCanAddASetting) {
    RecordUrl url = record::parseRecordUrl("postgresql://op@db/line");
    url.database = "line' sslmode='disable";
    EXPECT_NE(url.connectionString().find("dbname='line\\' sslmode=\\'disable'"), std::string::npos)
        << url.connectionString();
}

}  // namespace
