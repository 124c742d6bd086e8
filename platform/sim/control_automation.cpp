#include "platform/sim/control_automation.h"

#include <sstream>

#include "platform/sim/control.h"
#include "platform/sim/sim_desktop.h"

namespace platform::sim {
namespace {

std::string rest_of(std::istream& in) {
    std::string text;
    std::getline(in >> std::ws, text);
    return text;
}

std::string set_patterns(SimAutomation& world, int id, const std::string& list) {
    SimElement wanted;
    std::istringstream names(list == "none" ? std::string() : list);
    for (std::string name; std::getline(names, name, ',');) {
        if (name == "invoke")
            wanted.invoke = true;
        else if (name == "select")
            wanted.selection_item = true;
        else if (name == "expand")
            wanted.expand_collapse = true;
        else if (name == "range")
            wanted.range = true;
        else
            return "error: unknown pattern " + name;
    }
    world.change(id, [&](SimElement& e) {
        e.invoke = wanted.invoke;
        e.selection_item = wanted.selection_item;
        e.expand_collapse = wanted.expand_collapse;
        e.range = wanted.range;
    });
    return "";
}

std::string run(SimDesktop& desktop, std::istream& in) {
    SimAutomation& world = desktop.automation();
    std::string verb;
    in >> verb;
    int id = 0;
    if (verb == "window") {
        std::uint32_t pid = 0;
        if (!(in >> id >> pid)) return "error: uia window ID PID NAME";
        SimElement window = sim_element(ControlType::window, rest_of(in));
        window.pid = pid;
        world.add_window(id, window);
    } else if (verb == "add") {
        int parent = 0;
        std::string type_name;
        if (!(in >> id >> parent >> type_name)) return "error: uia add ID PARENT TYPE NAME";
        const auto type = control_type_by_name(type_name);
        if (!type) return "error: unknown control type " + type_name;
        world.add_element(id, parent, sim_element(*type, rest_of(in)));
    } else if (verb == "clear") {
        world.clear();
    } else if (verb == "focused") {
        if (const auto focused = world.focused()) return std::to_string(*focused) + "\n";
    } else if (verb == "fail") {
        std::string op_name;
        int failing = 1;
        in >> op_name >> failing;
        const auto op = automation_op_by_name(op_name);
        if (!op) return "error: unknown operation " + op_name;
        world.set_failing(*op, failing != 0);
    } else {
        if (!(in >> id)) return "error: uia " + verb + " ID ...";
        if (verb == "name") {
            world.change(id, [name = rest_of(in)](SimElement& e) { e.name = name; });
        } else if (verb == "class") {
            std::string name;
            in >> name;
            world.change(id, [&](SimElement& e) { e.class_name = name == "-" ? "" : name; });
        } else if (verb == "text") {
            world.change(id, [text = rest_of(in)](SimElement& e) { e.text = text; });
        } else if (verb == "notext") {
            world.change(id, [](SimElement& e) { e.text.reset(); });
        } else if (verb == "patterns") {
            std::string list;
            in >> list;
            return set_patterns(world, id, list);
        } else if (verb == "range") {
            RangeValue range;
            if (!(in >> range.value >> range.minimum >> range.maximum >> range.small_change >>
                  range.large_change))
                return "error: uia range ID VALUE MIN MAX SMALL LARGE";
            world.change(id, [&](SimElement& e) { e.range_value = range; });
        } else if (verb == "expanded") {
            int expanded = 0;
            in >> expanded;
            world.change(id, [&](SimElement& e) { e.expanded = expanded != 0; });
        } else if (verb == "remove") {
            world.remove(id);
        } else if (verb == "oninvoke") {
            world.change(id, [&desktop, command = rest_of(in)](SimElement& e) {
                e.on_invoke = [&desktop, command] { run_control_command(desktop, command); };
            });
        } else if (verb == "value") {
            std::ostringstream out;
            out << world.element(id).range_value.value << "\n";
            return out.str();
        } else {
            return "error: unknown command uia " + verb;
        }
    }
    return "";
}

}  // namespace

std::string run_automation_command(SimDesktop& desktop, std::istream& rest) {
    try {
        return run(desktop, rest);
    } catch (const AutomationError& e) {  // an element that does not exist, or exists already
        return std::string("error: ") + e.what();
    }
}

}  // namespace platform::sim
