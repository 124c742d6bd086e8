#include "common/error.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace velmora {
namespace {

std::string type_name(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return status == 0 && demangled ? demangled.get() : type.name();
}

}  // namespace

std::string error_text(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

std::string error_trace(const std::exception_ptr& error) {
    std::string trace = "Traceback (most recent call last):\n";
    try {
        std::rethrow_exception(error);
    } catch (const Error& e) {
        trace += "  File \"" + std::string(e.where().file_name()) + "\", line " +
                 std::to_string(e.where().line()) + ", in " + e.where().function_name() + "\n";
        trace += type_name(typeid(e)) + ": " + e.what();
    } catch (const std::exception& e) {
        trace += type_name(typeid(e)) + ": " + e.what();
    } catch (...) {
        trace += "unknown error";
    }
    return trace;
}

}  // namespace velmora
