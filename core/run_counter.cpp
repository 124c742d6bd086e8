#include "core/run_counter.h"

#include <exception>

#include "common/exit_request.h"
#include "core/utf8.h"

namespace velmora {
namespace {

constexpr const char* counter_name = "run_counter";

// The ASCII blanks int() strips. Its Unicode blanks and non-ASCII digits are refused here: the
// counter is only ever written as ASCII digits.
bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Magnitude (no leading zeros, not "0") minus one.
std::string decrement(std::string digits) {
    std::size_t at = digits.size();
    while (digits[--at] == '0') digits[at] = '9';
    --digits[at];
    if (digits.size() > 1 && digits[0] == '0') digits.erase(0, 1);
    return digits;
}

void tell_database_damaged(platform::Dialogs& dialogs) {
    dialogs.message_box(
        "Your database file seems to be corrupted. Re-downloading the program may fix this problem",
        "Database Error", platform::mb::ok | platform::mb::icon_error | platform::mb::system_modal);
}

void show_reminder(platform::Dialogs& dialogs) {
    dialogs.message_box(
        "If you'd like, You can support the software developement by making a donation.\n"
        "For more details, please refer to the section related to donations in the read me file",
        "Donation", platform::mb::ok | platform::mb::icon_asterisk | platform::mb::system_modal);
}

std::string decrypt_count(const AssetDatabase& db, const std::string& token) {
    const auto bytes = db.cipher().decrypt(token);
    const std::string text(bytes.begin(), bytes.end());
    if (!is_valid_utf8(text)) throw Error("the run counter is not UTF-8 text");
    auto value = parse_decimal(text);
    if (!value) throw Error("the run counter is not a number");
    return *value;
}

}  // namespace

std::optional<std::string> parse_decimal(std::string_view text) {
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    std::string digits;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (is_digit(text[i])) {
            digits += text[i];
        } else if (text[i] != '_' || i == 0 || i + 1 == text.size() || !is_digit(text[i - 1]) ||
                   !is_digit(text[i + 1])) {
            return std::nullopt;
        }
    }
    if (digits.empty()) return std::nullopt;
    const std::size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos) return "0";
    digits.erase(0, first);
    return negative ? "-" + digits : digits;
}

// The counter is handled as decimal text, so any stored value, however long, has an exact
// successor and no value overflows: without a sign, two or more digits are 10 or more.
bool reminder_due(const std::string& value) { return value.front() != '-' && value.size() >= 2; }

std::string next_run_count(const std::string& value) {
    if (reminder_due(value)) return "1";
    if (value.front() != '-') return std::to_string(value[0] - '0' + 1);
    const std::string magnitude = decrement(value.substr(1));
    return magnitude == "0" ? magnitude : "-" + magnitude;
}

void advance_run_counter(AssetDatabase& db, platform::Dialogs& dialogs) {
    try {
        const auto row = db.find_private(counter_name);
        if (!row) {
            db.insert_private(counter_name, db.cipher().encrypt(std::string_view("1")));
            return;
        }
        const std::string count = decrypt_count(db, row->data);
        if (reminder_due(count)) show_reminder(dialogs);
        db.update_private(row->id, db.cipher().encrypt(std::string_view(next_run_count(count))));
    } catch (const std::exception&) {
        tell_database_damaged(dialogs);
        request_exit(1);
    }
}

}  // namespace velmora
