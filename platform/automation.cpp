#include "platform/automation.h"

#include <algorithm>
#include <array>
#include <regex>
#include <utility>

namespace platform {
namespace {

constexpr std::array<std::pair<ControlType, std::string_view>, 41> control_type_names{{
    {ControlType::button, "Button"},
    {ControlType::calendar, "Calendar"},
    {ControlType::check_box, "CheckBox"},
    {ControlType::combo_box, "ComboBox"},
    {ControlType::edit, "Edit"},
    {ControlType::hyperlink, "Hyperlink"},
    {ControlType::image, "Image"},
    {ControlType::list_item, "ListItem"},
    {ControlType::list, "List"},
    {ControlType::menu, "Menu"},
    {ControlType::menu_bar, "MenuBar"},
    {ControlType::menu_item, "MenuItem"},
    {ControlType::progress_bar, "ProgressBar"},
    {ControlType::radio_button, "RadioButton"},
    {ControlType::scroll_bar, "ScrollBar"},
    {ControlType::slider, "Slider"},
    {ControlType::spinner, "Spinner"},
    {ControlType::status_bar, "StatusBar"},
    {ControlType::tab, "Tab"},
    {ControlType::tab_item, "TabItem"},
    {ControlType::text, "Text"},
    {ControlType::tool_bar, "ToolBar"},
    {ControlType::tool_tip, "ToolTip"},
    {ControlType::tree, "Tree"},
    {ControlType::tree_item, "TreeItem"},
    {ControlType::custom, "Custom"},
    {ControlType::group, "Group"},
    {ControlType::thumb, "Thumb"},
    {ControlType::data_grid, "DataGrid"},
    {ControlType::data_item, "DataItem"},
    {ControlType::document, "Document"},
    {ControlType::split_button, "SplitButton"},
    {ControlType::window, "Window"},
    {ControlType::pane, "Pane"},
    {ControlType::header, "Header"},
    {ControlType::header_item, "HeaderItem"},
    {ControlType::table, "Table"},
    {ControlType::title_bar, "TitleBar"},
    {ControlType::separator, "Separator"},
    {ControlType::semantic_zoom, "SemanticZoom"},
    {ControlType::app_bar, "AppBar"},
}};

}  // namespace

std::string control_type_name(ControlType type) {
    for (const auto& [known, name] : control_type_names)
        if (known == type) return std::string(name);
    return "ControlType(" + std::to_string(static_cast<int>(type)) + ")";
}

std::optional<ControlType> control_type_by_name(std::string_view name) {
    for (const auto& [type, known] : control_type_names)
        if (known == name) return type;
    return std::nullopt;
}

std::string element_text(AutomationElement& element) {
    if (element.class_name().empty()) return element.name();
    try {
        return element.document_text();
    } catch (const std::exception&) {
        return element.name();
    }
}

void AutomationApp::attach(WindowHandle window) { process_ = automation_.window_process(window); }

void AutomationApp::attach_by_title(const std::string& pattern) {
    std::regex expression;
    try {
        expression = std::regex(pattern);
    } catch (const std::regex_error& e) {
        throw AutomationError("the title pattern " + pattern + " is no regular expression: " + e.what());
    }
    std::vector<ElementPtr> found;
    for (const auto& window : automation_.top_level_elements())
        if (std::regex_search(element_text(*window), expression, std::regex_constants::match_continuous))
            found.push_back(window);
    if (found.empty()) throw AutomationError("no window's title matches " + pattern);
    if (found.size() > 1)
        throw AutomationError(std::to_string(found.size()) + " windows' titles match " + pattern);
    process_ = found.front()->process_id();
}

std::vector<ElementPtr> AutomationApp::windows() {
    if (!process_) throw AutomationError("the application object is not attached");
    std::vector<ElementPtr> own;
    for (auto& window : automation_.top_level_elements())
        if (window->process_id() == *process_) own.push_back(std::move(window));
    return own;
}

}  // namespace platform
