#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/asset_database.h"
#include "platform/dialogs.h"

namespace velmora {

// Counts this start in the asset database's "run_counter" row and shows the donation reminder on
// every tenth start after the first ten. A damaged row or database tells the user and requests
// exit status 1.
void advance_run_counter(AssetDatabase& db, platform::Dialogs& dialogs);

// A decimal integer read as Python's int() reads text: surrounding ASCII white space, an
// optional sign, ASCII digits with single underscores between them, nothing else. The value is
// given back in canonical form ("-12", "0", "7"), of any length. Nothing for anything else.
std::optional<std::string> parse_decimal(std::string_view text);

// For a counter in canonical decimal text: whether it is 10 or more, when the reminder is due,
// and the counter stored next ("1" when due, else value + 1).
bool reminder_due(const std::string& value);
std::string next_run_count(const std::string& value);

}  // namespace velmora
