#include "common/error.h"
#include "core/version.h"
#include "update/updater.h"

namespace velmora {
namespace {

bool digits(const std::string& text, std::size_t at, std::size_t count) {
    if (at + count > text.size()) return false;
    for (std::size_t i = at; i < at + count; ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

int number(const std::string& text, std::size_t at, std::size_t count) { return std::stoi(text.substr(at, count)); }

}  // namespace

std::chrono::year_month_day parse_iso_date(const std::string& text) {
    const auto refuse = [&]() -> std::chrono::year_month_day {
        throw Error("invalid ISO date text \"" + text + "\"");
    };
    if (text.size() != 7 && text.size() != 8 && text.size() != 10) return refuse();
    if (!digits(text, 0, 4)) return refuse();
    const int year = number(text, 0, 4);
    if (year < 1) return refuse();
    const bool dashes = text[4] == '-';
    std::size_t at = dashes ? 5 : 4;
    if (at < text.size() && text[at] == 'W') {
        ++at;
        if (!digits(text, at, 2)) return refuse();
        const int week = number(text, at, 2);
        at += 2;
        int day_of_week = 1;
        if (at < text.size()) {
            if ((text[at] == '-') != dashes) return refuse();
            if (dashes) ++at;
            if (!digits(text, at, 1) || at + 1 != text.size()) return refuse();
            day_of_week = number(text, at, 1);
        }
        if (week < 1 || week > 53 || day_of_week < 1 || day_of_week > 7) return refuse();
        using namespace std::chrono;
        // Week 53 exists only in years that begin or end on a Thursday.
        const sys_days january_1{std::chrono::year{year} / January / 1};
        const sys_days december_31{std::chrono::year{year} / December / 31};
        if (week == 53 && weekday{january_1} != Thursday && weekday{december_31} != Thursday) return refuse();
        // Week 1 is the week that holds 4 January; weeks begin on Monday.
        const sys_days january_4{std::chrono::year{year} / January / 4};
        const sys_days week_1_monday = january_4 - days{weekday{january_4}.iso_encoding() - 1};
        return year_month_day{week_1_monday + days{(week - 1) * 7 + (day_of_week - 1)}};
    }
    if (!digits(text, at, 2)) return refuse();
    const int month = number(text, at, 2);
    at += 2;
    if (at >= text.size() || (text[at] == '-') != dashes) return refuse();
    if (dashes) ++at;
    if (!digits(text, at, 2) || at + 2 != text.size()) return refuse();
    const int day = number(text, at, 2);
    const std::chrono::year_month_day date{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                                           std::chrono::day{static_cast<unsigned>(day)}};
    if (!date.ok()) return refuse();
    return date;
}

std::optional<ProductUpdate> Updater::check_for_update(std::chrono::milliseconds connect_timeout,
                                                       std::chrono::milliseconds read_timeout) {
    if (!key) throw Error("the product information check has no product key to send");
    const http::Form form{{"action", "productinfo"}, {"product_key", *key}, {"version", version}};
    const http::Reply reply = http_.post_form(base_url + "info", form, {connect_timeout, read_timeout});
    const nlohmann::json body = nlohmann::json::parse(reply.body);
    if (body.at("status") != std::string(ResponseStatus::OK)) return std::nullopt;
    const nlohmann::json& info = body.at("info");
    const nlohmann::json& update = info.at("update");
    const bool offered = (update.is_boolean() && update.get<bool>()) || (update.is_number() && update == 1);
    if (!offered) return std::nullopt;
    ProductUpdate result;
    result.version = info.at("version");
    const nlohmann::json& last_updated = info.at("last_updated");
    if (!last_updated.is_string()) throw Error("the product information's \"last_updated\" is not a text");
    result.last_updated = parse_iso_date(last_updated.get<std::string>());
    result.url = info.at("update_url");
    return result;
}

}  // namespace velmora
