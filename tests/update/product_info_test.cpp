// The product information check against a real HTTPS server, and the date it reads.
#include <gtest/gtest.h>

#include "tests/update/updater_fixture.h"
#include "update/updater.h"

namespace velmora {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

class ProductInfoTest : public ::testing::Test, protected testing::ServedUpdater {
protected:
    void SetUp() override { updater.key = "product+key/&="; }
    void reply(const std::string& body) { server.set_reply("/api/info", 200, body); }

};

TEST_F(ProductInfoTest, OfferedUpdateIsReturnedAndTheFormIsSentInOrder) {
    reply(R"({"status": "OK", "info": {"update": true, "version": "1.1.0", "last_updated": "2024-07-31",
              "update_url": "https://example.invalid/a.zip"}})");
    const auto offered = updater.check_for_update();
    ASSERT_TRUE(offered);
    EXPECT_EQ(offered->version, "1.1.0");
    EXPECT_EQ(offered->last_updated, year_month_day{2024y / July / 31});
    EXPECT_EQ(offered->url, "https://example.invalid/a.zip");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["method"], "POST");
    EXPECT_EQ(requests[0]["body"], "action=productinfo&product_key=product%2Bkey%2F%26%3D&version=1.0.3");
}

TEST_F(ProductInfoTest, RepliesThatOfferNothing) {
    for (const char* body : {
             R"({"status": "ERR_NOT_AUTHORIZED", "info": {"update": true}})",
             R"({"status": "ok", "info": {"update": true}})",
             R"({"status": "OK", "info": {"update": false}})",  // the other keys are not read
             R"({"status": "OK", "info": {"update": 0}})",
             R"({"status": "OK", "info": {"update": "true"}})",
         }) {
        SCOPED_TRACE(body);
        reply(body);
        EXPECT_FALSE(updater.check_for_update());
    }
    reply(R"({"status": "OK", "info": {"update": 1, "version": 2, "last_updated": "2024W011", "update_url": null}})");
    const auto offered = updater.check_for_update();
    ASSERT_TRUE(offered);
    EXPECT_EQ(offered->version, 2);
    EXPECT_EQ(offered->last_updated, year_month_day{2024y / January / 1});
}

TEST_F(ProductInfoTest, EveryFailurePassesToTheCaller) {
    for (const std::string& body : {
             std::string("<html>"),
             std::string(R"({"status": "OK"})"),
             std::string(R"({"status": "OK", "info": {"update": true, "version": "1"}})"),
             std::string(R"({"status": "OK", "info": {"update": true, "version": "1", "last_updated": )"
                         R"("2024-07-31T10:00:00", "update_url": "u"}})"),
         }) {
        SCOPED_TRACE(body);
        reply(body);
        EXPECT_ANY_THROW(updater.check_for_update());
    }
}

TEST_F(ProductInfoTest, WithoutAProductKeyNothingIsSent) {
    updater.key.reset();
    EXPECT_THROW(updater.check_for_update(), Error);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(ProductInfoTest, StalledServerIsATimeout) {
    // The address is base_url + "info": "/stall-headers/info" never answers.
    Updater stalling{"1.0.3", server.url("/stall-headers/"), *http, environment, sim};
    stalling.key = "k";
    EXPECT_THROW(stalling.check_for_update(2s, 1s), http::TimeoutError);
}

TEST(IsoDate, CalendarAndWeekFormsAreReadAndTimesRefused) {
    const std::pair<std::string, year_month_day> good[] = {
        {"2024-07-31", 2024y / July / 31},   {"20240731", 2024y / July / 31},  {"2024-02-29", 2024y / February / 29},
        {"2024-W01", 2024y / January / 1},   {"2024W01", 2024y / January / 1}, {"2024-W01-7", 2024y / January / 7},
        {"2020-W53-5", 2021y / January / 1}, {"2021-W01-1", 2021y / January / 4},
    };
    for (const auto& [text, date] : good) EXPECT_EQ(parse_iso_date(text), date) << text;
    for (const char* bad : {"2024-07-31T10:00:00", "2024-07-31 10:00", "2023-02-29", "2024-13-01", "2024-7-31",
                                  "2024-0731", "202407-31", "2024-07", "0000-01-01", "2021-W53", "2024-W00",
                                  "2024-W01-8", "2024-W011", "2024W01-1", "", "abcd-ef-gh", "2024-07-3x"})
        EXPECT_THROW(parse_iso_date(bad), Error) << bad;
}

}  // namespace
}  // namespace velmora
