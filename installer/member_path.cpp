#include "installer/member_path.h"

#include <array>
#include <cctype>

#include "installer/arguments.h"

namespace ostrel {
namespace {

std::string upper_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::vector<std::string> split_steps(std::string_view text) {
    std::vector<std::string> steps;
    std::size_t at = 0;
    while (at <= text.size()) {
        const auto slash = text.find('/', at);
        const auto step =
            text.substr(at, slash == std::string_view::npos ? std::string_view::npos : slash - at);
        if (!step.empty() && step != "." && step != "..") steps.emplace_back(step);
        if (slash == std::string_view::npos) break;
        at = slash + 1;
    }
    return steps;
}

}  // namespace

bool is_reserved_device_name(std::string_view step) {
    // The device name is what comes before the first full stop, blanks after it not counting.
    std::string base(step.substr(0, step.find('.')));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    base = upper_ascii(base);
    static const std::array<const char*, 6> plain = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const char* device : plain)
        if (base == device) return true;
    if (base.size() < 4 || (base.compare(0, 3, "COM") != 0 && base.compare(0, 3, "LPT") != 0)) return false;
    const std::string number = base.substr(3);
    // COM0 to COM9 and LPT0 to LPT9, and the superscript digits one to three Windows takes as well.
    return (number.size() == 1 && number[0] >= '0' && number[0] <= '9') || number == "\xC2\xB9" ||
           number == "\xC2\xB2" || number == "\xC2\xB3";
}

MemberPath member_path(std::string_view name) {
    std::string text(name);
    for (char& c : text)
        if (c == '\\') c = '/';
    MemberPath path;
    path.folder = !text.empty() && text.back() == '/';

    std::string_view rest = text;
    if (rest.size() > 2 && rest[0] == '/' && rest[1] == '/' && rest[2] != '/') {
        // "//server/share/...": the server and the share are the drive.
        std::size_t at = 2;
        for (int part = 0; part < 2 && at < rest.size(); ++part) {
            const auto slash = rest.find('/', at);
            at = slash == std::string_view::npos ? rest.size() : slash + 1;
        }
        rest.remove_prefix(at);
    } else if (rest.size() >= 2 && std::isalpha(static_cast<unsigned char>(rest[0])) && rest[1] == ':') {
        rest.remove_prefix(2);
    }
    path.steps = split_steps(rest);

    if (path.steps.empty())
        throw MemberRefused("refused member " + in_quotes(name) +
                            ": nothing is left of its name once drive, leading separators and parent-folder "
                            "steps are dropped");
    for (const auto& step : path.steps) {
        if (step.find(':') != std::string::npos)
            throw MemberRefused("refused member " + in_quotes(name) + ": " + in_quotes(step) +
                                " holds a colon, which names an alternate data stream");
        if (is_reserved_device_name(step))
            throw MemberRefused("refused member " + in_quotes(name) + ": " + in_quotes(step) +
                                " is a reserved device name");
    }
    return path;
}

}  // namespace ostrel
